/*
 * Picks single window points through the Q3 calls and checks which geometry is hit, in what order
 * and with what details. A view needs a camera and a draw context first; styles and geometry are
 * then submitted between Q3View_StartPicking and Q3View_EndPicking, and the hits are read back
 * from the pick object by index. A pick identity applies to the geometry submitted after it, which
 * is how the tests tell hits apart. PickTest keeps one camera for its tests, while PickRangeTest
 * changes the camera's range with Look and reduces a pick to one identity with HitAtMiddle.
 */
#include <cmath>
#include <memory>
#include <vector>

#include "EngineFixture.h"
#include "SceneHelpers.h"

namespace {

class PickTest : public EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        view = Q3View_New();
        TQ3CameraObject camera = scene::NewCamera(10.0f);
        Q3View_SetCamera(view, camera);
        // The view goes on using the camera after this, so only the reference made here is given
        // up.
        Q3Object_Dispose(camera);
        pixmap = std::make_unique<scene::Pixmap>(64, 64);
        // A fatal failure here skips the test body, but TearDown still runs.
        ASSERT_NE(pixmap->context, 0u);
        ASSERT_EQ(Q3View_SetDrawContext(view, pixmap->context), kQ3Success);
    }
    void TearDown() override {
        // The pixmap and the view go before the base fixture's own teardown, which must come last.
        pixmap.reset();
        Q3Object_Dispose(view);
        EngineTest::TearDown();
    }
    // The caller owns the pick and must dispose of it. With hits left at 0 the pick returns every
    // hit; a positive number limits how many it returns.
    TQ3PickObject NewPick(float x, float y, TQ3PickSort sort = kQ3PickSortNearToFar, TQ3Uns32 hits = 0) {
        TQ3WindowPointPickData data{};
        data.data.sort = sort;
        data.data.mask = kQ3PickDetailMaskPickID | kQ3PickDetailMaskXYZ | kQ3PickDetailMaskDistance |
                         kQ3PickDetailMaskObject | kQ3PickDetailMaskNormal;
        data.data.numHitsToReturn = hits;
        data.point = {x, y};
        // Tolerances are in pixels and matter to the line and point tests.
        data.vertexTolerance = 2.0f;
        data.edgeTolerance = 2.0f;
        return Q3WindowPointPick_New(&data);
    }
    TQ3ViewObject view = 0;
    std::unique_ptr<scene::Pixmap> pixmap;
};

