// The randomized differential tester of picking: random scenes with badly
// conditioned and singular transforms, coplanar and back-to-back triangles,
// seen from near and from far through a narrow view, edited between picks
// through every path that changes what a pick sees; each pick through the
// trees and plans must give every hit field the plain walk gives, to the
// bit. CI runs a fixed set of seeds; ORVEX_PICK_DIFFERENTIAL_PICKS=100000
// runs that many picks.
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <random>
#include <vector>

#include "EngineFixture.h"
#include "PickHarness.h"
#include "SceneHelpers.h"

namespace {

using picktest::Hit;

// What the scene holds, with a reference of the tester's own, to edit it.
struct Scene {
    std::vector<TQ3GeometryObject> meshes;
    std::vector<TQ3GroupObject> groups;
    TQ3GroupObject root = 0;
    ~Scene() {
        for (TQ3Object o : meshes) Q3Object_Dispose(o);
        for (TQ3Object o : groups) Q3Object_Dispose(o);
        if (root) Q3Object_Dispose(root);
    }
};

std::vector<TQ3Point3D> gPoints;
std::vector<TQ3TriMeshTriangleData> gFaces;

TQ3TriMeshData Record() { return scene::MeshRecord(gPoints, gFaces); }

// Fills gPoints and gFaces: a soup, a sheet of shared edges, or triangles
// doubled back to back, some doubles one rounding step apart.
void RandomTriangles(std::mt19937& random) {
    std::uniform_real_distribution<float> coordinate(-1.5f, 1.5f);
    std::uniform_int_distribution<int> count(1, 60), kind(0, 2);
    gPoints.clear();
    gFaces.clear();
    const int n = count(random);
    switch (kind(random)) {
    case 0:
        for (int i = 0; i < n; ++i) {
            for (int k = 0; k < 3; ++k) gPoints.push_back({coordinate(random), coordinate(random), coordinate(random)});
            const TQ3Uns32 base = TQ3Uns32(3 * i);
            gFaces.push_back({{base, base + 1, base + 2}});
        }
        break;
    case 1: {
        const int side = 2 + n % 7;
        const float z = coordinate(random) * 0.2f;
        for (int r = 0; r <= side; ++r)
            for (int c = 0; c <= side; ++c)
                gPoints.push_back({-1.2f + 2.4f * float(c) / float(side), -1.2f + 2.4f * float(r) / float(side), z});
        auto at = [&](int r, int c) { return TQ3Uns32(r * (side + 1) + c); };
        for (int r = 0; r < side; ++r)
            for (int c = 0; c < side; ++c) {
                gFaces.push_back({{at(r, c), at(r, c + 1), at(r + 1, c + 1)}});
                gFaces.push_back({{at(r, c), at(r + 1, c + 1), at(r + 1, c)}});
            }
        break;
    }
    default:
        for (int i = 0; i < n; ++i) {
            const float z = coordinate(random) * 0.5f;
            const TQ3Point3D a{coordinate(random), coordinate(random), z}, b{coordinate(random), coordinate(random), z},
                c{coordinate(random), coordinate(random), z};
            const TQ3Uns32 base = TQ3Uns32(gPoints.size());
            gPoints.insert(gPoints.end(), {a, b, c});
            gFaces.push_back({{base, base + 1, base + 2}});
            gFaces.push_back({{base + 2, base + 1, base}});
            if (i % 2 == 0) {
                // The same triangle a rounding step nearer or farther.
                auto step = [&](TQ3Point3D p) {
                    p.z = std::nextafter(p.z, i % 4 == 0 ? 10.0f : -10.0f);
                    return p;
                };
                gPoints.insert(gPoints.end(), {step(c), step(b), step(a)});
                gFaces.push_back({{base + 3, base + 4, base + 5}});
            }
        }
        break;
    }
}

TQ3GeometryObject RandomMesh(std::mt19937& random) {
    RandomTriangles(random);
    TQ3TriMeshData d = Record();
    return Q3TriMesh_New(&d);
}

// Placements from plain to nearly singular: scales far apart on two axes
// between rotations, a flattening scale, shears, mirrors.
TQ3TransformObject RandomTransform(std::mt19937& random) {
    std::uniform_real_distribution<float> offset(-2.0f, 2.0f), angle(-3.0f, 3.0f), shear(-3.0f, 3.0f);
    std::uniform_int_distribution<int> kind(0, 5), pick(0, 5);
    switch (kind(random)) {
    case 0: {
        TQ3Vector3D t{offset(random), offset(random), offset(random)};
        return Q3TranslateTransform_New(&t);
    }
    case 1:
    case 2: {
        static const TQ3Vector3D scales[] = {{0.1f, 10.0f, 1.0f},   {100.0f, 0.01f, 1.0f}, {1000.0f, 0.001f, 1.0f},
                                             {1.1f, 0.44f, 0.0f},   {1.0f, 1.0f, 1e-3f},   {-0.7f, 1.3f, 0.9f}};
        return Q3ScaleTransform_New(&scales[pick(random)]);
    }
    case 3: {
        TQ3Matrix4x4 m;
        Q3Matrix4x4_SetRotate_XYZ(&m, angle(random), angle(random), angle(random));
        m.value[3][0] = offset(random);
        m.value[3][2] = offset(random);
        return Q3MatrixTransform_New(&m);
    }
    case 4: {
        TQ3Matrix4x4 m;
        Q3Matrix4x4_SetIdentity(&m);
        m.value[1][0] = shear(random);
        m.value[2][1] = shear(random);
        m.value[0][2] = shear(random) * 0.3f;
        return Q3MatrixTransform_New(&m);
    }
    default: {
        TQ3RotateTransformData r{TQ3Axis(pick(random) % 3), angle(random)};
        return Q3RotateTransform_New(&r);
    }
    }
}

TQ3GroupObject RandomGroup(std::mt19937& random, int depth, Scene& scene, TQ3PickID& nextID) {
    TQ3GroupObject group = Q3DisplayGroup_New();
    scene.groups.push_back(Q3Shared_GetReference(group));
    // Some groups hold enough members to be walked through their tree.
    std::uniform_int_distribution<int> members(1, depth == 0 ? 24 : 14), what(0, 9);
    auto add = [&](TQ3Object object) {
        Q3Group_AddObject(group, object);
        Q3Object_Dispose(object);
    };
    const int n = members(random);
    for (int i = 0; i < n; ++i) {
        switch (what(random)) {
        case 0:
        case 1:
        case 2: {
            TQ3GeometryObject mesh = RandomMesh(random);
            scene.meshes.push_back(Q3Shared_GetReference(mesh));
            add(mesh);
            break;
        }
        case 3:
        case 4: add(RandomTransform(random)); break;
        case 5: add(Q3PickIDStyle_New(nextID++)); break;
        case 6: add(Q3BackfacingStyle_New(what(random) < 5 ? kQ3BackfacingStyleRemove : kQ3BackfacingStyleBoth)); break;
        default:
            if (depth < 3) {
                TQ3GroupObject inner = RandomGroup(random, depth + 1, scene, nextID);
                TQ3DisplayGroupState state = kQ3DisplayGroupStateMaskIsDrawn | kQ3DisplayGroupStateMaskIsPicked;
                if (what(random) < 3) state |= kQ3DisplayGroupStateMaskIsInline;
                Q3DisplayGroup_SetState(inner, state);
                add(inner);
            }
            break;
        }
    }
    return group;
}

// One edit of the scene through one of the paths that change what a pick sees.
void RandomEdit(std::mt19937& random, Scene& scene) {
    std::uniform_int_distribution<size_t> mesh(0, scene.meshes.size() - 1), group(0, scene.groups.size() - 1);
    std::uniform_int_distribution<int> path(0, 5);
    const TQ3GroupObject g = scene.groups[group(random)];
    switch (path(random)) {
    case 0: {
        RandomTriangles(random);
        TQ3TriMeshData d = Record();
        Q3TriMesh_SetData(scene.meshes[mesh(random)], &d);
        break;
    }
    case 1: Q3Shared_Edited(scene.meshes[mesh(random)]); break;
    case 2: {
        TQ3Object added = path(random) < 3 ? RandomTransform(random) : RandomMesh(random);
        Q3Group_AddObject(g, added);
        Q3Object_Dispose(added);
        break;
    }
    case 3: {
        TQ3GroupPosition first = 0;
        if (Q3Group_GetFirstPosition(g, &first) == kQ3Success && first) Q3Object_Dispose(Q3Group_RemovePosition(g, first));
        break;
    }
    case 4: {
        TQ3DisplayGroupState state = 0;
        Q3DisplayGroup_GetState(g, &state);
        Q3DisplayGroup_SetState(g, state ^ kQ3DisplayGroupStateMaskIsInline);
        break;
    }
    default: {
        TQ3GroupPosition last = 0;
        if (Q3Group_GetLastPosition(g, &last) == kQ3Success && last) {
            TQ3GeometryObject replacement = RandomMesh(random);
            Q3Group_SetPositionObject(g, last, replacement);
            Q3Object_Dispose(replacement);
        }
        break;
    }
    }
}

struct Eye {
    const char* name;
    float distance, fov;
};
// Near and wide; far and narrow (the scene's rounding is the eye's); far and
// very narrow, looking at a corner of the scene.
constexpr Eye kEyes[] = {{"near", 10.0f, 0.9f}, {"far", 1000.0f, 0.006f}, {"farther", 4000.0f, 0.0008f}};

TQ3CameraObject NewCamera(const Eye& eye, float aim) {
    TQ3ViewAngleAspectCameraData data{};
    data.cameraData.placement = {{aim, 0, eye.distance}, {aim, 0, 0}, {0, 1, 0}};
    data.cameraData.range = {1.0f, eye.distance * 2.0f};
    data.cameraData.viewPort = {{-1, 1}, 2, 2};
    data.fov = eye.fov;
    data.aspectRatioXToY = 1.0f;
    return Q3ViewAngleAspectCamera_New(&data);
}

class PickDifferentialTest : public EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        view = Q3View_New();
        pixmap = std::make_unique<scene::Pixmap>(64, 64);
        ASSERT_EQ(Q3View_SetDrawContext(view, pixmap->context), kQ3Success);
    }
    void TearDown() override {
        q3::SetPickAcceleration(true);
        pixmap.reset();
        Q3Object_Dispose(view);
        EngineTest::TearDown();
    }

    TQ3ViewObject view = 0;
    std::unique_ptr<scene::Pixmap> pixmap;
};

