/*
 * Checks the engine camera by sending world points through its world-to-frustum matrix. In that
 * space the visible volume runs from -1 to 1 in x and y, and from 0 at hither to -1 at yon in z.
 * The tests cover the mapping, its two matrix factors, and which settings are refused or kept.
 * Each test disposes its own camera, because the fixture counts the objects left at the end.
 */
#include <cmath>

#include "EngineFixture.h"
#include "SceneHelpers.h"

namespace {

using CameraTest = EngineTest;

// Fetches the matrix anew on each call, so a setting changed between two calls shows in the second
// result.
TQ3Point3D ToFrustum(TQ3CameraObject camera, TQ3Point3D p) {
    TQ3Matrix4x4 m;
    EXPECT_EQ(Q3Camera_GetWorldToFrustum(camera, &m), kQ3Success);
    TQ3Point3D r;
    Q3Point3D_Transform(&p, &m, &r);
    return r;
}

// The camera stands at z = 10, so hither 1 lies at world z = 9 and yon 100 at z = -90. The last
// case, at z = -10, is 20 away, which puts y = -20 * tan(30 deg), about -11.55, on the lower edge.
TEST_F(CameraTest, ViewAxisMapsHitherToZeroAndYonToMinusOne) {
    TQ3CameraObject camera = scene::NewCamera(10.0f, 1.0f, 100.0f);
    ASSERT_NE(camera, 0u);
    struct Case {
        TQ3Point3D world;
        TQ3Point3D frustum;
    } cases[] = {
        {{0, 0, 9}, {0, 0, 0}},       // on the axis at hither
        {{0, 0, -90}, {0, 0, -1}},    // on the axis at yon
        // At distance d the 60-degree view spans d * tan(30 deg) each way.
        {{5 * std::tan(kQ3Pi / 6), 0, 5}, {1, 0, NAN}},
        {{0, -20 * std::tan(kQ3Pi / 6), -10}, {0, -1, NAN}},
    };
    for (const Case& c : cases) {
        TQ3Point3D r = ToFrustum(camera, c.world);
        EXPECT_NEAR(r.x, c.frustum.x, 1e-4f);
        EXPECT_NEAR(r.y, c.frustum.y, 1e-4f);
        // A NaN depth in the table means that the point need only lie strictly between the two
        // planes.
        if (!std::isnan(c.frustum.z)) {
            EXPECT_NEAR(r.z, c.frustum.z, 1e-4f);
        } else {
            EXPECT_TRUE(r.z < 0 && r.z > -1);
        }
    }
    Q3Object_Dispose(camera);
}

TEST_F(CameraTest, FieldOfViewSpansTheSmallerSide) {
    TQ3CameraObject camera = scene::NewCamera(10.0f);
    // About 2.89. At aspect 2 the half height is 2.89 and the half width 5.77; at aspect 0.5 the
    // two change places.
    const float edge = 5 * std::tan(kQ3Pi / 6);  // half the span at distance 5
    ASSERT_EQ(Q3ViewAngleAspectCamera_SetAspectRatio(camera, 2.0f), kQ3Success);
    TQ3Point3D r = ToFrustum(camera, {0, edge, 5});
    EXPECT_NEAR(r.y, 1.0f, 1e-4f);  // wide: the fov is vertical
    r = ToFrustum(camera, {2 * edge, 0, 5});
    EXPECT_NEAR(r.x, 1.0f, 1e-4f);
    ASSERT_EQ(Q3ViewAngleAspectCamera_SetAspectRatio(camera, 0.5f), kQ3Success);
    r = ToFrustum(camera, {edge, 0, 5});
    EXPECT_NEAR(r.x, 1.0f, 1e-4f);  // tall: the fov is horizontal
    r = ToFrustum(camera, {0, 2 * edge, 5});
    EXPECT_NEAR(r.y, 1.0f, 1e-4f);
    Q3Object_Dispose(camera);
}

TEST_F(CameraTest, WorldToFrustumIsWorldToViewTimesViewToFrustum) {
    TQ3CameraObject camera = scene::NewCamera(10.0f);
    // An oblique placement, so that the view matrix holds a real rotation as well as a
    // translation.
    TQ3CameraPlacement placement{{3, 4, 5}, {-1, 0, 2}, {0, 1, 0}};
    ASSERT_EQ(Q3Camera_SetPlacement(camera, &placement), kQ3Success);
    TQ3Matrix4x4 a, b, ab, whole;
    Q3Camera_GetWorldToView(camera, &a);
    Q3Camera_GetViewToFrustum(camera, &b);
    // Points are row vectors here, so the matrix applied first stands on the left.
    Q3Matrix4x4_Multiply(&a, &b, &ab);
    Q3Camera_GetWorldToFrustum(camera, &whole);
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j) EXPECT_NEAR(ab.value[i][j], whole.value[i][j], 1e-5f);
    // The camera sits at the view origin looking down -z.
    TQ3Point3D eye;
    Q3Point3D_Transform(&placement.cameraLocation, &a, &eye);
    EXPECT_NEAR(eye.x, 0, 1e-5f);
    EXPECT_NEAR(eye.z, 0, 1e-5f);
    TQ3Point3D poi;
    Q3Point3D_Transform(&placement.pointOfInterest, &a, &poi);
    EXPECT_LT(poi.z, 0);
    EXPECT_NEAR(poi.x, 0, 1e-4f);
    EXPECT_NEAR(poi.y, 0, 1e-4f);
    Q3Object_Dispose(camera);
}

