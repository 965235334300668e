// Views: the camera, light group, renderer and draw context they hold, and
// the state stack and submission of the pass running in them.
#pragma once

#include <memory>
#include <vector>

#include "Q3Engine.h"
#include "core/Object.h"
#include "pick/Pick.h"
#include "render/RenderPass.h"

namespace q3 {

enum class PassKind { None, Rendering, Picking, BoundingBox, BoundingSphere };

class View : public Object {
public:
    View() : Object({kQ3ObjectTypeView}) {}
    ~View() override;

    // Starts a pass of a kind with a fresh state stack; a pass still running
    // is ended first (its results dropped).
    void BeginPass(PassKind kind);
    void EndPass();
    bool InPass() const { return pass != PassKind::None; }

    DrawState& State() { return stack_.back(); }
    void Push() { stack_.push_back(stack_.back()); }
    TQ3Status Pop();
    // "The transform submitted last acts first": localToWorld = m x localToWorld.
    void ApplyTransform(const TQ3Matrix4x4& m);
    // Keeps a reference until the pass ends (shaders borrowed by the state).
    void Hold(TQ3Object object);

    // Hands one geometry to the running pass: folds the geometry's own
    // attribute set over the current state, then draws, picks or bounds it.
    void SubmitMesh(const MeshView& mesh, TQ3AttributeSet geometrySet, TQ3Object object);

    TQ3CameraObject camera = 0;
    TQ3GroupObject lightGroup = 0;
    TQ3RendererObject renderer = 0;
    TQ3DrawContextObject drawContext = 0;

    PassKind pass = PassKind::None;
    int depth = 0;                          // nesting of group submission
    bool passFailed = false;                // the pass started without a renderer pass
    std::unique_ptr<RenderPass> renderPass;
    TQ3Uns32 tile = 0;                      // the tile the rendering pass draws
    TQ3ComputeBounds computeBounds = kQ3ComputeBoundsExact;
    TQ3BoundingBox box{};
    std::vector<TQ3Point3D> points;         // world points of a bounding-sphere pass
    TQ3PickObject pick = 0;                 // the view's reference during a picking pass
    PickRay ray;
    // End calls still to answer retraverse (Q3View_SetRetraverseRequests).
    TQ3Uns32 retraverseRequests = 0;
    // Whether this End call answers retraverse; uses up one request.
    bool TakeRetraverseRequest();

private:
    void ReleaseHolds();
    std::vector<DrawState> stack_{DrawState{}};
    std::vector<TQ3Object> holds_;
};

// Deepest nesting of groups a submission follows.
constexpr int kMaxSubmitDepth = 256;

// The view when it is live and in a pass; else null with
// kQ3ErrorInvalidObject or kQ3ErrorViewNotStarted posted.
View* ViewInPass(TQ3ViewObject view);

// For geometry submission from anywhere in the engine (retained and immediate).
TQ3Status SubmitGeometry(TQ3ViewObject view, const MeshView& mesh, TQ3AttributeSet geometrySet, TQ3Object object);

// The state in effect in a running pass (for renderers), or null.
const DrawState* CurrentDrawState(TQ3ViewObject view);

}  // namespace q3