TEST_F(PickDifferentialTest, HardScenesFarViewsAndEditsGiveThePlainWalksHits) {
    long total = 2000;
    if (const char* asked = std::getenv("ORVEX_PICK_DIFFERENTIAL_PICKS")) total = std::max(1L, std::atol(asked));
    constexpr int kPicksPerScene = 100;
    long picks = 0, differing = 0, hits = 0;
    for (unsigned seed = 1; picks < total; ++seed) {
        std::mt19937 random(seed);
        Scene scene;
        TQ3PickID ids = 1;
        scene.root = RandomGroup(random, 0, scene, ids);
        if (scene.meshes.empty()) continue;
        const Eye& eye = kEyes[seed % 3];
        TQ3CameraObject camera = NewCamera(eye, seed % 2 == 0 ? 0.0f : 1.0f);
        Q3View_SetCamera(view, camera);
        Q3Object_Dispose(camera);
        std::uniform_real_distribution<float> where(0.0f, 64.0f);
        std::uniform_int_distribution<int> sort(0, 2), keep(0, 3), edit(0, 7);
        for (int i = 0; i < kPicksPerScene && picks < total; ++i, ++picks) {
            if (edit(random) == 0) RandomEdit(random, scene);
            TQ3WindowPointPickData data{};
            data.data.sort = TQ3PickSort(sort(random));
            data.data.mask = kQ3PickDetailMaskPickID | kQ3PickDetailMaskXYZ | kQ3PickDetailMaskDistance |
                             kQ3PickDetailMaskObject | kQ3PickDetailMaskNormal | kQ3PickDetailMaskUV;
            data.data.numHitsToReturn = TQ3Uns32(keep(random));
            data.point = {where(random), where(random)};
            data.vertexTolerance = 3.0f;
            data.edgeTolerance = 2.0f;
            // Every other pick builds trees only once repaid, as scene picks do: meshes go from loops to trees at other picks.
            const TQ3PickTreeBuilding building = i % 2 ? kQ3PickTreesWhenRepaid : kQ3PickTreesAtOnce;
            const std::vector<Hit> fast = picktest::PickHits(view, scene.root, data, true, building);
            const std::vector<Hit> plain = picktest::PickHits(view, scene.root, data, false);
            bool same = fast.size() == plain.size();
            for (size_t h = 0; same && h < fast.size(); ++h) same = fast[h] == plain[h];
            if (!same) {
                ++differing;
                ADD_FAILURE() << "seed " << seed << " (" << eye.name << ") pick " << i << " at " << data.point.x
                              << ", " << data.point.y << ": " << fast.size() << " hits against " << plain.size();
            }
            for (const Hit& h : plain) hits += h.object != 0;
        }
    }
    std::printf("%ld picks, %ld differing, %ld hits on retained geometry\n", picks, differing, hits);
    EXPECT_EQ(differing, 0);
    // The scenes are hit often enough for the comparison to mean something.
    EXPECT_GT(hits, picks / 4);
}

}  // namespace
