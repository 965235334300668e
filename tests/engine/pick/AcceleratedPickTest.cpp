// Picks through the triangle trees and group plans against picks that test
// every triangle and submit every member, on random scenes: the hit lists
// must be the same to the bit.
#include <cmath>
#include <cstring>
#include <memory>
#include <random>
#include <vector>

#include "EngineFixture.h"
#include "PickHarness.h"
#include "SceneHelpers.h"
#include "geometry/Geometry.h"
#include "pick/TriangleBvh.h"

namespace {

using picktest::Hit;

// Random triangle soups, some lying in shared axis planes (so that rays meet
// equally near triangles and box faces edge on), some with degenerate
// triangles and points that are not numbers.
TQ3GeometryObject RandomMesh(std::mt19937& random) {
    std::uniform_real_distribution<float> coordinate(-1.5f, 1.5f);
    std::uniform_int_distribution<int> triangles(1, 120), shape(0, 3);
    const int count = triangles(random);
    const int kind = shape(random);
    std::vector<TQ3Point3D> points;
    std::vector<TQ3TriMeshTriangleData> faces;
    std::vector<TQ3Param2D> uvs;
    for (int i = 0; i < count; ++i) {
        for (int k = 0; k < 3; ++k) {
            // A braced list is evaluated from left to right, so the three draws go to x, y and z
            // in a fixed order and a seed gives the same mesh again.
            TQ3Point3D p{coordinate(random), coordinate(random), coordinate(random)};
            if (kind == 1) p.z = 0.25f;                     // every triangle in one plane
            if (kind == 2) p.z = float(i % 3) * 0.5f;       // stacked planes
            if (kind == 3 && i % 11 == 5 && k == 0) p.x = NAN;  // a point no box holds
            points.push_back(p);
            uvs.push_back({p.x, p.y});
        }
        // Triangles share no points: triangle 4 owns points 12, 13 and 14. Hence changing a point
        // above alters one triangle and, at most, its reversed twin.
        const TQ3Uns32 base = TQ3Uns32(3 * i);
        faces.push_back({{base, base + 1, kind == 3 && i % 7 == 0 ? base : base + 2}});  // some collapse
        // The same corners in reverse order give a second triangle at the same distance with the
        // opposite winding, which tests how ties and back faces are settled.
        if (kind == 3 && i % 5 == 0) faces.push_back({{base + 2, base + 1, base}});     // back to back
    }
    TQ3TriMeshAttributeData uvArray{kQ3AttributeTypeSurfaceUV, uvs.data(), nullptr};
    TQ3TriMeshData d{};
    d.numPoints = TQ3Uns32(points.size());
    d.points = points.data();
    d.numTriangles = TQ3Uns32(faces.size());
    d.triangles = faces.data();
    d.numVertexAttributeTypes = 1;
    d.vertexAttributeTypes = &uvArray;
    // Left zeroed, the record would claim a box holding just the origin, so it is marked as having
    // none.
    d.bBox.isEmpty = kQ3True;
    // The record points into vectors that end with this function, so it is good for this one call.
    return Q3TriMesh_New(&d);
}

TQ3TransformObject RandomTransform(std::mt19937& random) {
    std::uniform_real_distribution<float> offset(-2.0f, 2.0f), scale(0.3f, 1.6f), angle(-3.0f, 3.0f);
    std::uniform_int_distribution<int> kind(0, 3);
    switch (kind(random)) {
    case 0: {
        TQ3Vector3D t{offset(random), offset(random), offset(random)};
        return Q3TranslateTransform_New(&t);
    }
    case 1: {
        // Sometimes a mirror, which turns the winding over, or a flattening
        // one, which has no inverse.
        const int flavour = kind(random);
        // A second draw from 0 to 3 picks the z factor: a quarter of the scales mirror, a quarter
        // flatten and half are ordinary.
        TQ3Vector3D s{scale(random), scale(random), flavour == 0 ? -scale(random) : flavour == 1 ? 0.0f : scale(random)};
        return Q3ScaleTransform_New(&s);
    }
    case 2: {
        TQ3RotateTransformData r{kQ3AxisY, angle(random)};
        return Q3RotateTransform_New(&r);
    }
    default: {
        TQ3Matrix4x4 m;
        Q3Matrix4x4_SetRotate_XYZ(&m, angle(random), angle(random), angle(random));
        // Row 3 holds the translation for row vectors. It is written after the rotation call,
        // which sets up the rest of the matrix.
        m.value[3][0] = offset(random);
        m.value[3][1] = offset(random);
        return Q3MatrixTransform_New(&m);
    }
    }
}

// A display group of random members: meshes, transforms, pick IDs, back-face
// and orientation styles, nested groups (some inline, some not picked), a
// box, a polyline and a marker-like point now and then.
TQ3GroupObject RandomGroup(std::mt19937& random, int depth, TQ3PickID& nextID) {
    TQ3GroupObject group = Q3DisplayGroup_New();
    // The top group gets up to 20 draws and nested ones up to 6, which keeps the scene from
    // growing too fast with depth.
    std::uniform_int_distribution<int> members(1, depth == 0 ? 20 : 6), what(0, 11);
    // Adding and then disposing leaves the group as the holder of the member, so disposing of the
    // root later releases the whole scene.
    auto add = [&](TQ3Object object) {
        Q3Group_AddObject(group, object);
        Q3Object_Dispose(object);
    };
    const int n = members(random);
    for (int i = 0; i < n; ++i) {
        switch (what(random)) {
        case 0:
        case 1:
        case 2: add(RandomMesh(random)); break;
        case 3: add(RandomTransform(random)); break;
        // nextID is passed by reference through the recursion, so pick ID styles in different
        // groups of a scene get different numbers.
        case 4: add(Q3PickIDStyle_New(nextID++)); break;
        // The range 0 to 11 is drawn from again and split at 6, an even chance of either style.
        case 5: add(Q3BackfacingStyle_New(what(random) < 6 ? kQ3BackfacingStyleRemove : kQ3BackfacingStyleBoth)); break;
        case 6: add(Q3OrientationStyle_New(what(random) < 6 ? kQ3OrientationStyleClockwise : kQ3OrientationStyleCounterClockwise)); break;
        case 7:
        case 8:
            // This bounds the recursion to groups at depths 0 to 3. At depth 3 the draw adds
            // nothing, so a group can have fewer members than n, or none.
            if (depth < 3) {
                TQ3GroupObject inner = RandomGroup(random, depth + 1, nextID);
                const int flavour = what(random);
                // Drawn and picked is the starting state. One nested group in twelve also becomes
                // inline, and one in twelve loses the picked bit, so its contents must give no
                // hits.
                TQ3DisplayGroupState state = kQ3DisplayGroupStateMaskIsDrawn | kQ3DisplayGroupStateMaskIsPicked;
                if (flavour == 0) state |= kQ3DisplayGroupStateMaskIsInline;
                if (flavour == 1) state &= ~TQ3DisplayGroupState(kQ3DisplayGroupStateMaskIsPicked);
                Q3DisplayGroup_SetState(inner, state);
                add(inner);
            }
            break;
        case 9: {
            TQ3BoxData box{{-0.5f, -0.5f, -0.5f}, {1, 0, 0}, {0, 1, 0}, {0, 0, 1}, nullptr, 0};
            add(Q3Box_New(&box));
            break;
        }
        case 10: {
            TQ3Vertex3D vertices[3] = {{{-1, -1, 0.5f}, 0}, {{0, 1, 0.5f}, 0}, {{1, -1, 0.5f}, 0}};
            TQ3PolyLineData line{3, vertices, nullptr, 0};
            add(Q3PolyLine_New(&line));
            break;
        }
        default: {
            TQ3PointData point{{0.1f, 0.2f, 0.3f}, 0};
            add(Q3Point_New(&point));
            break;
        }
        }
    }
    return group;
}

// One quad mesh at z = 0.5 alone in a group, and a pick at the view's centre
// asking for the nearest first.
struct QuadInGroup {
    QuadInGroup() {
        TQ3TriMeshData record = quad.Record();
        mesh = Q3TriMesh_New(&record);
        root = Q3DisplayGroup_New();
        Q3Group_AddObject(root, mesh);
        geometry = static_cast<q3::Geometry*>(q3::Peek(mesh));
        data.data.sort = kQ3PickSortNearToFar;
        data.data.mask = kQ3PickDetailMaskXYZ | kQ3PickDetailMaskObject | kQ3PickDetailMaskDistance;
        data.point = {32, 32};
    }
    ~QuadInGroup() {
        for (TQ3Object o : {mesh, root}) Q3Object_Dispose(o);
    }
    QuadInGroup(const QuadInGroup&) = delete;
    QuadInGroup& operator=(const QuadInGroup&) = delete;