// The back quad is submitted first, so the front one can win only by its distance and not by its
// place in the submission order. With the camera at z = 10 and the surface at z = 1, the distance
// is 9.
TEST_F(PickTest, NearerOfTwoStackedMeshesIsHitOnItsSurface) {
    scene::Quad backQuad(-2.0f), frontQuad(1.0f);
    TQ3TriMeshData backRecord = backQuad.Record(), frontRecord = frontQuad.Record();
    TQ3GeometryObject back = Q3TriMesh_New(&backRecord), front = Q3TriMesh_New(&frontRecord);
    TQ3PickObject pick = NewPick(32, 32, kQ3PickSortNearToFar, 1);
    ASSERT_EQ(Q3View_StartPicking(view, pick), kQ3Success);
    Q3PickIDStyle_Submit(7, view);
    Q3Object_Submit(back, view);
    Q3PickIDStyle_Submit(8, view);
    Q3Object_Submit(front, view);
    EXPECT_EQ(Q3View_EndPicking(view), kQ3ViewStatusDone);

    TQ3Uns32 count = 0;
    ASSERT_EQ(Q3Pick_GetNumHits(pick, &count), kQ3Success);
    ASSERT_EQ(count, 1u);
    TQ3PickDetail mask = 0;
    ASSERT_EQ(Q3Pick_GetPickDetailValidMask(pick, 0, &mask), kQ3Success);
    EXPECT_EQ(mask & (kQ3PickDetailMaskPickID | kQ3PickDetailMaskXYZ), TQ3PickDetail(kQ3PickDetailMaskPickID | kQ3PickDetailMaskXYZ));
    TQ3PickID id = 0;
    ASSERT_EQ(Q3Pick_GetPickDetailData(pick, 0, kQ3PickDetailMaskPickID, &id), kQ3Success);
    EXPECT_EQ(id, 8u);
    TQ3Point3D where;
    ASSERT_EQ(Q3Pick_GetPickDetailData(pick, 0, kQ3PickDetailMaskXYZ, &where), kQ3Success);
    // The ray goes through the middle of the pixel, (32.5, 32.5), while the view's axis is at 32.
    // At depth 9 half a pixel is 0.5 / 32 * 9 * tan 30, about 0.08 units, hence the looser bounds
    // on x and y than on z.
    EXPECT_NEAR(where.z, 1.0f, 1e-4f);
    EXPECT_NEAR(where.x, 0.0f, 0.1f);  // half a pixel off the centre at most
    EXPECT_NEAR(where.y, 0.0f, 0.1f);
    float distance = 0;
    ASSERT_EQ(Q3Pick_GetPickDetailData(pick, 0, kQ3PickDetailMaskDistance, &distance), kQ3Success);
    EXPECT_NEAR(distance, 9.0f, 0.01f);
    TQ3Object object = 0;
    ASSERT_EQ(Q3Pick_GetPickDetailData(pick, 0, kQ3PickDetailMaskObject, &object), kQ3Success);
    EXPECT_EQ(object, front);
    // Reading the object detail hands out a reference of its own, which must be disposed of
    // besides the one held in front.
    Q3Object_Dispose(object);
    // Only one hit was kept, so index 1 is the first one out of range.
    EXPECT_EQ(Q3Pick_GetPickDetailData(pick, 1, kQ3PickDetailMaskXYZ, &where), kQ3Failure);
    EXPECT_EQ(LastError(), kQ3ErrorParameterOutOfRange);
    EXPECT_EQ(Q3Pick_EmptyHitList(pick), kQ3Success);
    Q3Pick_GetNumHits(pick, &count);
    EXPECT_EQ(count, 0u);
    Q3Object_Dispose(pick);
    Q3Object_Dispose(back);
    Q3Object_Dispose(front);
}

// The depths are submitted as -2, 1, 0, which is neither far to near nor near to far, so an
// unsorted list cannot pass.
TEST_F(PickTest, SortsAndKeepsEveryHitWhenAsked) {
    scene::Quad a(-2.0f), b(1.0f), c(0.0f);
    TQ3PickObject pick = NewPick(32, 32, kQ3PickSortFarToNear);
    ASSERT_EQ(Q3View_StartPicking(view, pick), kQ3Success);
    TQ3PickID id = 1;
    for (scene::Quad* quad : {&a, &b, &c}) {
        // The record lasts for one turn of the loop only, while the quads outlive the whole pick.
        TQ3TriMeshData record = quad->Record();
        Q3PickIDStyle_Submit(id++, view);
        Q3TriMesh_Submit(&record, view);
    }
    Q3View_EndPicking(view);
    TQ3Uns32 count = 0;
    Q3Pick_GetNumHits(pick, &count);
    ASSERT_EQ(count, 3u);
    const TQ3PickID order[] = {1, 3, 2};  // z = -2, 0, 1: far to near
    for (TQ3Uns32 i = 0; i < 3; ++i) {
        TQ3PickID got = 0;
        Q3Pick_GetPickDetailData(pick, i, kQ3PickDetailMaskPickID, &got);
        EXPECT_EQ(got, order[i]);
        TQ3PickDetail mask;
        Q3Pick_GetPickDetailValidMask(pick, i, &mask);
        EXPECT_FALSE(mask & kQ3PickDetailMaskObject) << "immediate geometry has no object";
    }
    Q3Object_Dispose(pick);
}

