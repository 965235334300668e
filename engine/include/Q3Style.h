/* Styles: submitted into a pass (immediate) or made as objects (3DMF). */
#ifndef Q3_STYLE_H
#define Q3_STYLE_H

#include "Q3Math.h"

#ifdef __cplusplus
extern "C" {
#endif

typedef enum TQ3InterpolationStyle {
    kQ3InterpolationStyleNone = 0,
    kQ3InterpolationStyleVertex = 1,
    kQ3InterpolationStylePixel = 2
} TQ3InterpolationStyle;
typedef enum TQ3BackfacingStyle {
    kQ3BackfacingStyleBoth = 0,
    kQ3BackfacingStyleRemove = 1,
    kQ3BackfacingStyleFlip = 2
} TQ3BackfacingStyle;
typedef enum TQ3FillStyle { kQ3FillStyleFilled = 0, kQ3FillStyleEdges = 1, kQ3FillStylePoints = 2 } TQ3FillStyle;
typedef enum TQ3OrientationStyle {
    kQ3OrientationStyleCounterClockwise = 0,
    kQ3OrientationStyleClockwise = 1
} TQ3OrientationStyle;
typedef enum TQ3FogMode {
    kQ3FogModeLinear = 0,
    kQ3FogModeExponential = 1,
    kQ3FogModeExponentialSquared = 2,
    kQ3FogModeAlpha = 3
} TQ3FogMode;
typedef struct TQ3FogStyleData {
    TQ3Switch state;
    TQ3FogMode mode;
    float fogStart, fogEnd, density;
    TQ3ColorARGB color;
} TQ3FogStyleData;

/* Pick identities are pointer-sized, so a host reference fits. */
typedef uintptr_t TQ3PickID;

/* The share of the depth buffer that geometry is drawn into: 0 <= nearValue <= farValue <= 1. */
typedef struct TQ3DepthRangeStyleData {
    float nearValue, farValue;
} TQ3DepthRangeStyleData;

/* Which buffers geometry writes; the default writes both. */
enum { kQ3WriteSwitchMaskDepth = 1, kQ3WriteSwitchMaskColor = 2 };

Q3_EXTERN TQ3ObjectType Q3Style_GetType(TQ3StyleObject style);
Q3_EXTERN TQ3Status Q3Style_Submit(TQ3StyleObject style, TQ3ViewObject view);

Q3_EXTERN TQ3Status Q3InterpolationStyle_Submit(TQ3InterpolationStyle style, TQ3ViewObject view);
Q3_EXTERN TQ3Status Q3BackfacingStyle_Submit(TQ3BackfacingStyle style, TQ3ViewObject view);
Q3_EXTERN TQ3Status Q3FillStyle_Submit(TQ3FillStyle style, TQ3ViewObject view);
Q3_EXTERN TQ3Status Q3OrientationStyle_Submit(TQ3OrientationStyle style, TQ3ViewObject view);
Q3_EXTERN TQ3Status Q3FogStyle_Submit(const TQ3FogStyleData* data, TQ3ViewObject view);
Q3_EXTERN TQ3Status Q3PickIDStyle_Submit(TQ3PickID id, TQ3ViewObject view);

Q3_EXTERN TQ3StyleObject Q3InterpolationStyle_New(TQ3InterpolationStyle style);
Q3_EXTERN TQ3StyleObject Q3BackfacingStyle_New(TQ3BackfacingStyle style);
Q3_EXTERN TQ3StyleObject Q3FillStyle_New(TQ3FillStyle style);
Q3_EXTERN TQ3StyleObject Q3OrientationStyle_New(TQ3OrientationStyle style);
Q3_EXTERN TQ3StyleObject Q3FogStyle_New(const TQ3FogStyleData* data);
Q3_EXTERN TQ3StyleObject Q3PickIDStyle_New(TQ3PickID id);

/* Geometry whose attribute set has HighlightState on takes the highlight
   set's attributes over its own; 0 turns highlighting off. */
Q3_EXTERN TQ3StyleObject Q3HighlightStyle_New(TQ3AttributeSet highlightAttribute);
Q3_EXTERN TQ3Status Q3HighlightStyle_Submit(TQ3AttributeSet highlightAttribute, TQ3ViewObject view);
Q3_EXTERN TQ3StyleObject Q3DepthRangeStyle_New(const TQ3DepthRangeStyleData* data);
Q3_EXTERN TQ3Status Q3DepthRangeStyle_Submit(const TQ3DepthRangeStyleData* data, TQ3ViewObject view);
Q3_EXTERN TQ3StyleObject Q3WriteSwitchStyle_New(TQ3Uns32 mask);
Q3_EXTERN TQ3Status Q3WriteSwitchStyle_Submit(TQ3Uns32 mask, TQ3ViewObject view);

#ifdef __cplusplus
}
#endif

#endif
