/*
 * Attribute sets: a set of typed attribute values (surface UV, normal,
 * colours, a surface shader, ...). Adding a type replaces its value; a
 * surface-shader attribute holds its own shader reference and Get hands out
 * a new one.
 */
#ifndef Q3_SET_H
#define Q3_SET_H

#include "Q3Math.h"

#ifdef __cplusplus
extern "C" {
#endif

enum {
    kQ3AttributeTypeNone = 0,
    kQ3AttributeTypeSurfaceUV = 1,          /* TQ3Param2D */
    kQ3AttributeTypeShadingUV = 2,          /* TQ3Param2D */
    kQ3AttributeTypeNormal = 3,             /* TQ3Vector3D */
    kQ3AttributeTypeAmbientCoefficient = 4, /* float */
    kQ3AttributeTypeDiffuseColor = 5,       /* TQ3ColorRGB */
    kQ3AttributeTypeSpecularColor = 6,      /* TQ3ColorRGB */
    kQ3AttributeTypeSpecularControl = 7,    /* float */
    kQ3AttributeTypeTransparencyColor = 8,  /* TQ3ColorRGB */
    kQ3AttributeTypeSurfaceTangent = 9,     /* TQ3Tangent2D */
    kQ3AttributeTypeHighlightState = 10,    /* TQ3Switch */
    kQ3AttributeTypeSurfaceShader = 11,     /* TQ3SurfaceShaderObject */
    kQ3AttributeTypeNumTypes = 12
};

Q3_EXTERN TQ3AttributeSet Q3AttributeSet_New(void);
Q3_EXTERN TQ3Status Q3AttributeSet_Add(TQ3AttributeSet set, TQ3AttributeType type, const void* data);
Q3_EXTERN TQ3Boolean Q3AttributeSet_Contains(TQ3AttributeSet set, TQ3AttributeType type);
/* Fails when the set lacks the type. */
Q3_EXTERN TQ3Status Q3AttributeSet_Get(TQ3AttributeSet set, TQ3AttributeType type, void* data);
Q3_EXTERN TQ3Status Q3AttributeSet_Clear(TQ3AttributeSet set, TQ3AttributeType type);
Q3_EXTERN TQ3Status Q3AttributeSet_Empty(TQ3AttributeSet set);
/* Steps through the types present: start with kQ3AttributeTypeNone; ends with
 * None (as does any start at or past the last type). */
Q3_EXTERN TQ3Status Q3AttributeSet_GetNextAttributeType(TQ3AttributeSet set, TQ3AttributeType* type);
Q3_EXTERN TQ3Status Q3AttributeSet_Submit(TQ3AttributeSet set, TQ3ViewObject view);
/* Byte size of a type's value, 0 for an unknown type. */
Q3_EXTERN TQ3Uns32 Q3Attribute_GetSize(TQ3AttributeType type);

#ifdef __cplusplus
}
#endif

#endif