// Each case is a pick of its own over the same quad. Clockwise orientation turns the quad's front
// into its back, so the last two cases differ only in whether back faces are removed.
TEST_F(PickTest, MissesAndRemovedBackFaces) {
    scene::Quad quad(0.0f);
    TQ3TriMeshData record = quad.Record();
    struct Case {
        float x, y;
        bool flip;
        TQ3BackfacingStyle style;
        TQ3Uns32 hits;
    } cases[] = {
        {32, 32, false, kQ3BackfacingStyleRemove, 1},
        {2, 2, false, kQ3BackfacingStyleBoth, 0},   // sky
        {32, 32, true, kQ3BackfacingStyleBoth, 1},  // a back face still counts
        {32, 32, true, kQ3BackfacingStyleRemove, 0},
    };
    for (const Case& c : cases) {
        TQ3PickObject pick = NewPick(c.x, c.y);
        ASSERT_EQ(Q3View_StartPicking(view, pick), kQ3Success);
        Q3BackfacingStyle_Submit(c.style, view);
        if (c.flip) Q3OrientationStyle_Submit(kQ3OrientationStyleClockwise, view);
        Q3TriMesh_Submit(&record, view);
        Q3View_EndPicking(view);
        // Starts at a count that no case expects, so a call that leaves it untouched cannot pass
        // for a miss.
        TQ3Uns32 count = 99;
        Q3Pick_GetNumHits(pick, &count);
        EXPECT_EQ(count, c.hits) << c.x << "," << c.y << " flip " << c.flip << " style " << c.style;
        Q3Object_Dispose(pick);
    }
}

// The line projects to row 32, from about x = 26.5 to 37.5, and a pick at pixel (x, y) tests from
// (x + 0.5, y + 0.5).
TEST_F(PickTest, LinesAndPointsWithinTolerance) {
    TQ3LineData line{};
    line.vertices[0].point = {-1, 0, 0};
    line.vertices[1].point = {1, 0, 0};
    TQ3GeometryObject lineObject = Q3Line_New(&line);
    TQ3PointData point{{3, 3, 0}, 0};
    TQ3GeometryObject pointObject = Q3Point_New(&point);
    ASSERT_NE(lineObject, 0u);
    ASSERT_NE(pointObject, 0u);
    // With a tolerance of 2, (28, 31) is half a pixel from the line and hits, (32, 36) is 4.5
    // pixels below it and misses, and (20, 32) is about 6 pixels short of its left end and misses.
    // The point lies far up and to the right of the middle pixel.
    struct Case {
        TQ3GeometryObject geometry;
        float x, y;
        TQ3Uns32 hits;
    } cases[] = {
        {lineObject, 32, 32, 1}, {lineObject, 32, 36, 0}, {lineObject, 28, 31, 1}, {lineObject, 20, 32, 0},
        {pointObject, 32, 32, 0},
    };
    for (const Case& c : cases) {
        TQ3PickObject pick = NewPick(c.x, c.y);
        ASSERT_EQ(Q3View_StartPicking(view, pick), kQ3Success);
        Q3Object_Submit(c.geometry, view);
        Q3View_EndPicking(view);
        TQ3Uns32 count = 99;
        Q3Pick_GetNumHits(pick, &count);
        EXPECT_EQ(count, c.hits) << c.x << "," << c.y;
        Q3Object_Dispose(pick);
    }
    // The point (3, 3, 0) projects to pixel (32 + 3 / (10 tan 30) * 32, ...).
    float px = 32 + 3 / (10 * std::tan(kQ3Pi / 6)) * 32 - 0.5f, py = 32 - 3 / (10 * std::tan(kQ3Pi / 6)) * 32 - 0.5f;
    // The half pixel taken off px and py cancels the one the pick adds, so this pick passes
    // exactly one pixel beside the point, within the tolerance of 2.
    TQ3PickObject pick = NewPick(px + 1, py);
    ASSERT_EQ(Q3View_StartPicking(view, pick), kQ3Success);
    Q3Object_Submit(pointObject, view);
    Q3View_EndPicking(view);
    TQ3Uns32 count = 0;
    Q3Pick_GetNumHits(pick, &count);
    EXPECT_EQ(count, 1u);
    Q3Object_Dispose(pick);
    Q3Object_Dispose(lineObject);
    Q3Object_Dispose(pointObject);
}

