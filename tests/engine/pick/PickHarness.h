// One pick of a scene read back whole, through the triangle trees and group
// plans or through the plain walk, so that tests can compare the two.
#pragma once

#include <cstring>
#include <vector>

#include "SceneHelpers.h"
#include "pick/Pick.h"

namespace picktest {

struct Hit {
    TQ3PickDetail mask = 0;
    TQ3PickID id = 0;
    TQ3Object object = 0;
    TQ3Point3D xyz{};
    float distance = 0;
    TQ3Vector3D normal{};
    TQ3Param2D uv{};

    bool operator==(const Hit& other) const { return std::memcmp(this, &other, sizeof *this) == 0; }
};

// The hits of one pick of root (plus an immediate quad), as the accelerated
// or the plain pick finds them; the pick builds trees as building says.
inline std::vector<Hit> PickHits(TQ3ViewObject view, TQ3GroupObject root, const TQ3WindowPointPickData& data,
                                 bool accelerated, TQ3PickTreeBuilding building = kQ3PickTreesAtOnce) {
    q3::SetPickAcceleration(accelerated);
    TQ3PickObject pick = Q3WindowPointPick_New(&data);
    EXPECT_EQ(Q3Pick_SetTreeBuilding(pick, building), kQ3Success);
    scene::Quad quad(-2.5f, 2.0f);
    TQ3TriMeshData immediate = quad.Record();
    EXPECT_EQ(Q3View_StartPicking(view, pick), kQ3Success);
    Q3DisplayGroup_Submit(root, view);
    Q3PickIDStyle_Submit(999, view);
    Q3TriMesh_Submit(&immediate, view);
    EXPECT_EQ(Q3View_EndPicking(view), kQ3ViewStatusDone);
    TQ3Uns32 count = 0;
    Q3Pick_GetNumHits(pick, &count);
    std::vector<Hit> hits(count);
    for (TQ3Uns32 i = 0; i < count; ++i) {
        Hit& h = hits[i];
        Q3Pick_GetPickDetailValidMask(pick, i, &h.mask);
        if (h.mask & kQ3PickDetailMaskPickID) Q3Pick_GetPickDetailData(pick, i, kQ3PickDetailMaskPickID, &h.id);
        if (h.mask & kQ3PickDetailMaskXYZ) Q3Pick_GetPickDetailData(pick, i, kQ3PickDetailMaskXYZ, &h.xyz);
        if (h.mask & kQ3PickDetailMaskDistance) Q3Pick_GetPickDetailData(pick, i, kQ3PickDetailMaskDistance, &h.distance);
        if (h.mask & kQ3PickDetailMaskNormal) Q3Pick_GetPickDetailData(pick, i, kQ3PickDetailMaskNormal, &h.normal);
        if (h.mask & kQ3PickDetailMaskUV) Q3Pick_GetPickDetailData(pick, i, kQ3PickDetailMaskUV, &h.uv);
        if (h.mask & kQ3PickDetailMaskObject) {
            Q3Pick_GetPickDetailData(pick, i, kQ3PickDetailMaskObject, &h.object);
            Q3Object_Dispose(h.object);
        }
    }
    Q3Object_Dispose(pick);
    return hits;
}

}  // namespace picktest