    scene::Quad quad{0.5f};
    TQ3GeometryObject mesh = 0;
    TQ3GroupObject root = 0;
    q3::Geometry* geometry = nullptr;
    TQ3WindowPointPickData data{};
};

class AcceleratedPickTest : public EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        view = Q3View_New();
        TQ3CameraObject camera = scene::NewCamera(10.0f);
        Q3View_SetCamera(view, camera);
        Q3Object_Dispose(camera);
        pixmap = std::make_unique<scene::Pixmap>(64, 64);
        ASSERT_EQ(Q3View_SetDrawContext(view, pixmap->context), kQ3Success);
    }
    void TearDown() override {
        // The switch lies outside the fixture and Pick leaves it as last set, so it is turned on
        // again for tests that follow.
        q3::SetPickAcceleration(true);
        pixmap.reset();
        Q3Object_Dispose(view);
        EngineTest::TearDown();
    }

    std::vector<Hit> Pick(TQ3GroupObject root, const TQ3WindowPointPickData& data, bool accelerated,
                          TQ3PickTreeBuilding building = kQ3PickTreesAtOnce) {
        return picktest::PickHits(view, root, data, accelerated, building);
    }

    // Random picks of the scene both ways; answers how many hits on retained
    // geometry they found.
    size_t Compare(TQ3GroupObject root, std::mt19937& random, int picks) {
        // The range keeps the picks around the middle of the 64 by 64 pixmap instead of spending
        // them on its borders.
        std::uniform_real_distribution<float> where(14.0f, 50.0f);
        // The sort modes and limits of 0 to 3 hits are mixed because a limit makes the outcome
        // depend on which hits are kept, where a different visiting order could show.
        std::uniform_int_distribution<int> sort(0, 2), keep(0, 3);
        size_t total = 0;
        for (int i = 0; i < picks; ++i) {
            TQ3WindowPointPickData data{};
            data.data.sort = TQ3PickSort(sort(random));
            data.data.mask = kQ3PickDetailMaskPickID | kQ3PickDetailMaskXYZ | kQ3PickDetailMaskDistance |
                             kQ3PickDetailMaskObject | kQ3PickDetailMaskNormal | kQ3PickDetailMaskUV;
            data.data.numHitsToReturn = TQ3Uns32(keep(random));
            data.point = {where(random), where(random)};
            // The tolerances give points and lines a width on screen, without which a random pick
            // would hardly meet them.
            data.vertexTolerance = 3.0f;
            data.edgeTolerance = 2.0f;
            const std::vector<Hit> fast = Pick(root, data, true);
            const std::vector<Hit> plain = Pick(root, data, false);
            EXPECT_EQ(fast.size(), plain.size()) << "pick " << i << " at " << data.point.x << ", " << data.point.y;
            // The hits are compared in pairs only when the counts agree, so neither list is read
            // past its end.
            if (fast.size() == plain.size()) {
                for (size_t h = 0; h < fast.size(); ++h) EXPECT_TRUE(fast[h] == plain[h]) << "pick " << i << " hit " << h;
            }
            // The quad submitted directly has no object, so it is not counted; otherwise it could
            // make an empty scene look well tested.
            for (const Hit& h : plain) total += h.object != 0;
        }
        return total;
    }

    TQ3ViewObject view = 0;
    std::unique_ptr<scene::Pixmap> pixmap;
};

