#include "scene/LeafBounds.h"

#include "mesh/Trimesh.h"
#include "plugin/EngineUse.h"
#include "scene/Object3D.h"
#include "scene/Submission.h"

namespace orvex {
namespace {

// The newest edit index of the shape and of everything its groups hold: a
// group's own index moves when members come and go, a member's when its
// data changes.
constexpr int kMaxShapeDepth = 64;

uint32_t NewestEdit(TQ3Object shape, int depth) {
    uint32_t newest = Q3Shared_GetEditIndex(shape);
    if (depth >= kMaxShapeDepth || Q3Object_IsType(shape, kQ3ShapeTypeGroup) != kQ3True) return newest;
    TQ3GroupPosition position = 0;
    for (Q3Group_GetFirstPosition(shape, &position); position != 0; Q3Group_GetNextPosition(shape, &position)) {
        TQ3Object member = 0;
        if (Q3Group_GetPositionObject(shape, position, &member) != kQ3Success || member == 0) continue;
        const uint32_t edit = NewestEdit(member, depth + 1);
        if (edit > newest) newest = edit;
        Q3Object_Dispose(member);
    }
    return newest;
}

// A bounds pass over the shape alone, in its own space.
void Bound(TQ3Object shape, ShapeBox& cached) {
    // A view of its own: shapes are bounded inside render and pick passes,
    // which a script may have started from within a computation of BoundsView.
    const TQ3ViewObject view = LiveBoundsView(ShapeBoxView);
    TQ3BoundingBox box{{0, 0, 0}, {0, 0, 0}, kQ3True};
    TQ3ViewStatus status = kQ3ViewStatusError;
    if (view != 0 && Q3View_StartBoundingBox(view, kQ3ComputeBoundsExact) == kQ3Success)
        RunPasses([&] { Q3Object_Submit(shape, view); }, [&] { return status = Q3View_EndBoundingBox(view, &box); });
    const bool done = status == kQ3ViewStatusDone;
    cached.shape = done ? shape : 0;  // a failed pass is never taken for nothing
    cached.empty = box.isEmpty != kQ3False;
    cached.box = box;
}

LeafGeometry ShapeGeometry(Object3DData& object, const Leaf& leaf, WorldBox* world) {
    const TQ3Object shape = CurrentShape(object);
    if (shape == 0) return LeafGeometry::kNothing;
    ShapeBox& cached = object.Box;
    // Nothing edited anywhere since the last check: the box holds without a
    // look inside the shape.
    const uint32_t latest = Q3Shared_GetLatestEditIndex();
    if (cached.shape != shape || cached.checkedAt != latest) {
        const uint32_t stamp = NewestEdit(shape, 0);
        if (cached.shape != shape || cached.stamp != stamp) {
            Bound(shape, cached);
            cached.stamp = stamp;
            if (cached.shape == 0) return LeafGeometry::kUnknown;
        }
        cached.checkedAt = latest;
    }
    if (cached.empty) return LeafGeometry::kNothing;
    *world = PlaceBox(cached.box, leaf.scale, leaf.orientation, leaf.translation);
    return LeafGeometry::kBox;
}

}  // namespace

LeafGeometry LeafWorldBox(const Leaf& leaf, WorldBox* world) {
    // Without a handler the leaf submits only its own state, inside its push and pop.
    if (leaf.handler == nullptr) return LeafGeometry::kNothing;
    if (leaf.handler == reinterpret_cast<void*>(&RenderCurrentShape)) {
        Object3DData* object = ObjectRecord(leaf.element);
        return object != nullptr ? ShapeGeometry(*object, leaf, world) : LeafGeometry::kNothing;
    }
    if (leaf.handler == reinterpret_cast<void*>(&RenderMesh)) {
        TrimeshData* mesh = TrimeshRecord(leaf.element);
        if (mesh == nullptr || mesh->Mesh.numPoints == 0 || mesh->Mesh.points == nullptr) return LeafGeometry::kNothing;
        TQ3BoundingBox box;
        Q3BoundingBox_SetFromPoints3D(&box, mesh->Mesh.points, mesh->Mesh.numPoints, sizeof(TQ3Point3D));
        *world = PlaceBox(box, leaf.scale, leaf.orientation, leaf.translation);
        return LeafGeometry::kBox;
    }
    return LeafGeometry::kUnknown;
}

}  // namespace orvex
