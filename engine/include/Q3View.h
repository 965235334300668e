/*
 * Views, draw contexts and renderers. A view owns a camera, a light group, a
 * renderer and a draw context; every pass is Start... / End..., repeated
 * while End answers kQ3ViewStatusRetraverse.
 */
#ifndef Q3_VIEW_H
#define Q3_VIEW_H

#include "Q3Geometry.h"
#include "Q3Shader.h"
#include "OsWindows.h"

#ifdef __cplusplus
extern "C" {
#endif

typedef enum TQ3ViewStatus {
    kQ3ViewStatusDone = 0,
    kQ3ViewStatusRetraverse = 1,
    kQ3ViewStatusError = 2,
    kQ3ViewStatusCancelled = 3
} TQ3ViewStatus;

typedef enum TQ3DrawContextClearImageMethod {
    kQ3ClearMethodNone = 0,
    kQ3ClearMethodWithColor = 1
} TQ3DrawContextClearImageMethod;

typedef struct TQ3DrawContextData {
    TQ3DrawContextClearImageMethod clearImageMethod;
    TQ3ColorARGB clearImageColor;
    TQ3Area pane;
    TQ3Boolean paneState;
    TQ3Bitmap mask;
    TQ3Boolean maskState;
    TQ3Boolean doubleBufferState;
} TQ3DrawContextData;

typedef struct TQ3Pixmap {
    void* image;
    TQ3Uns32 width, height, rowBytes, pixelSize;
    TQ3PixelType pixelType;
    TQ3Endian bitOrder, byteOrder;
} TQ3Pixmap;

typedef struct TQ3PixmapDrawContextData {
    TQ3DrawContextData drawContextData;
    TQ3Pixmap pixmap;
} TQ3PixmapDrawContextData;

/* Renders into the surface of the device context. */
typedef struct TQ3Win32DCDrawContextData {
    TQ3DrawContextData drawContextData;
    HDC hdc;
} TQ3Win32DCDrawContextData;

Q3_EXTERN TQ3ViewObject Q3View_New(void);
/* Setters take their own reference and release the previous object. */
Q3_EXTERN TQ3Status Q3View_SetCamera(TQ3ViewObject view, TQ3CameraObject camera);
Q3_EXTERN TQ3Status Q3View_GetCamera(TQ3ViewObject view, TQ3CameraObject* camera);
/* Only a light group (Q3LightGroup_New) is taken. */
Q3_EXTERN TQ3Status Q3View_SetLightGroup(TQ3ViewObject view, TQ3GroupObject lightGroup);
Q3_EXTERN TQ3Status Q3View_GetLightGroup(TQ3ViewObject view, TQ3GroupObject* lightGroup);
Q3_EXTERN TQ3Status Q3View_SetRenderer(TQ3ViewObject view, TQ3RendererObject renderer);
Q3_EXTERN TQ3Status Q3View_GetRenderer(TQ3ViewObject view, TQ3RendererObject* renderer);
Q3_EXTERN TQ3Status Q3View_SetDrawContext(TQ3ViewObject view, TQ3DrawContextObject drawContext);
Q3_EXTERN TQ3Status Q3View_GetDrawContext(TQ3ViewObject view, TQ3DrawContextObject* drawContext);

Q3_EXTERN TQ3Status Q3View_StartRendering(TQ3ViewObject view);
Q3_EXTERN TQ3ViewStatus Q3View_EndRendering(TQ3ViewObject view);
Q3_EXTERN TQ3Status Q3View_StartBoundingBox(TQ3ViewObject view, TQ3ComputeBounds computeBounds);
Q3_EXTERN TQ3ViewStatus Q3View_EndBoundingBox(TQ3ViewObject view, TQ3BoundingBox* result);
Q3_EXTERN TQ3Status Q3View_StartBoundingSphere(TQ3ViewObject view, TQ3ComputeBounds computeBounds);
Q3_EXTERN TQ3ViewStatus Q3View_EndBoundingSphere(TQ3ViewObject view, TQ3BoundingSphere* result);
Q3_EXTERN TQ3Status Q3View_StartPicking(TQ3ViewObject view, TQ3PickObject pick);
Q3_EXTERN TQ3ViewStatus Q3View_EndPicking(TQ3ViewObject view);
/* Makes the next count End... calls of any pass kind on the view answer
 * kQ3ViewStatusRetraverse, the pass then starting over as its Start call
 * began it (a pick's hits emptied, bounds begun afresh); kQ3RetraverseAlways
 * for every End call until changed, 0 to stop. Lets callers exercise their
 * retraverse loops. */
#define kQ3RetraverseAlways 0xFFFFFFFFu
Q3_EXTERN TQ3Status Q3View_SetRetraverseRequests(TQ3ViewObject view, TQ3Uns32 count);
Q3_EXTERN TQ3Status Q3View_GetLocalToWorldMatrixState(TQ3ViewObject view, TQ3Matrix4x4* matrix);
/* The world corners of the visible volume over a rectangle of the draw
 * context's pixels (window coordinates, as a window-point pick takes them;
 * nullptr: the whole volume), in double precision from the camera's own
 * parameters, so they hold for any hither and yon: top left, top right,
 * bottom right, bottom left on the hither plane, then the same on the yon
 * plane. Fails without a camera (or, for a rectangle, a draw context) and
 * when yon is at or before hither. */
Q3_EXTERN TQ3Status Q3View_GetFrustumCorners(TQ3ViewObject view, const TQ3Area* area, double corners[8][3]);

Q3_EXTERN TQ3ObjectType Q3DrawContext_GetType(TQ3DrawContextObject drawContext);
Q3_EXTERN TQ3Status Q3DrawContext_GetData(TQ3DrawContextObject drawContext, TQ3DrawContextData* data);
Q3_EXTERN TQ3Status Q3DrawContext_SetClearImageColor(TQ3DrawContextObject drawContext, const TQ3ColorARGB* color);
Q3_EXTERN TQ3Status Q3DrawContext_GetClearImageColor(TQ3DrawContextObject drawContext, TQ3ColorARGB* color);
Q3_EXTERN TQ3Status Q3DrawContext_SetPane(TQ3DrawContextObject drawContext, const TQ3Area* pane);
Q3_EXTERN TQ3Status Q3DrawContext_GetPane(TQ3DrawContextObject drawContext, TQ3Area* pane);
Q3_EXTERN TQ3DrawContextObject Q3PixmapDrawContext_New(const TQ3PixmapDrawContextData* data);
Q3_EXTERN TQ3DrawContextObject Q3Win32DCDrawContext_New(const TQ3Win32DCDrawContextData* data);

Q3_EXTERN TQ3RendererObject Q3Renderer_NewFromType(TQ3ObjectType rendererType);
Q3_EXTERN TQ3ObjectType Q3Renderer_GetType(TQ3RendererObject renderer);

#ifdef __cplusplus
}
#endif

#endif