TEST_F(AcceleratedPickTest, RandomScenesGiveTheSameHitsAsThePlainWalk) {
    size_t hits = 0;
    for (unsigned seed = 1; seed <= 12; ++seed) {
        // One generator makes the scene and then the picks, so a seed number is enough to repeat a
        // failing case. The twelve scenes get 100 picks each, run both ways.
        std::mt19937 random(seed);
        TQ3PickID ids = 1;
        TQ3GroupObject root = RandomGroup(random, 0, ids);
        hits += Compare(root, random, 100);
        Q3Object_Dispose(root);
    }
    // The scenes are hit often enough for the comparison to mean something.
    EXPECT_GT(hits, 300u);
}

// Trees and plans built by one pick are dropped by edits: a mesh given new
// data, a member added, removed or replaced, a group no longer picked.
TEST_F(AcceleratedPickTest, EditsBetweenPicksAreSeen) {
    TQ3GroupObject root = Q3DisplayGroup_New();
    TQ3GroupObject inner = Q3DisplayGroup_New();
    // The first number is the height on z: near lies at 1 and far at -1. The quad that Pick adds
    // lies behind both, at -2.5.
    scene::Quad near(1.0f), far(-1.0f, 3.0f);
    TQ3TriMeshData nearRecord = near.Record(), farRecord = far.Record();
    TQ3GeometryObject mesh = Q3TriMesh_New(&nearRecord);
    Q3Group_AddObject(inner, mesh);
    // Members out of the ray's way, enough for the group to be walked through its tree.
    for (int i = 0; i < 10; ++i) {
        // The fillers sit at x = 50 to 59, far from the ray through the middle of the window.
        TQ3Vector3D away{50.0f + float(i), 0, 0};
        TQ3GroupObject aside = Q3DisplayGroup_New();
        TQ3TransformObject shift = Q3TranslateTransform_New(&away);
        TQ3GeometryObject filler = Q3TriMesh_New(&nearRecord);
        Q3Group_AddObject(aside, shift);
        Q3Group_AddObject(aside, filler);
        Q3Group_AddObject(inner, aside);
        for (TQ3Object o : {shift, filler, aside}) Q3Object_Dispose(o);
    }
    TQ3GroupPosition innerAt = Q3Group_AddObject(root, inner);
    TQ3WindowPointPickData data{};
    data.data.sort = kQ3PickSortNearToFar;
    data.data.mask = kQ3PickDetailMaskXYZ | kQ3PickDetailMaskObject;
    data.point = {32, 32};
    // Gives the z of the nearest retained hit, or -100 if there is none. The hits are sorted near
    // to far, so the first with an object is the one wanted. Calling this between edits matters:
    // the accelerated pick leaves its trees and plans behind, and the next edit has to make them
    // stale.
    auto nearestZ = [&]() {
        const std::vector<Hit> hits = Pick(root, data, true);
        EXPECT_EQ(Pick(root, data, false).size(), hits.size());
        for (const Hit& h : hits)
            if (h.object != 0) return h.xyz.z;
        return -100.0f;
    };
    EXPECT_NEAR(nearestZ(), 1.0f, 1e-4f);
    // The same mesh object gets new points, so nothing changes in the group's member list; an
    // answer of 1 here would come from the old tree.
    ASSERT_EQ(Q3TriMesh_SetData(mesh, &farRecord), kQ3Success);
    EXPECT_NEAR(nearestZ(), -1.0f, 1e-4f);

    scene::Quad front(2.0f, 0.5f);
    TQ3TriMeshData frontRecord = front.Record();
    TQ3GeometryObject added = Q3TriMesh_New(&frontRecord);
    // The new member lies in front at z = 2, so a plan made before it was added would still answer
    // -1.
    TQ3GroupPosition addedAt = Q3Group_AddObject(inner, added);
    EXPECT_NEAR(nearestZ(), 2.0f, 1e-4f);
    TQ3Vector3D aside{10, 0, 0};
    TQ3TransformObject move = Q3TranslateTransform_New(&aside);
    TQ3GroupObject moved = Q3DisplayGroup_New();
    Q3Group_AddObject(moved, move);
    Q3Group_AddObject(moved, added);
    // The replacement holds the same mesh moved by 10 along x, out of the ray's way. The quad at 2
    // must vanish from the answer and -1 return.
    ASSERT_EQ(Q3Group_SetPositionObject(inner, addedAt, moved), kQ3Success);
    EXPECT_NEAR(nearestZ(), -1.0f, 1e-4f);
    Q3DisplayGroup_SetState(inner, kQ3DisplayGroupStateMaskIsDrawn);
    // The comparison is exact because -100 is returned as written and not computed.
    EXPECT_EQ(nearestZ(), -100.0f);
    Q3DisplayGroup_SetState(inner, kQ3DisplayGroupStateMaskIsDrawn | kQ3DisplayGroupStateMaskIsPicked);
    EXPECT_NEAR(nearestZ(), -1.0f, 1e-4f);
    // Removing the position hands the object back, and that reference is disposed of here. The
    // local inner keeps its own until the end of the test.
    Q3Object_Dispose(Q3Group_RemovePosition(root, innerAt));
    EXPECT_EQ(nearestZ(), -100.0f);

    for (TQ3Object o : {move, moved, added, mesh, inner, root}) Q3Object_Dispose(o);
}