// The view is completed step by step to fix the order of the checks: a missing camera is reported
// before a missing draw context.
TEST_F(PickTest, NeedsCameraAndDrawContext) {
    TQ3PickObject pick = NewPick(1, 1);
    TQ3ViewObject bare = Q3View_New();
    EXPECT_EQ(Q3View_StartPicking(bare, pick), kQ3Failure);
    EXPECT_EQ(LastError(), kQ3ErrorNoCamera);
    TQ3CameraObject camera = scene::NewCamera();
    Q3View_SetCamera(bare, camera);
    EXPECT_EQ(Q3View_StartPicking(bare, pick), kQ3Failure);
    EXPECT_EQ(LastError(), kQ3ErrorNoDrawContext);
    EXPECT_EQ(Q3View_StartPicking(view, 0), kQ3Failure);
    // A live object of the wrong type is refused as well, which is why the camera is kept until
    // the end of the test.
    EXPECT_EQ(Q3View_StartPicking(view, camera), kQ3Failure);
    EXPECT_EQ(LastError(), kQ3ErrorInvalidObjectType);
    Q3Object_Dispose(camera);
    Q3Object_Dispose(bare);
    Q3Object_Dispose(pick);
}

}  // namespace

namespace {

using PickEmptyVolumeTest = EngineTest;

// Making such a camera succeeds; the refusal comes only when picking starts, as a matrix that
// cannot be inverted.
TEST_F(PickEmptyVolumeTest, ACameraThatSeesNothingCannotPick) {
    TQ3ViewObject view = Q3View_New();
    TQ3CameraObject camera = scene::NewCamera(10.0f, 5.0f, 3.0f);
    ASSERT_NE(camera, 0u);
    Q3View_SetCamera(view, camera);
    scene::Pixmap pixmap(8, 8);
    Q3View_SetDrawContext(view, pixmap.context);
    TQ3WindowPointPickData data{};
    data.data.sort = kQ3PickSortNearToFar;
    data.point = {4, 4};
    TQ3PickObject pick = Q3WindowPointPick_New(&data);
    EXPECT_EQ(Q3View_StartPicking(view, pick), kQ3Failure);
    EXPECT_EQ(Q3Error_Get(nullptr), kQ3ErrorNonInvertibleMatrix);
    for (TQ3Object o : {pick, camera, view}) Q3Object_Dispose(o);
}

}  // namespace

