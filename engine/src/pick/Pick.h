// Window-point picks and their hit lists.
#pragma once

#include <vector>

#include "Q3Engine.h"
#include "core/Object.h"
#include "render/RenderPass.h"

namespace q3 {

struct PickHit {
    TQ3PickDetail valid = 0;     // details recorded (already masked by the pick's mask)
    TQ3PickID pickID = 0;
    TQ3Object object = 0;        // the pick's own reference, or 0 for immediate geometry
    TQ3Matrix4x4 localToWorld{};
    TQ3Point3D xyz{};
    float distance = 0.0f;
    TQ3Vector3D normal{};
    TQ3Param2D uv{};
};

class Pick : public Object {
public:
    explicit Pick(const TQ3WindowPointPickData& data)
        : Object({kQ3ObjectTypePick, kQ3PickTypeWindowPoint}), data(data) {}
    ~Pick() override { EmptyHits(); }

    void AddHit(PickHit hit);      // takes a reference to hit.object
    void EmptyHits();
    // Sorts as the pick asks and keeps numHitsToReturn (0: all).
    void FinishPass();

    TQ3WindowPointPickData data;
    TQ3PickTreeBuilding treeBuilding = kQ3PickTreesAtOnce;
    std::vector<PickHit> hits;
};

// The picking ray of a pass, in world space, and what is needed to measure
// tolerances in pixels.
struct PickRay {
    TQ3Point3D eye{};             // camera location; distances are measured from here
    TQ3Point3D origin{};          // the ray's point on the hither plane
    TQ3Vector3D direction{};      // unit, toward yon
    float reach = 0.0f;           // from origin to the yon plane along direction: nothing beyond is drawn
    TQ3Matrix4x4 worldToFrustum{};
    TQ3Area area{};               // the draw context's pixels
    TQ3Point2D pixel{};           // the window point's pixel centre
    float vertexTolerance = 0.0f;
    float edgeTolerance = 0.0f;
};

// Whether picks go through the triangle trees and group plans (the default)
// or test every triangle and submit every member in order. Both find the
// same hits; the plain way is kept so that this can be checked.
void SetPickAcceleration(bool on);
bool PickAcceleration();

// Tests one submitted geometry and records its nearest hit, if any; object
// is the geometry's handle (0 for immediate geometry, which has no tree).
void PickMesh(Pick& pick, const PickRay& ray, const DrawState& state, const MeshView& mesh, TQ3Object object);

}  // namespace q3