TEST_F(AcceleratedPickTest, EditIndexChangesWithEveryEdit) {
    scene::Quad quad(0.0f);
    TQ3TriMeshData record = quad.Record();
    TQ3GeometryObject mesh = Q3TriMesh_New(&record);
    // The indices are tested for being different, not for being larger, so nothing here depends on
    // how they advance.
    const TQ3Uns32 made = Q3Shared_GetEditIndex(mesh);
    ASSERT_EQ(Q3Shared_Edited(mesh), kQ3Success);
    const TQ3Uns32 edited = Q3Shared_GetEditIndex(mesh);
    EXPECT_NE(edited, made);
    // Setting the very same data still has to count as an edit; the contents are not what decides.
    ASSERT_EQ(Q3TriMesh_SetData(mesh, &record), kQ3Success);
    EXPECT_NE(Q3Shared_GetEditIndex(mesh), edited);

    TQ3GroupObject group = Q3DisplayGroup_New();
    const TQ3Uns32 empty = Q3Shared_GetEditIndex(group);
    Q3Group_AddObject(group, mesh);
    EXPECT_NE(Q3Shared_GetEditIndex(group), empty);

    // Not shared objects, or not objects at all.
    const TQ3WindowPointPickData pickData{};
    // A pick is a real object of the wrong kind and 0x7FFFF is no object, so the two failures must
    // report different errors.
    TQ3PickObject pick = Q3WindowPointPick_New(&pickData);
    EXPECT_EQ(Q3Shared_Edited(pick), kQ3Failure);
    EXPECT_EQ(LastError(), kQ3ErrorInvalidObjectType);
    EXPECT_EQ(Q3Shared_Edited(0x7FFFF), kQ3Failure);
    EXPECT_EQ(LastError(), kQ3ErrorInvalidObject);
    // The null object has no edit index, and 0 is the answer for it.
    EXPECT_EQ(Q3Shared_GetEditIndex(0), 0u);
    for (TQ3Object o : {pick, group, mesh}) Q3Object_Dispose(o);
}

}  // namespace

