/*
 * Checks the bounding passes of a view and the transform state they share. A pass is opened for a
 * box or a sphere, takes transforms and geometry, and gives its result when the matching end call
 * closes it. Each transform applies to the geometry submitted after it, push and pop bracket it,
 * and a new pass starts without the transforms of the last one. Points that are not finite do not
 * enter the result. Outside a pass, submits and end calls report failure.
 */
#include <cmath>

#include "EngineFixture.h"
#include "SceneHelpers.h"

namespace {

using BoundsPassTest = EngineTest;

// Compares to within 0.001, which leaves room for rounding in the transforms. A failure is
// reported at these lines, not at the caller's.
void ExpectPoint(const TQ3Point3D& p, float x, float y, float z) {
    EXPECT_NEAR(p.x, x, 1e-3f);
    EXPECT_NEAR(p.y, y, 1e-3f);
    EXPECT_NEAR(p.z, z, 1e-3f);
}

// The origin is a corner and the three axes are full edges, so starting at minus half an edge
// centres the box on zero. For edge 100 it runs from -50 to 50. The caller disposes the result.
TQ3GeometryObject NewCubeBox(float edge) {
    TQ3BoxData box{};
    box.origin = {-edge / 2, -edge / 2, -edge / 2};
    box.orientation = {0, edge, 0};
    box.majorAxis = {0, 0, edge};
    box.minorAxis = {edge, 0, 0};
    return Q3Box_New(&box);
}

// The last transform submitted acts first: scale, then translate.
TEST_F(BoundsPassTest, BoxFoldsTransformedPoints) {
    TQ3ViewObject view = Q3View_New();
    scene::Cube cube(100);
    TQ3TriMeshData record = cube.Record();
    TQ3GeometryObject mesh = Q3TriMesh_New(&record);
    TQ3GeometryObject box = NewCubeBox(100);
    ASSERT_NE(mesh, 0u);
    ASSERT_NE(box, 0u);
    // The mesh and the box describe the same cube, so both must give the same bounds. The second
    // turn reuses the view and would be off if transforms carried over from the first pass.
    for (TQ3GeometryObject geometry : {mesh, box}) {
        ASSERT_EQ(Q3View_StartBoundingBox(view, kQ3ComputeBoundsExact), kQ3Success);
        TQ3Vector3D move{10, 0, 0}, grow{2, 2, 2};
        EXPECT_EQ(Q3TranslateTransform_Submit(&move, view), kQ3Success);
        EXPECT_EQ(Q3ScaleTransform_Submit(&grow, view), kQ3Success);
        EXPECT_EQ(Q3Object_Submit(geometry, view), kQ3Success);
        TQ3BoundingBox result;
        EXPECT_EQ(Q3View_EndBoundingBox(view, &result), kQ3ViewStatusDone);
        EXPECT_FALSE(result.isEmpty);
        // The half edge of 50 grows to 100 and is then moved by 10, giving -90 to 110 in x. In the
        // other order it would be -80 to 120.
        ExpectPoint(result.min, -90, -100, -100);
        ExpectPoint(result.max, 110, 100, 100);
    }
    Q3Object_Dispose(mesh);
    Q3Object_Dispose(box);
    Q3Object_Dispose(view);
}

TEST_F(BoundsPassTest, PushPopRestoresTheFrame) {
    TQ3ViewObject view = Q3View_New();
    scene::Quad quad(0.0f);
    TQ3TriMeshData record = quad.Record();
    ASSERT_EQ(Q3View_StartBoundingBox(view, kQ3ComputeBoundsExact), kQ3Success);
    EXPECT_EQ(Q3Push_Submit(view), kQ3Success);
    // If the pop did not undo this move, the quad would lie at x = 99 to 101 and not at -1 to 1.
    TQ3Vector3D far{100, 0, 0};
    Q3TranslateTransform_Submit(&far, view);
    EXPECT_EQ(Q3Pop_Submit(view), kQ3Success);
    EXPECT_EQ(Q3TriMesh_Submit(&record, view), kQ3Success);
    // One push was made and already popped, so this pop has nothing to restore. The error does not
    // spoil the pass, which still ends as done with the right box.
    EXPECT_EQ(Q3Pop_Submit(view), kQ3Failure);
    EXPECT_EQ(LastError(), kQ3ErrorStackUnderflow);
    TQ3BoundingBox result;
    EXPECT_EQ(Q3View_EndBoundingBox(view, &result), kQ3ViewStatusDone);
    ExpectPoint(result.min, -1, -1, 0);
    ExpectPoint(result.max, 1, 1, 0);
    Q3Object_Dispose(view);
}

TEST_F(BoundsPassTest, NothingSubmittedGivesEmptyBounds) {
    TQ3ViewObject view = Q3View_New();
    TQ3BoundingBox box;
    ASSERT_EQ(Q3View_StartBoundingBox(view, kQ3ComputeBoundsApproximate), kQ3Success);
    EXPECT_EQ(Q3View_EndBoundingBox(view, &box), kQ3ViewStatusDone);
    // An empty result is marked by this flag; the pass itself still counts as done.
    EXPECT_TRUE(box.isEmpty);
    TQ3BoundingSphere sphere;
    ASSERT_EQ(Q3View_StartBoundingSphere(view, kQ3ComputeBoundsExact), kQ3Success);
    EXPECT_EQ(Q3View_EndBoundingSphere(view, &sphere), kQ3ViewStatusDone);
    EXPECT_TRUE(sphere.isEmpty);
    Q3Object_Dispose(view);
}

TEST_F(BoundsPassTest, SphereEnclosesTheCube) {
    TQ3ViewObject view = Q3View_New();
    scene::Cube cube(2);
    TQ3TriMeshData record = cube.Record();
    for (TQ3ComputeBounds compute : {kQ3ComputeBoundsExact, kQ3ComputeBoundsApproximate}) {
        ASSERT_EQ(Q3View_StartBoundingSphere(view, compute), kQ3Success);
        TQ3Vector3D move{0, 5, 0};
        Q3TranslateTransform_Submit(&move, view);
        Q3TriMesh_Submit(&record, view);
        TQ3BoundingSphere sphere;
        EXPECT_EQ(Q3View_EndBoundingSphere(view, &sphere), kQ3ViewStatusDone);
        ExpectPoint(sphere.origin, 0, 5, 0);
        // The corners of a cube of edge 2 are 1 away from its centre along each axis, so the
        // radius is the square root of 3, about 1.732. The approximate mode must meet the same
        // value.
        EXPECT_NEAR(sphere.radius, std::sqrt(3.0f), 1e-3f);
        for (const TQ3Point3D& p : cube.points) {
            TQ3Point3D moved{p.x, p.y + 5, p.z};
            // No tolerance here: a radius rounded to just below the farthest corner would fail,
            // although the check above would accept it.
            EXPECT_LE(Q3Point3D_Distance(&moved, &sphere.origin), sphere.radius);
        }
    }
    Q3Object_Dispose(view);
}

TEST_F(BoundsPassTest, SubmittingOutsideAPassFails) {
    TQ3ViewObject view = Q3View_New();
    scene::Quad quad(0.0f);
    TQ3TriMeshData record = quad.Record();
    TQ3Vector3D v{1, 1, 1};
    TQ3Matrix4x4 m;
    EXPECT_EQ(Q3TriMesh_Submit(&record, view), kQ3Failure);
    EXPECT_EQ(LastError(), kQ3ErrorViewNotStarted);
    EXPECT_EQ(Q3ScaleTransform_Submit(&v, view), kQ3Failure);
    EXPECT_EQ(Q3Push_Submit(view), kQ3Failure);
    EXPECT_EQ(Q3View_GetLocalToWorldMatrixState(view, &m), kQ3Failure);
    EXPECT_EQ(Q3BackfacingStyle_Submit(kQ3BackfacingStyleRemove, view), kQ3Failure);
    TQ3BoundingBox box;
    // End calls return a view status and not the success or failure of the submits, so the error
    // has its own value here.
    EXPECT_EQ(Q3View_EndBoundingBox(view, &box), kQ3ViewStatusError);
    EXPECT_EQ(Q3View_EndPicking(view), kQ3ViewStatusError);
    // A garbage view handle is refused without harm.
    EXPECT_EQ(Q3TriMesh_Submit(&record, 0x12345u), kQ3Failure);
    EXPECT_EQ(LastError(), kQ3ErrorInvalidObject);
    Q3Object_Dispose(view);
}

TEST_F(BoundsPassTest, LocalToWorldFollowsSubmissionOrder) {
    TQ3ViewObject view = Q3View_New();
    ASSERT_EQ(Q3View_StartBoundingBox(view, kQ3ComputeBoundsExact), kQ3Success);
    TQ3Vector3D move{1, 0, 0}, grow{3, 3, 3};
    TQ3TransformObject moveObject = Q3TranslateTransform_New(&move);
    // The move comes from an object and the scale from an immediate submit; both go into the same
    // matrix.
    EXPECT_EQ(Q3Object_Submit(moveObject, view), kQ3Success);
    Q3ScaleTransform_Submit(&grow, view);
    TQ3Matrix4x4 m;
    ASSERT_EQ(Q3View_GetLocalToWorldMatrixState(view, &m), kQ3Success);
    TQ3Point3D p{1, 0, 0}, r;
    Q3Point3D_Transform(&p, &m, &r);
    // 1 * 3 + 1 = 4; the other order would give (1 + 1) * 3 = 6.
    EXPECT_FLOAT_EQ(r.x, 4.0f);  // scaled to 3, then moved by 1
    // Reset puts the identity in place of both transforms, so the point stays at x = 1 below.
    EXPECT_EQ(Q3ResetTransform_Submit(view), kQ3Success);
    Q3View_GetLocalToWorldMatrixState(view, &m);
    Q3Point3D_Transform(&p, &m, &r);
    EXPECT_FLOAT_EQ(r.x, 1.0f);
    TQ3BoundingBox box;
    Q3View_EndBoundingBox(view, &box);
    Q3Object_Dispose(moveObject);
    Q3Object_Dispose(view);
}

// Points that are not numbers are left out of the volume; the points of a
// polygon that crosses itself and of one too thin to fill are all taken in.
TEST_F(BoundsPassTest, EveryFinitePointCounts) {
    TQ3ViewObject view = Q3View_New();
    // The second point is dropped as a whole, not just its bad coordinate; taking its y of 5 would
    // lift the maximum of 3 checked below.
    TQ3Point3D line[] = {{-1, 0, 0}, {NAN, 5, 5}, {2, 3, 0}, {INFINITY, 0, 0}};
    // The edge from (0, 0) to (2, 2) crosses the one from (2, 0) to (0, 2) in the middle.
    TQ3Vertex3D tie[] = {{{0, 0, -4}, 0}, {{2, 2, -4}, 0}, {{2, 0, -4}, 0}, {{0, 2, -4}, 0}};
    // The three points lie on one straight line, so the polygon has no area.
    TQ3Vertex3D flat[] = {{{0, 0, 6}, 0}, {{1, 1, 6}, 0}, {{2, 2, 6}, 0}};
    TQ3PolyLineData polyLine{4, nullptr, nullptr, 0};
    TQ3Vertex3D lineVertices[4];
    for (int i = 0; i < 4; ++i) lineVertices[i] = {line[i], 0};
    polyLine.vertices = lineVertices;
    TQ3PolygonData bowTie{4, tie, 0}, thin{3, flat, 0};
    TQ3GeometryObject lineObject = Q3PolyLine_New(&polyLine);
    TQ3GeometryObject tieObject = Q3Polygon_New(&bowTie), thinObject = Q3Polygon_New(&thin);
    ASSERT_NE(lineObject, 0u);
    ASSERT_NE(tieObject, 0u);
    ASSERT_NE(thinObject, 0u);
    for (TQ3ComputeBounds compute : {kQ3ComputeBoundsExact, kQ3ComputeBoundsApproximate}) {
        ASSERT_EQ(Q3View_StartBoundingBox(view, compute), kQ3Success);
        for (TQ3GeometryObject g : {lineObject, tieObject, thinObject}) EXPECT_EQ(Q3Object_Submit(g, view), kQ3Success);
        TQ3BoundingBox box;
        EXPECT_EQ(Q3View_EndBoundingBox(view, &box), kQ3ViewStatusDone);
        ASSERT_FALSE(box.isEmpty);
        // The line gives the -1 in x and the 3 in y, while the z range of -4 to 6 comes from the
        // two polygons alone, so leaving out either of them would show.
        ExpectPoint(box.min, -1, 0, -4);
        ExpectPoint(box.max, 2, 3, 6);
        ASSERT_EQ(Q3View_StartBoundingSphere(view, compute), kQ3Success);
        EXPECT_EQ(Q3Object_Submit(lineObject, view), kQ3Success);
        TQ3BoundingSphere sphere;
        EXPECT_EQ(Q3View_EndBoundingSphere(view, &sphere), kQ3ViewStatusDone);
        // A single infinite or NaN point taken into the sphere would make its centre or radius not
        // finite too.
        EXPECT_TRUE(std::isfinite(sphere.radius));
        EXPECT_TRUE(std::isfinite(sphere.origin.x));
    }
    for (TQ3GeometryObject g : {lineObject, tieObject, thinObject}) Q3Object_Dispose(g);
    Q3Object_Dispose(view);
}

}  // namespace
