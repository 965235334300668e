/* Picking: a window-point pick collects hits of a picking pass. */
#ifndef Q3_PICK_H
#define Q3_PICK_H

#include "Q3Math.h"
#include "Q3Style.h"

#ifdef __cplusplus
extern "C" {
#endif

/* A pick object is made from a window point, tolerances and a choice of details, and a picking
   pass over a view fills its hit list. Afterwards the caller asks for the number of hits, checks
   which details a hit really has, and fetches them one by one. The sort order orders the hits by
   distance, or leaves them unsorted. */
typedef enum TQ3PickSort { kQ3PickSortNone = 0, kQ3PickSortNearToFar = 1, kQ3PickSortFarToNear = 2 } TQ3PickSort;

typedef enum TQ3PickDetailMasks {
    kQ3PickDetailNone = 0,
    kQ3PickDetailMaskPickID = 1 << 0,          /* TQ3PickID */
    kQ3PickDetailMaskPath = 1 << 1,
    kQ3PickDetailMaskObject = 1 << 2,          /* TQ3Object, a new reference */
    kQ3PickDetailMaskLocalToWorldMatrix = 1 << 3, /* TQ3Matrix4x4 */
    kQ3PickDetailMaskXYZ = 1 << 4,             /* TQ3Point3D, world space */
    kQ3PickDetailMaskDistance = 1 << 5,        /* float */
    kQ3PickDetailMaskNormal = 1 << 6,          /* TQ3Vector3D */
    kQ3PickDetailMaskShapePart = 1 << 7,
    kQ3PickDetailMaskPickPart = 1 << 8,
    kQ3PickDetailMaskUV = 1 << 9               /* TQ3Param2D */
} TQ3PickDetailMasks;
/* Holds several detail masks at once: object and distance together are 4 | 32 = 36. */
typedef TQ3Uns32 TQ3PickDetail;

typedef struct TQ3PickData {
    TQ3PickSort sort;
    TQ3PickDetail mask;
    TQ3Uns32 numHitsToReturn;   /* 0: all */
} TQ3PickData;

typedef struct TQ3WindowPointPickData {
    TQ3PickData data;
    TQ3Point2D point;          /* in the draw context's pixels, top-left origin */
    float vertexTolerance;
    float edgeTolerance;
} TQ3WindowPointPickData;

/* When a pick builds the tree over a mesh's triangles. The tree finds the
   same hits as testing every triangle, and costs about as much to build as
   eight such loops (a few dozen for meshes of many thousand triangles).
   kQ3PickTreesAtOnce (a new pick's setting): the first pick that reaches a
   mesh builds its tree. kQ3PickTreesWhenRepaid: a pick that reaches a mesh
   without a tree tests its triangles one by one, until the loops of such
   picks since the mesh last changed have cost about a build; the next pick
   builds it. For views whose picks mostly reach meshes no pick reached
   before (a large scene picked at random), where a build at every first
   reach costs several times the loops it saves. */
typedef enum TQ3PickTreeBuilding { kQ3PickTreesAtOnce = 0, kQ3PickTreesWhenRepaid = 1 } TQ3PickTreeBuilding;

Q3_EXTERN TQ3PickObject Q3WindowPointPick_New(const TQ3WindowPointPickData* data);
Q3_EXTERN TQ3ObjectType Q3Pick_GetType(TQ3PickObject pick);
Q3_EXTERN TQ3Status Q3Pick_GetNumHits(TQ3PickObject pick, TQ3Uns32* numHits);
Q3_EXTERN TQ3Status Q3Pick_GetPickDetailValidMask(TQ3PickObject pick, TQ3Uns32 index, TQ3PickDetail* mask);
Q3_EXTERN TQ3Status Q3Pick_GetPickDetailData(TQ3PickObject pick, TQ3Uns32 index, TQ3PickDetail detail, void* data);
Q3_EXTERN TQ3Status Q3Pick_EmptyHitList(TQ3PickObject pick);
Q3_EXTERN TQ3Status Q3Pick_SetTreeBuilding(TQ3PickObject pick, TQ3PickTreeBuilding building);
Q3_EXTERN TQ3Status Q3Pick_GetTreeBuilding(TQ3PickObject pick, TQ3PickTreeBuilding* building);

#ifdef __cplusplus
}
#endif

#endif