// Triangle centres a few subnormal steps apart (the bins' scale would be
// infinite), or spread over the whole float range (the offsets would be):
// the tree is built and finds what the plain loop finds.
TEST_F(AcceleratedPickTest, TreesOverCentresOfAnyExtentMatchThePlainLoop) {
    for (const float step : {1e-44f, 1e-30f, 1.0e37f}) {
        std::vector<TQ3Point3D> points;
        std::vector<TQ3TriMeshTriangleData> faces;
        for (int i = 0; i < 40; ++i) {
            const float x = step >= 1.0e37f ? float(i - 20) * step : float(i) * step;
            const TQ3Uns32 base = TQ3Uns32(points.size());
            points.push_back({x - 1, -1, float(i) * 0.01f});
            points.push_back({x + 1, -1, float(i) * 0.01f});
            points.push_back({x, 1, float(i) * 0.01f});
            faces.push_back({{base, base + 1, base + 2}});
        }
        TQ3TriMeshData d = scene::MeshRecord(points, faces);
        TQ3GroupObject root = Q3DisplayGroup_New();
        TQ3GeometryObject mesh = Q3TriMesh_New(&d);
        Q3Group_AddObject(root, mesh);
        TQ3WindowPointPickData data{};
        data.data.sort = kQ3PickSortNearToFar;
        data.data.mask = kQ3PickDetailMaskXYZ | kQ3PickDetailMaskObject | kQ3PickDetailMaskDistance;
        data.point = {32, 32};
        const std::vector<Hit> accelerated = Pick(root, data, true);
        EXPECT_EQ(accelerated, Pick(root, data, false)) << "step " << step;
        for (TQ3Object o : {mesh, root}) Q3Object_Dispose(o);
    }
}

