/*
 * Groups: plain, display (drawable, submitted in order) and light groups.
 * Each group holds its own reference to every object it contains. Positions
 * are opaque 32-bit values, valid while their entry is in the group.
 */
#ifndef Q3_GROUP_H
#define Q3_GROUP_H

#include "Q3Core.h"

#ifdef __cplusplus
extern "C" {
#endif

typedef TQ3Uns32 TQ3GroupPosition;

typedef enum TQ3DisplayGroupStateMasks {
    kQ3DisplayGroupStateNone = 0,
    kQ3DisplayGroupStateMaskIsDrawn = 1 << 0,
    kQ3DisplayGroupStateMaskIsInline = 1 << 1,
    kQ3DisplayGroupStateMaskUseBoundingBox = 1 << 2,
    kQ3DisplayGroupStateMaskUseBoundingSphere = 1 << 3,
    kQ3DisplayGroupStateMaskIsPicked = 1 << 4,
    kQ3DisplayGroupStateMaskIsWritten = 1 << 5
} TQ3DisplayGroupStateMasks;
typedef TQ3Uns32 TQ3DisplayGroupState;

Q3_EXTERN TQ3GroupObject Q3Group_New(void);
Q3_EXTERN TQ3GroupObject Q3DisplayGroup_New(void);
Q3_EXTERN TQ3GroupObject Q3OrderedDisplayGroup_New(void);
Q3_EXTERN TQ3GroupObject Q3LightGroup_New(void);
Q3_EXTERN TQ3ObjectType Q3Group_GetType(TQ3GroupObject group);

/* Appends; the group takes its own reference. Answers the new position, 0 on
 * failure. Groups hold shapes and attribute sets, light groups lights only;
 * anything else is refused with kQ3ErrorInvalidObjectType. */
Q3_EXTERN TQ3GroupPosition Q3Group_AddObject(TQ3GroupObject group, TQ3Object object);
Q3_EXTERN TQ3Status Q3Group_CountObjects(TQ3GroupObject group, TQ3Uns32* count);
Q3_EXTERN TQ3Status Q3Group_EmptyObjects(TQ3GroupObject group);
/* *position becomes 0 (with success) when the group is empty. */
Q3_EXTERN TQ3Status Q3Group_GetFirstPosition(TQ3GroupObject group, TQ3GroupPosition* position);
Q3_EXTERN TQ3Status Q3Group_GetLastPosition(TQ3GroupObject group, TQ3GroupPosition* position);
/* Steps *position on; at the end *position becomes 0. */
Q3_EXTERN TQ3Status Q3Group_GetNextPosition(TQ3GroupObject group, TQ3GroupPosition* position);
Q3_EXTERN TQ3Status Q3Group_GetPreviousPosition(TQ3GroupObject group, TQ3GroupPosition* position);
/* A new reference to the object at the position. */
Q3_EXTERN TQ3Status Q3Group_GetPositionObject(TQ3GroupObject group, TQ3GroupPosition position, TQ3Object* object);
/* Replaces the object at the position (the group references the new one, releases the old). */
Q3_EXTERN TQ3Status Q3Group_SetPositionObject(TQ3GroupObject group, TQ3GroupPosition position, TQ3Object object);
/* Removes the entry and hands the group's reference to the caller. */
Q3_EXTERN TQ3Object Q3Group_RemovePosition(TQ3GroupObject group, TQ3GroupPosition position);

Q3_EXTERN TQ3Status Q3DisplayGroup_Submit(TQ3GroupObject group, TQ3ViewObject view);
Q3_EXTERN TQ3Status Q3DisplayGroup_GetState(TQ3GroupObject group, TQ3DisplayGroupState* state);
Q3_EXTERN TQ3Status Q3DisplayGroup_SetState(TQ3GroupObject group, TQ3DisplayGroupState state);

#ifdef __cplusplus
}
#endif

#endif