namespace {

// Hits within the camera's range only, for any range it takes: the ray and
// the volume's corners come from its parameters in double precision.
class PickRangeTest : public EngineTest {
protected:
    // Makes the view and pixmap on the first call and replaces only the camera on later ones, so a
    // test may call it once per range. It must stay void because the ASSERT macros return from it.
    void Look(float hither, float yon) {
        if (view == 0) {
            view = Q3View_New();
            pixmap = std::make_unique<scene::Pixmap>(64, 64);
            ASSERT_EQ(Q3View_SetDrawContext(view, pixmap->context), kQ3Success);
        }
        TQ3ViewAngleAspectCameraData data{};
        // The camera stands at the origin and looks along -z with y up, so a quad at z = -100 lies
        // at depth 100.
        data.cameraData.placement = {{0, 0, 0}, {0, 0, -1}, {0, 1, 0}};
        data.cameraData.range = {hither, yon};
        data.cameraData.viewPort = {{-1, 1}, 2, 2};
        data.fov = kQ3Pi / 3;
        data.aspectRatioXToY = 1.0f;
        TQ3CameraObject camera = Q3ViewAngleAspectCamera_New(&data);
        ASSERT_NE(camera, 0u);
        Q3View_SetCamera(view, camera);
        Q3Object_Dispose(camera);
    }
    // The pick identity hit at the middle pixel, or 0.
    TQ3PickID HitAtMiddle(const std::vector<float>& depths) {
        TQ3WindowPointPickData data{};
        // Only the nearest hit is asked for, and only its identity.
        data.data = TQ3PickData{kQ3PickSortNearToFar, kQ3PickDetailMaskPickID, 1};
        data.point = {32, 32};
        TQ3PickObject pick = Q3WindowPointPick_New(&data);
        // Owning pointers keep each quad at a fixed address while the vector grows, and all of
        // them last until the pick has ended.
        std::vector<std::unique_ptr<scene::Quad>> quads;
        TQ3PickID found = 0;
        // A pick that cannot start returns 0, just like one that hits nothing.
        if (Q3View_StartPicking(view, pick) == kQ3Success) {
            TQ3PickID id = 0;
            for (float z : depths) {
                // The ray runs half a pixel off the axis, about 2.7 units at depth 300, so the
                // quads must be wide enough to meet it there.
                quads.push_back(std::make_unique<scene::Quad>(z, 4.0f));
                TQ3TriMeshData record = quads.back()->Record();
                // Counting starts at 1, which leaves 0 free to mean no hit; identity n is the nth
                // depth.
                Q3PickIDStyle_Submit(++id, view);
                Q3TriMesh_Submit(&record, view);
            }
            Q3View_EndPicking(view);
            TQ3Uns32 count = 0;
            if (Q3Pick_GetNumHits(pick, &count) == kQ3Success && count > 0)
                Q3Pick_GetPickDetailData(pick, 0, kQ3PickDetailMaskPickID, &found);
        }
        Q3Object_Dispose(pick);
        return found;
    }
    void TearDown() override {
        pixmap.reset();
        // The view is still 0 if the test never called Look.
        if (view) Q3Object_Dispose(view);
        EngineTest::TearDown();
    }
    TQ3ViewObject view = 0;
    std::unique_ptr<scene::Pixmap> pixmap;
};

TEST_F(PickRangeTest, WhatLiesWithinTheRangeIsHitForAnyYon) {
    struct Case {
        float hither, yon;
        std::vector<float> depths;  // z of each quad; the camera stands at the origin looking along -z
        TQ3PickID expected;
    };
    // At 1e9 neighbouring floats are 64 apart, so in single precision yon - 5 is yon again and
    // hither would be lost from the sum. The rows with a huge yon catch that, and the others check
    // that both ends of the range still cut.
    const Case cases[] = {
        {5, 1000, {-100}, 1},
        {5, 3e7f, {-100}, 1},
        {5, 1e8f, {-100}, 1},
        {5, 1e9f, {-100}, 1},
        {5, 1e30f, {-100}, 1},
        {5, 50, {-100}, 0},          // beyond yon
        {5, 50, {-100, -40}, 2},     // the one before yon
        {5, 1000, {-3}, 0},          // nearer than hither
        {200, 1e9f, {-100, -300}, 2},
    };
    for (const Case& c : cases) {
        Look(c.hither, c.yon);
        EXPECT_EQ(HitAtMiddle(c.depths), c.expected) << "hither " << c.hither << ", yon " << c.yon;
    }
}

TEST_F(PickRangeTest, TheVolumesCornersHoldForAFarYon) {
    Look(5, 1e9f);
    double corners[8][3];
    ASSERT_EQ(Q3View_GetFrustumCorners(view, nullptr, corners), kQ3Success);
    // A 60-degree square view: at depth d the volume reaches d tan 30 to each side.
    const double t = std::tan(kQ3Pi / 6);
    // Corners run top left, top right, bottom right, bottom left, first at hither and then at yon.
    const double expected[8][3] = {{-5 * t, 5 * t, -5},     {5 * t, 5 * t, -5},     {5 * t, -5 * t, -5},
                                   {-5 * t, -5 * t, -5},    {-1e9 * t, 1e9 * t, -1e9}, {1e9 * t, 1e9 * t, -1e9},
                                   {1e9 * t, -1e9 * t, -1e9}, {-1e9 * t, -1e9 * t, -1e9}};
    // The bound grows with the value: at 1e9 it allows an error of about 1000, at 5 only about
    // 5e-6.
    for (int i = 0; i < 8; ++i)
        for (int k = 0; k < 3; ++k)
            EXPECT_NEAR(corners[i][k], expected[i][k], std::fabs(expected[i][k]) * 1e-6 + 1e-9) << i << " " << k;
    // The middle pixel's own square, at the hither plane.
    const TQ3Area pixel{{32, 32}, {33, 33}};
    // The pixel's top left corner is the middle of the window, so its x is 0. Its right edge is
    // 1/32 of the half width, 5 tan 30 / 32 or about 0.09, and y is negative because rows count
    // downwards.
    ASSERT_EQ(Q3View_GetFrustumCorners(view, &pixel, corners), kQ3Success);
    EXPECT_NEAR(corners[0][0], 0, 1e-9);
    EXPECT_NEAR(corners[2][0], 5 * t / 32, 1e-7);  // the angle is a float
    EXPECT_NEAR(corners[2][1], -5 * t / 32, 1e-7);
    // A camera that sees nothing has no volume.
    Look(5, 4);
    EXPECT_EQ(Q3View_GetFrustumCorners(view, nullptr, corners), kQ3Failure);
}

}  // namespace