// Trees are built for the meshes a ray reaches, not for every mesh of a
// group the pick walks; and a tree costs no more than the mesh's own points
// and triangles, even for a sheet (two triangles a point, the fewest bytes).
TEST_F(AcceleratedPickTest, TreesAreBuiltForMeshesTheRayReachesAndCostAtMostTheirArrays) {
    constexpr TQ3Uns32 kSide = 120;
    std::vector<TQ3Point3D> points;
    std::vector<TQ3TriMeshTriangleData> faces;
    for (TQ3Uns32 r = 0; r <= kSide; ++r)
        for (TQ3Uns32 c = 0; c <= kSide; ++c) points.push_back({float(c) / kSide - 0.5f, float(r) / kSide - 0.5f, 0});
    for (TQ3Uns32 r = 0; r < kSide; ++r)
        for (TQ3Uns32 c = 0; c < kSide; ++c) {
            const TQ3Uns32 a = r * (kSide + 1) + c;
            faces.push_back({{a, a + 1, a + kSide + 2}});
            faces.push_back({{a, a + kSide + 2, a + kSide + 1}});
        }
    TQ3TriMeshData d = scene::MeshRecord(points, faces);
    TQ3GroupObject root = Q3DisplayGroup_New();
    std::vector<TQ3GeometryObject> meshes;
    for (int i = 0; i < 12; ++i) {
        // Side by side along x, two units apart: the ray through the middle meets the first alone.
        TQ3Vector3D at{2.0f * float(i), 0, 0};
        TQ3GroupObject member = Q3DisplayGroup_New();
        TQ3TransformObject move = Q3TranslateTransform_New(&at);
        meshes.push_back(Q3TriMesh_New(&d));
        Q3Group_AddObject(member, move);
        Q3Group_AddObject(member, meshes.back());
        Q3Group_AddObject(root, member);
        for (TQ3Object o : {move, member}) Q3Object_Dispose(o);
    }
    TQ3WindowPointPickData data{};
    data.data.sort = kQ3PickSortNearToFar;
    data.data.mask = kQ3PickDetailMaskXYZ | kQ3PickDetailMaskObject;
    data.point = {32, 32};
    // The mesh and the immediate quad behind it.
    EXPECT_EQ(Pick(root, data, true).size(), 2u);
    for (size_t i = 0; i < meshes.size(); ++i) {
        auto* geometry = static_cast<q3::Geometry*>(q3::Peek(meshes[i]));
        EXPECT_EQ(geometry->HasPickTree(), i == 0) << "mesh " << i;
    }
    const q3::TriangleBvh* tree = static_cast<q3::Geometry*>(q3::Peek(meshes[0]))->PickTree();
    EXPECT_NE(tree, nullptr);
    if (tree) {
        EXPECT_LE(tree->Bytes(), points.size() * sizeof(TQ3Point3D) + faces.size() * sizeof(TQ3TriMeshTriangleData));
    }
    for (TQ3Object o : meshes) Q3Object_Dispose(o);
    Q3Object_Dispose(root);
}

