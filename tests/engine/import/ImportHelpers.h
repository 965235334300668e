// Imported models for the importer's tests: fixture paths, the triangle
// meshes a model's groups hold, and a view that frames a model to draw it.
#pragma once

#include <cmath>
#include <string>
#include <vector>

#include "gl/DrawnScene.h"

namespace importtest {

inline std::string Fixture(const std::string& name) {
    return std::string(ORVEX_SOURCE_DIR) + "/tests/engine/import/fixtures/" + name;
}

// Every triangle mesh below a model, depth first (new references).
inline void CollectTriMeshes(TQ3Object object, std::vector<TQ3GeometryObject>& meshes) {
    if (Q3Object_IsType(object, kQ3GeometryTypeTriMesh)) {
        meshes.push_back(Q3Shared_GetReference(object));
        return;
    }
    if (!Q3Object_IsType(object, kQ3ShapeTypeGroup)) return;
    TQ3GroupPosition position = 0;
    for (Q3Group_GetFirstPosition(object, &position); position != 0; Q3Group_GetNextPosition(object, &position)) {
        TQ3Object member = 0;
        Q3Group_GetPositionObject(object, position, &member);
        CollectTriMeshes(member, meshes);
        Q3Object_Dispose(member);
    }
}

// A mesh's record, emptied when the value goes.
struct MeshRecord {
    explicit MeshRecord(TQ3GeometryObject mesh) { ok = Q3TriMesh_GetData(mesh, &data) == kQ3Success; }
    ~MeshRecord() {
        if (ok) Q3TriMesh_EmptyData(&data);
    }
    const TQ3TriMeshAttributeData* Vertex(TQ3AttributeType type) const {
        for (TQ3Uns32 i = 0; i < data.numVertexAttributeTypes; ++i)
            if (data.vertexAttributeTypes[i].attributeType == type) return &data.vertexAttributeTypes[i];
        return nullptr;
    }
    TQ3TriMeshData data{};
    bool ok = false;
};

// Draws a model, without lights (its colours as given), seen from a corner
// of its bounding box so that a flat model facing any axis shows.
class ModelScene : public gltest::DrawnScene {
protected:
    void RenderFramed(TQ3Object model, gltest::PixmapTarget& target) {
        TQ3ModelSummary summary{};
        ASSERT_EQ(Q3Model_GetSummary(model, &summary), kQ3Success);
        ASSERT_FALSE(summary.bounds.isEmpty);
        const TQ3BoundingBox& b = summary.bounds;
        const TQ3Point3D centre{(b.min.x + b.max.x) / 2, (b.min.y + b.max.y) / 2, (b.min.z + b.max.z) / 2};
        TQ3Vector3D diagonal;
        Q3Point3D_Subtract(&b.max, &b.min, &diagonal);
        const float radius = std::max(Q3Vector3D_Length(&diagonal) / 2, 1e-3f);
        const float distance = radius / std::sin(kQ3Pi / 6) * 1.1f;
        TQ3Vector3D toward{0.48f, 0.56f, 0.67f};
        Q3Vector3D_Normalize(&toward, &toward);
        TQ3ViewAngleAspectCameraData data{};
        Q3Point3D_Vector3D_Add(&centre, Q3Vector3D_Scale(&toward, distance, &toward), &data.cameraData.placement.cameraLocation);
        data.cameraData.placement.pointOfInterest = centre;
        data.cameraData.placement.upVector = {0, 1, 0};
        data.cameraData.range = {std::max(distance - radius * 1.5f, distance * 1e-3f), distance + radius * 1.5f};
        data.cameraData.viewPort = {{-1, 1}, 2, 2};
        data.fov = kQ3Pi / 3;
        data.aspectRatioXToY = float(target.width) / float(target.height);
        if (camera) Q3Object_Dispose(camera);
        camera = Q3ViewAngleAspectCamera_New(&data);
        ASSERT_NE(camera, 0u);
        Q3View_SetCamera(view, camera);
        RenderObjects(target, {model});
    }
};

}  // namespace importtest
