// Starting and ending passes, and the state stack calls valid inside them.
#include <cmath>

#include "camera/Camera.h"
#include "core/Engine.h"
#include "math/Bounds.h"
#include "math/MathUtil.h"
#include "view/View.h"

using namespace q3;

namespace {

View* ViewOf(TQ3ViewObject view) { return Get<View>(view, kQ3ObjectTypeView); }

// The view in the given pass; posts kQ3ErrorViewNotStarted otherwise.
View* ViewIn(TQ3ViewObject view, PassKind kind) {
    View* v = ViewOf(view);
    if (!v) return nullptr;
    if (v->pass != kind) {
        PostError(kQ3ErrorViewNotStarted);
        return nullptr;
    }
    return v;
}

TQ3Status StartBounds(TQ3ViewObject view, const TQ3ComputeBounds& compute, PassKind kind) {
    View* v = ViewOf(view);
    if (!v) return kQ3Failure;
    const int32_t raw = RawEnum(compute);
    if (raw != kQ3ComputeBoundsExact && raw != kQ3ComputeBoundsApproximate) {
        PostError(kQ3ErrorInvalidParameter);
        return kQ3Failure;
    }
    v->BeginPass(kind);
    v->computeBounds = static_cast<TQ3ComputeBounds>(raw);
    return kQ3Success;
}

// The volume's corners over frustum x0..x1 (left to right), y0..y1 (top to bottom).
bool CornersOver(const Camera& camera, double x0, double x1, double y0, double y1, double corners[8][3]) {
    const double xs[4] = {x0, x1, x1, x0}, ys[4] = {y0, y0, y1, y1};
    for (int i = 0; i < 8; ++i)
        if (!camera.FrustumToWorld(xs[i % 4], ys[i % 4], i >= 4, corners[i])) return false;
    return true;
}

// Window pixels to frustum x (or, with flip, y).
double ToFrustum(double pixel, double min, double max, bool flip) {
    const double f = (pixel - min) / (max - min) * 2.0 - 1.0;
    return flip ? -f : f;
}

bool ViewArea(const View& v, TQ3Area* area) {
    if (!v.drawContext || !GetDrawContextArea(v.drawContext, area) || !(area->max.x > area->min.x) ||
        !(area->max.y > area->min.y)) {
        PostError(kQ3ErrorNoDrawContext);
        return false;
    }
    return true;
}

// The world ray through the pick's window point (pixel centres at +0.5),
// from the camera's parameters in double precision.
bool MakeRay(const View& v, const Pick& pick, PickRay* ray) {
    Camera* camera = static_cast<Camera*>(Peek(v.camera));
    if (!camera) {
        PostError(kQ3ErrorNoCamera);
        return false;
    }
    TQ3Area area;
    if (!ViewArea(v, &area)) return false;
    ray->worldToFrustum = camera->WorldToFrustum();
    ray->area = area;
    ray->pixel = {pick.data.point.x + 0.5f, pick.data.point.y + 0.5f};
    const double fx = ToFrustum(ray->pixel.x, area.min.x, area.max.x, false);
    const double fy = ToFrustum(ray->pixel.y, area.min.y, area.max.y, true);
    double nearPoint[3], farPoint[3];
    if (!camera->FrustumToWorld(fx, fy, false, nearPoint) || !camera->FrustumToWorld(fx, fy, true, farPoint)) {
        PostError(kQ3ErrorNonInvertibleMatrix);
        return false;
    }
    const double d[3] = {farPoint[0] - nearPoint[0], farPoint[1] - nearPoint[1], farPoint[2] - nearPoint[2]};
    const double length = std::sqrt(d[0] * d[0] + d[1] * d[1] + d[2] * d[2]);
    ray->eye = camera->data.cameraData.placement.cameraLocation;
    ray->origin = {float(nearPoint[0]), float(nearPoint[1]), float(nearPoint[2])};
    ray->direction = {float(d[0] / length), float(d[1] / length), float(d[2] / length)};
    ray->reach = float(length);
    ray->vertexTolerance = std::fabs(pick.data.vertexTolerance);
    ray->edgeTolerance = std::fabs(pick.data.edgeTolerance);
    return true;
}

// Ends a bounding pass, or starts it over with the same computation when
// a retraverse answer is due.
TQ3ViewStatus FinishBounds(View* v, PassKind kind) {
    v->EndPass();
    if (!v->TakeRetraverseRequest()) return kQ3ViewStatusDone;
    const TQ3ComputeBounds compute = v->computeBounds;
    v->BeginPass(kind);
    v->computeBounds = compute;
    return kQ3ViewStatusRetraverse;
}

// Starts (or, after a retraverse answer, restarts) a rendering pass with
// the view's current parts.
TQ3Status StartRenderPass(TQ3ViewObject view, View* v) {
    v->BeginPass(PassKind::Rendering);
    RenderSetup setup;
    setup.view = view;
    setup.camera = v->camera;
    setup.lightGroup = v->lightGroup;
    setup.drawContext = v->drawContext;
    setup.renderer = v->renderer;
    setup.tile = v->tile;
    if (!v->camera) {
        PostError(kQ3ErrorNoCamera);
    } else if (!v->drawContext) {
        PostError(kQ3ErrorNoDrawContext);
    } else if (!v->renderer) {
        PostError(kQ3ErrorRendererNotSet);
    } else {
        v->renderPass = BeginRenderPass(setup);
    }
    // Without a renderer pass the pass still runs, so that the caller's
    // submissions and End call stay balanced; it draws nothing.
    v->passFailed = !v->renderPass;
    return v->passFailed ? kQ3Failure : kQ3Success;
}

}  // namespace