// A mesh dragged inside one of many subgroups, by its points or by its
// subgroup's transform, is found where it now stands by every pick while the
// rest of the group's plan goes on skipping what the ray misses; the hits
// are the plain walk's throughout, and once the drag stops too.
TEST_F(AcceleratedPickTest, AMeshDraggedInsideOneOfManySubgroupsIsFoundWhereItNowStands) {
    constexpr int kGroups = 16, kDragged = 9;
    TQ3GroupObject root = Q3DisplayGroup_New();
    std::vector<TQ3GeometryObject> meshes;
    std::vector<TQ3GroupObject> members;
    for (int i = 0; i < kGroups; ++i) {
        scene::Quad quad(0.5f);
        TQ3TriMeshData record = quad.Record();
        TQ3Vector3D at{3.0f * float(i), 0, 0};   // only the first stands on the ray
        members.push_back(Q3DisplayGroup_New());
        TQ3TransformObject move = Q3TranslateTransform_New(&at);
        meshes.push_back(Q3TriMesh_New(&record));
        Q3Group_AddObject(members.back(), move);
        Q3Group_AddObject(members.back(), meshes.back());
        Q3Group_AddObject(root, members.back());
        Q3Object_Dispose(move);
    }
    TQ3WindowPointPickData data{};
    data.data.sort = kQ3PickSortNearToFar;
    data.data.mask = kQ3PickDetailMaskXYZ | kQ3PickDetailMaskObject | kQ3PickDetailMaskDistance;
    data.point = {32, 32};
    Pick(root, data, true);   // plans built
    auto check = [&](const char* step, float nearestZ) {
        const std::vector<Hit> hits = Pick(root, data, true);   // right after the edit
        EXPECT_EQ(hits, Pick(root, data, false)) << step;
        ASSERT_FALSE(hits.empty()) << step;
        EXPECT_NEAR(hits[0].xyz.z, nearestZ, 1e-5f) << step;
    };
    for (int drag = 1; drag <= 3; ++drag) {
        // Its points brought onto the ray, nearer than the first quad.
        scene::Quad quad(0.5f + 0.2f * float(drag));
        for (TQ3Point3D& p : quad.points) p.x -= 3.0f * kDragged;
        TQ3TriMeshData record = quad.Record();
        ASSERT_EQ(Q3TriMesh_SetData(meshes[kDragged], &record), kQ3Success);
        check("points", 0.5f + 0.2f * float(drag));
    }
    // Its subgroup's transform swapped for one that takes it off the ray, then onto it again.
    auto place = [&](TQ3Vector3D at) {
        TQ3TransformObject move = Q3TranslateTransform_New(&at);
        TQ3GroupPosition first = 0;
        Q3Group_GetFirstPosition(members[kDragged], &first);
        EXPECT_EQ(Q3Group_SetPositionObject(members[kDragged], first, move), kQ3Success);
        Q3Object_Dispose(move);
    };
    place({3.0f * kDragged, 5, 0});
    check("moved away", 0.5f);
    place({3.0f * kDragged, 0, 0});
    check("moved back", 0.7f + 0.2f * 2);
    // Another subgroup's quad dragged at the same time as the first is moved.
    scene::Quad front(1.5f);
    for (TQ3Point3D& p : front.points) p.x -= 3.0f * kDragged;
    TQ3TriMeshData record = front.Record();
    ASSERT_EQ(Q3TriMesh_SetData(meshes[kDragged], &record), kQ3Success);
    for (TQ3Point3D& p : front.points) p.x += 3.0f * (kDragged - 4), p.z = 1.2f;
    record = front.Record();
    ASSERT_EQ(Q3TriMesh_SetData(meshes[4], &record), kQ3Success);
    check("two at once", 1.5f);
    check("settled", 1.5f);   // nothing edited since: the plan is built again
    for (TQ3Object o : meshes) Q3Object_Dispose(o);
    for (TQ3Object o : members) Q3Object_Dispose(o);
    Q3Object_Dispose(root);
}