TEST_F(CameraTest, BadSettingsAreRefused) {
    TQ3CameraObject camera = scene::NewCamera();
    TQ3CameraRange zeroHither{0, 10};
    EXPECT_EQ(Q3Camera_SetRange(camera, &zeroHither), kQ3Failure);
    EXPECT_EQ(LastError(), kQ3ErrorInvalidParameter);
    // The camera stands on its point of interest, which leaves no viewing direction.
    TQ3CameraPlacement degenerate{{0, 0, 0}, {0, 0, 0}, {0, 1, 0}};
    EXPECT_EQ(Q3Camera_SetPlacement(camera, &degenerate), kQ3Failure);
    // Looking straight along the up vector leaves the camera's sideways axis undefined.
    TQ3CameraPlacement alongUp{{0, 0, 0}, {0, 5, 0}, {0, 1, 0}};
    EXPECT_EQ(Q3Camera_SetPlacement(camera, &alongUp), kQ3Failure);
    EXPECT_EQ(Q3ViewAngleAspectCamera_SetFOV(camera, 0.0f), kQ3Failure);
    EXPECT_EQ(Q3Camera_SetRange(camera, nullptr), kQ3Failure);
    EXPECT_EQ(LastError(), kQ3ErrorNULLParameter);
    TQ3CameraRange range;
    ASSERT_EQ(Q3Camera_GetRange(camera, &range), kQ3Success);
    // Still the hither NewCamera set: the refused ranges changed nothing.
    EXPECT_FLOAT_EQ(range.hither, 1.0f);
    TQ3Matrix4x4 m;
    EXPECT_EQ(Q3Camera_GetWorldToFrustum(0, &m), kQ3Failure);
    Q3Object_Dispose(camera);
}

// Settings a control can reach (yon below hither, a zero-height control's
// aspect ratio) are kept; the camera then sees nothing, or draws square.
TEST_F(CameraTest, OddSettingsAreKeptAndStaySound) {
    TQ3CameraObject camera = scene::NewCamera(10.0f, 5.0f, 100.0f);
    TQ3CameraRange inverted{5, 3};
    ASSERT_EQ(Q3Camera_SetRange(camera, &inverted), kQ3Success);
    TQ3CameraRange range;
    Q3Camera_GetRange(camera, &range);
    EXPECT_FLOAT_EQ(range.yon, 3.0f);
    // A depth of 1 is outside the 0 to -1 range, so points before, between and beyond the inverted
    // planes are all invisible.
    for (float z : {9.0f, 6.0f, 0.0f, -50.0f}) EXPECT_FLOAT_EQ(ToFrustum(camera, {0, 0, z}).z, 1.0f) << z;

    TQ3CameraRange sound{1, 100};
    ASSERT_EQ(Q3Camera_SetRange(camera, &sound), kQ3Success);
    // A control with no width and no height gives 0 / 0 as its ratio.
    ASSERT_EQ(Q3ViewAngleAspectCamera_SetAspectRatio(camera, NAN), kQ3Success);
    const float edge = 5 * std::tan(kQ3Pi / 6);
    // The same offset reaches the edge in both x and y, which is what a square view means.
    EXPECT_NEAR(ToFrustum(camera, {edge, edge, 5}).x, 1.0f, 1e-4f);
    EXPECT_NEAR(ToFrustum(camera, {edge, edge, 5}).y, 1.0f, 1e-4f);
    Q3Object_Dispose(camera);
}

}  // namespace
