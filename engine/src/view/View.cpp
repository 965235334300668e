/*
 * Runs a view's passes: keeps the stack of drawing states and sends submitted geometry to the
 * renderer, the picker or the bounding volume, as the running pass requires. Between BeginPass and
 * EndPass, SubmitGeometry checks the view and hands the mesh to SubmitMesh, which works from the
 * top state. The stack must keep at least one state, because State reads its top unchecked.
 * Objects given to Hold stay referenced until the pass ends.
 */
#include "view/View.h"

#include <cmath>

#include "core/Engine.h"
#include "math/Bounds.h"
#include "math/MathUtil.h"
#include "set/AttributeSet.h"

namespace q3 {

namespace {

DrawState FreshState() {
    DrawState state;
    state.localToWorld = Identity();
    return state;
}

// Geometry marked highlighted takes the highlight style's attributes over
// everything it carries itself.
void ApplyHighlight(DrawState& state) {
    if (!state.highlightState || !state.highlight) return;
    TQ3ColorRGB color;
    TQ3ShaderObject shader;
    // These two reads only find out whether the highlight set has a colour or a shader; the values
    // read are not used.
    state.overrideColors = ReadAttribute(state.highlight, kQ3AttributeTypeDiffuseColor, &color);
    state.overrideShaders = ReadAttribute(state.highlight, kQ3AttributeTypeSurfaceShader, &shader);
    FoldAttributes(state.highlight, state);
}

}  // namespace

View::~View() {
    // Comes first so that the renderer pass is destroyed while the view still holds the camera,
    // lights, renderer and draw context it was started with.
    EndPass();
    ReleaseAndClear(camera);
    ReleaseAndClear(lightGroup);
    ReleaseAndClear(renderer);
    ReleaseAndClear(drawContext);
}

void View::BeginPass(PassKind kind) {
    // This also clears pick and renderPass, so callers set those after BeginPass returns, not
    // before.
    EndPass();
    pass = kind;
    stack_.assign(1, FreshState());
    depth = 0;
    passFailed = false;
    box = TQ3BoundingBox{{0, 0, 0}, {0, 0, 0}, kQ3True};
    points.clear();
}

void View::EndPass() {
    pass = PassKind::None;
    renderPass.reset();
    ReleaseAndClear(pick);
    points.clear();
    points.shrink_to_fit();
    // The states are dropped before the references that keep their borrowed objects alive.
    stack_.assign(1, FreshState());
    ReleaseHolds();
}

TQ3Status View::Pop() {
    // The bottom state stays: after one push, the first pop succeeds and the second posts
    // kQ3ErrorStackUnderflow.
    if (stack_.size() <= 1) {
        PostError(kQ3ErrorStackUnderflow);
        return kQ3Failure;
    }
    stack_.pop_back();
    return kQ3Success;
}

// After a translation by 10 in x and then a scale by 2, a point at x = 1 lands at 1 x 2 + 10 = 12.
void View::ApplyTransform(const TQ3Matrix4x4& m) { State().localToWorld = Multiply(m, State().localToWorld); }

void View::Hold(TQ3Object object) {
    if (AddReference(object)) holds_.push_back(object);
}

void View::ReleaseHolds() {
    std::vector<TQ3Object> old;
    old.swap(holds_);
    for (TQ3Object object : old) Release(object);
}

void View::SubmitMesh(const MeshView& mesh, TQ3AttributeSet geometrySet, TQ3Object object) {
    // Works on a copy, so one geometry's attributes and highlight do not carry over to the next.
    DrawState state = State();
    if (geometrySet) FoldAttributes(geometrySet, state);
    ApplyHighlight(state);
    switch (pass) {
    case PassKind::Rendering:
        if (renderPass) renderPass->Draw(state, mesh);
        break;
    case PassKind::Picking:
        if (Pick* p = static_cast<Pick*>(Peek(pick))) PickMesh(*p, ray, state, mesh, object);
        break;
    case PassKind::BoundingBox:
    case PassKind::BoundingSphere:
        // A point that is not a number (or went infinite under the
        // transform) would spoil the whole volume: it is left out.
        for (TQ3Uns32 i = 0; i < mesh.numPoints; ++i) {
            TQ3Point3D p = TransformPoint(mesh.points[i], state.localToWorld);
            if (!std::isfinite(p.x) || !std::isfinite(p.y) || !std::isfinite(p.z)) continue;
            BoxAddPoint(box, p);
            if (pass == PassKind::BoundingBox) continue;
            // Only the exact sphere needs the points themselves; the approximate one is made from
            // the box.
            if (computeBounds == kQ3ComputeBoundsExact) points.push_back(p);
        }
        break;
    case PassKind::None: break;
    }
}

bool View::TakeRetraverseRequest() {
    if (retraverseRequests == 0) return false;
    // A count of 2 answers true twice and then false; kQ3RetraverseAlways is never used up.
    if (retraverseRequests != kQ3RetraverseAlways) --retraverseRequests;
    return true;
}

View* ViewInPass(TQ3ViewObject view) {
    View* v = Get<View>(view, kQ3ObjectTypeView);
    if (!v) return nullptr;
    if (!v->InPass()) {
        PostError(kQ3ErrorViewNotStarted);
        return nullptr;
    }
    return v;
}

TQ3Status SubmitGeometry(TQ3ViewObject view, const MeshView& mesh, TQ3AttributeSet geometrySet, TQ3Object object) {
    View* v = ViewInPass(view);
    if (!v) return kQ3Failure;
    v->SubmitMesh(mesh, geometrySet, object);
    return kQ3Success;
}

// The pointer leads into the state stack, so a later push, pop or change of pass can leave it
// dangling.
const DrawState* CurrentDrawState(TQ3ViewObject view) {
    Object* object = Peek(view);
    if (!object || !object->IsType(kQ3ObjectTypeView)) return nullptr;
    View* v = static_cast<View*>(object);
    return v->InPass() ? &v->State() : nullptr;
}

}  // namespace q3