// A mesh edited between picks is tested triangle by triangle, with no tree
// built for each change; once a pick comes with nothing changed, it has its
// tree again. The hits are the plain loop's throughout.
TEST_F(AcceleratedPickTest, AMeshEditedBetweenPicksIsLoopedUntilItSettles) {
    QuadInGroup s;
    TQ3TriMeshData record;
    Pick(s.root, s.data, true);
    EXPECT_TRUE(s.geometry->HasPickTree());
    for (int drag = 1; drag <= 3; ++drag) {
        s.quad.points[0].z = s.quad.points[1].z = s.quad.points[2].z = s.quad.points[3].z = 0.5f + 0.1f * float(drag);
        record = s.quad.Record();
        EXPECT_EQ(Q3TriMesh_SetData(s.mesh, &record), kQ3Success);
        const std::vector<Hit> hits = Pick(s.root, s.data, true);
        EXPECT_FALSE(s.geometry->HasPickTree()) << "drag " << drag;
        EXPECT_EQ(hits, Pick(s.root, s.data, false));
        EXPECT_EQ(hits.size(), 2u);   // the mesh, then the immediate quad behind it
        if (!hits.empty()) {
            EXPECT_NEAR(hits[0].xyz.z, s.quad.points[0].z, 1e-5f);
        }
    }
    Pick(s.root, s.data, true);
    EXPECT_TRUE(s.geometry->HasPickTree());
}

// A pick that asks for trees when repaid loops over a mesh's triangles until
// such loops since the mesh last changed have cost about a build, and the
// next pick builds the tree; an edit drops it and starts the count again.
// The hits are the plain loop's throughout.
TEST_F(AcceleratedPickTest, TreesWhenRepaidAreBuiltOnceTheLoopsHaveCostABuild) {
    QuadInGroup s;
    TQ3TriMeshData record;
    const unsigned loops = q3::TriangleBvh::LoopsPerBuild(TQ3Uns32(s.quad.triangles.size()));
    ASSERT_GT(loops, 0u);
    for (int edit = 0; edit <= 2; ++edit) {
        if (edit > 0) {
            s.quad.points[0].z = s.quad.points[1].z = s.quad.points[2].z = s.quad.points[3].z = 0.5f + 0.1f * float(edit);
            record = s.quad.Record();
            EXPECT_EQ(Q3TriMesh_SetData(s.mesh, &record), kQ3Success);
        }
        const std::vector<Hit> plain = Pick(s.root, s.data, false);
        EXPECT_EQ(plain.size(), 2u);   // the mesh, then the immediate quad behind it
        for (unsigned i = 0; i <= loops; ++i) {
            EXPECT_EQ(Pick(s.root, s.data, true, kQ3PickTreesWhenRepaid), plain) << "edit " << edit << " pick " << i;
            EXPECT_EQ(s.geometry->HasPickTree(), i == loops) << "edit " << edit << " pick " << i;
        }
    }
    // A pick of its own asks for what it is given; the engine's default is unchanged.
    TQ3PickObject pick = Q3WindowPointPick_New(&s.data);
    TQ3PickTreeBuilding building = kQ3PickTreesWhenRepaid;
    EXPECT_EQ(Q3Pick_GetTreeBuilding(pick, &building), kQ3Success);
    EXPECT_EQ(building, kQ3PickTreesAtOnce);
    EXPECT_EQ(Q3Pick_SetTreeBuilding(pick, TQ3PickTreeBuilding(2)), kQ3Failure);
    EXPECT_EQ(LastError(), kQ3ErrorInvalidParameter);
    EXPECT_EQ(Q3Pick_SetTreeBuilding(pick, kQ3PickTreesWhenRepaid), kQ3Success);
    EXPECT_EQ(Q3Pick_GetTreeBuilding(pick, &building), kQ3Success);
    EXPECT_EQ(building, kQ3PickTreesWhenRepaid);
    EXPECT_EQ(Q3Pick_GetTreeBuilding(pick, nullptr), kQ3Failure);
    Q3Object_Dispose(pick);
}