extern "C" {

Q3_EXTERN TQ3Status Q3View_StartRendering(TQ3ViewObject view) {
    View* v = ViewOf(view);
    if (!v) return kQ3Failure;
    v->tile = 0;
    return StartRenderPass(view, v);
}

Q3_EXTERN TQ3ViewStatus Q3View_EndRendering(TQ3ViewObject view) {
    View* v = ViewIn(view, PassKind::Rendering);
    if (!v) return kQ3ViewStatusError;
    TQ3ViewStatus status = kQ3ViewStatusError;
    if (v->renderPass && v->renderPass->Finish() == kQ3Success) status = kQ3ViewStatusDone;
    const TQ3Uns32 tiles = v->renderPass ? v->renderPass->Tiles() : 1;
    v->EndPass();
    // The picture's next tile: the caller submits the same scene again.
    if (status == kQ3ViewStatusDone && v->tile + 1 < tiles) {
        ++v->tile;
        StartRenderPass(view, v);
        return kQ3ViewStatusRetraverse;
    }
    v->tile = 0;
    if (!v->TakeRetraverseRequest()) return status;
    StartRenderPass(view, v);
    return kQ3ViewStatusRetraverse;
}

Q3_EXTERN TQ3Status Q3View_StartBoundingBox(TQ3ViewObject view, TQ3ComputeBounds computeBounds) {
    return StartBounds(view, computeBounds, PassKind::BoundingBox);
}

Q3_EXTERN TQ3ViewStatus Q3View_EndBoundingBox(TQ3ViewObject view, TQ3BoundingBox* result) {
    if (!NotNull(result)) return kQ3ViewStatusError;
    View* v = ViewIn(view, PassKind::BoundingBox);
    if (!v) return kQ3ViewStatusError;
    *result = v->box;
    return FinishBounds(v, PassKind::BoundingBox);
}

Q3_EXTERN TQ3Status Q3View_StartBoundingSphere(TQ3ViewObject view, TQ3ComputeBounds computeBounds) {
    return StartBounds(view, computeBounds, PassKind::BoundingSphere);
}

// Exact: a close enclosing sphere of every point (see EnclosingSphere);
// approximate: the sphere around the points' box.
Q3_EXTERN TQ3ViewStatus Q3View_EndBoundingSphere(TQ3ViewObject view, TQ3BoundingSphere* result) {
    if (!NotNull(result)) return kQ3ViewStatusError;
    View* v = ViewIn(view, PassKind::BoundingSphere);
    if (!v) return kQ3ViewStatusError;
    *result = v->computeBounds == kQ3ComputeBoundsExact ? EnclosingSphere(v->points) : SphereAroundBox(v->box);
    return FinishBounds(v, PassKind::BoundingSphere);
}

Q3_EXTERN TQ3Status Q3View_StartPicking(TQ3ViewObject view, TQ3PickObject pick) {
    View* v = ViewOf(view);
    if (!v) return kQ3Failure;
    Pick* p = Get<Pick>(pick, kQ3ObjectTypePick);
    if (!p) return kQ3Failure;
    PickRay ray;
    if (!MakeRay(*v, *p, &ray)) return kQ3Failure;
    // Take our reference before the old pass ends: the pick may be the one
    // that pass holds, and its reference may be the last.
    const TQ3PickObject held = AddReference(pick);
    if (!held) return kQ3Failure;
    v->BeginPass(PassKind::Picking);
    p->EmptyHits();
    v->pick = held;
    v->ray = ray;
    return kQ3Success;
}

Q3_EXTERN TQ3ViewStatus Q3View_EndPicking(TQ3ViewObject view) {
    View* v = ViewIn(view, PassKind::Picking);
    if (!v) return kQ3ViewStatusError;
    if (Pick* p = static_cast<Pick*>(Peek(v->pick))) p->FinishPass();
    if (!v->TakeRetraverseRequest()) {
        v->EndPass();
        return kQ3ViewStatusDone;
    }
    // The same pick and ray again; the hits of the pass that starts over
    // are the ones that count.
    const TQ3PickObject pick = v->pick;
    const PickRay ray = v->ray;
    v->pick = 0;
    v->BeginPass(PassKind::Picking);
    if (Pick* p = static_cast<Pick*>(Peek(pick))) p->EmptyHits();
    v->pick = pick;
    v->ray = ray;
    return kQ3ViewStatusRetraverse;
}

Q3_EXTERN TQ3Status Q3View_SetRetraverseRequests(TQ3ViewObject view, TQ3Uns32 count) {
    View* v = ViewOf(view);
    if (!v) return kQ3Failure;
    v->retraverseRequests = count;
    return kQ3Success;
}

Q3_EXTERN TQ3Status Q3View_GetFrustumCorners(TQ3ViewObject view, const TQ3Area* area, double corners[8][3]) {
    View* v = ViewOf(view);
    if (!v || !NotNull(corners)) return kQ3Failure;
    Camera* camera = static_cast<Camera*>(Peek(v->camera));
    if (!camera) {
        PostError(kQ3ErrorNoCamera);
        return kQ3Failure;
    }
    bool ok;
    if (area == nullptr) {
        ok = CornersOver(*camera, -1.0, 1.0, 1.0, -1.0, corners);
    } else {
        TQ3Area pixels;
        if (!ViewArea(*v, &pixels)) return kQ3Failure;
        ok = CornersOver(*camera, ToFrustum(area->min.x, pixels.min.x, pixels.max.x, false),
                         ToFrustum(area->max.x, pixels.min.x, pixels.max.x, false),
                         ToFrustum(area->min.y, pixels.min.y, pixels.max.y, true),
                         ToFrustum(area->max.y, pixels.min.y, pixels.max.y, true), corners);
    }
    if (!ok) PostError(kQ3ErrorNonInvertibleMatrix);
    return ok ? kQ3Success : kQ3Failure;
}

Q3_EXTERN TQ3Status Q3View_GetLocalToWorldMatrixState(TQ3ViewObject view, TQ3Matrix4x4* matrix) {
    if (!NotNull(matrix)) return kQ3Failure;
    View* v = ViewInPass(view);
    if (!v) return kQ3Failure;
    *matrix = v->State().localToWorld;
    return kQ3Success;
}

Q3_EXTERN TQ3Status Q3Push_Submit(TQ3ViewObject view) {
    View* v = ViewInPass(view);
    if (!v) return kQ3Failure;
    v->Push();
    return kQ3Success;
}

Q3_EXTERN TQ3Status Q3Pop_Submit(TQ3ViewObject view) {
    View* v = ViewInPass(view);
    return v ? v->Pop() : kQ3Failure;
}

}  // extern "C"
