// NURB curves and patches: evaluated with their weights, drawn as lines and
// triangles, and refused when their orders, knots or points are unsound.
#include <cmath>
#include <string>
#include <vector>

#include "EngineFixture.h"
#include "geometry/Geometry.h"
#include "math/MathUtil.h"

namespace {

using NurbsTest = EngineTest;

// The kind given to Get lets every leaf class through one call. The view is handed out by
// reference and belongs to the geometry, so the tests read it before disposing the object.
const q3::MeshView& MeshOf(TQ3GeometryObject g) { return q3::Get<q3::Geometry>(g, kQ3ShapeTypeGeometry)->Mesh(); }

// A rational quadratic with the middle weight cos(45 degrees) is exactly a
// quarter of the unit circle; the control points are given weighted.
TEST_F(NurbsTest, WeightedCurveIsAQuarterCircle) {
    // Stored weighted, the middle point (w, w, 0, w) stands for (1, 1, 0) with weight w = 0.7071.
    // At the middle of the curve x = (0.25 + 0.5w) / (0.5 + 0.5w) = 0.6036 / 0.8536 = 0.7071,
    // which is on the circle; leaving out the division would give 0.6036.
    const float w = std::sqrt(0.5f);
    TQ3RationalPoint4D points[3] = {{1, 0, 0, 1}, {w, w, 0, w}, {0, 1, 0, 1}};
    // Order 3 plus 3 points makes 6 knots. Repeating each end knot three times makes the curve
    // begin at the first point and end at the last, as the two checks after the loops expect.
    float knots[6] = {0, 0, 0, 1, 1, 1};
    TQ3NURBCurveData data{3, 3, points, knots, 0};
    TQ3GeometryObject curve = Q3NURBCurve_New(&data);
    ASSERT_NE(curve, 0u);
    EXPECT_EQ(Q3Object_GetLeafType(curve), kQ3GeometryTypeNURBCurve);
    const q3::MeshView& m = MeshOf(curve);
    // The radius checks below would also pass with a few long segments, whose ends still lie on
    // the circle, so the fineness of the line is checked by itself.
    ASSERT_GT(m.numLines, 8u);
    EXPECT_EQ(m.numTriangles, 0u);
    for (TQ3Uns32 i = 0; i < m.numPoints; ++i) {
        EXPECT_NEAR(q3::Length(q3::AsVector(m.points[i])), 1.0f, 1e-5f) << i;
        EXPECT_GE(m.points[i].x, -1e-6f);
        EXPECT_GE(m.points[i].y, -1e-6f);
    }
    // lines is a flat array of index pairs, so it holds two entries for each line.
    for (TQ3Uns32 i = 0; i < 2 * m.numLines; ++i) ASSERT_LT(m.lines[i], m.numPoints);
    EXPECT_NEAR(m.points[0].x, 1.0f, 1e-6f);
    EXPECT_NEAR(m.points[m.numPoints - 1].y, 1.0f, 1e-6f);
    Q3Object_Dispose(curve);
}

// A bilinear patch over four corners is the flat square they span.
TEST_F(NurbsTest, BilinearPatchIsItsSquare) {
    TQ3RationalPoint4D points[4] = {{-1, -1, 0, 1}, {1, -1, 0, 1}, {-1, 1, 0, 1}, {1, 1, 0, 1}};
    // Order 2 plus 2 points makes 4 knots; the same array serves both directions.
    float knots[4] = {0, 0, 1, 1};
    TQ3NURBPatchData data{2, 2, 2, 2, points, knots, knots, 0, nullptr, 0};
    TQ3GeometryObject patch = Q3NURBPatch_New(&data);
    ASSERT_NE(patch, 0u);
    const q3::MeshView& m = MeshOf(patch);
    ASSERT_GT(m.numTriangles, 0u);
    ASSERT_NE(m.normals, nullptr);
    float area = 0;
    for (TQ3Uns32 t = 0; t < m.numTriangles; ++t) {
        const TQ3Uns32* i = m.triangles[t].pointIndices;
        for (int k = 0; k < 3; ++k) ASSERT_LT(i[k], m.numPoints);
        // The cross product of two edges points to the side from which the corners run
        // counter-clockwise, and is twice the triangle's area long. Halved and summed, the lengths
        // must come to 2 x 2 = 4.
        TQ3Vector3D n = q3::Cross(q3::Sub(m.points[i[1]], m.points[i[0]]), q3::Sub(m.points[i[2]], m.points[i[0]]));
        EXPECT_GT(n.z, 0.0f);  // u then v turns counter-clockwise about +z
        area += q3::Length(n) / 2;
    }
    EXPECT_NEAR(area, 4.0f, 1e-3f);
    for (TQ3Uns32 i = 0; i < m.numPoints; ++i) {
        EXPECT_NEAR(m.points[i].z, 0.0f, 1e-6f);
        EXPECT_NEAR(m.normals[i].z, 1.0f, 1e-4f);
    }
    Q3Object_Dispose(patch);
}

TEST_F(NurbsTest, UnsoundRecordsAreRefused) {
    TQ3RationalPoint4D points[3] = {{0, 0, 0, 1}, {1, 0, 0, 1}, {1, 1, 0, 1}};
    struct Case {
        const char* what;
        TQ3Uns32 order, count;
        std::vector<float> knots;
        float pointX;
    };
    // The record has no field for the knot count, so each row supplies order + count knots. For
    // the empty domain the curve runs from knots[order - 1] to knots[count], here knots[1] = 1 to
    // knots[3] = 1.
    const Case cases[] = {
        {"order one", 1, 3, {0, 1, 2, 3}, 0},
        {"fewer points than the order", 3, 2, {0, 0, 0, 1, 1}, 0},
        {"knots going back", 2, 3, {0, 1, 0.5f, 2, 3}, 0},
        {"an empty domain", 2, 3, {0, 1, 1, 1, 2}, 0},
        {"a knot not a number", 2, 3, {0, 1, NAN, 2, 3}, 0},
        {"a point not a number", 2, 3, {0, 1, 2, 3, 4}, NAN},
        {"an order past reason", 100, 3, std::vector<float>(103, 0), 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<float> knots = c.knots;
        // Every row writes this shared coordinate, so the NAN of one row is gone before the next.
        points[1].x = c.pointX;
        TQ3NURBCurveData data{c.order, c.count, points, knots.data(), 0};
        EXPECT_EQ(Q3NURBCurve_New(&data), 0u);
        EXPECT_NE(LastError(), kQ3ErrorNone);
    }
    // Made finite and plain again, so that the records below are refused for their own fault
    // alone.
    points[1].x = 1;
    float knots[5] = {0, 1, 2, 3, 4};
    TQ3NURBCurveData missing{2, 3, points, nullptr, 0};
    EXPECT_EQ(Q3NURBCurve_New(&missing), 0u);
    EXPECT_EQ(LastError(), kQ3ErrorNULLParameter);
    // 0x10000 x 0x10000 is 2^32, which wraps to 0 in 32 bits. The arrays really hold 3 points and
    // 5 knots, so the refusal has to come before they are walked to the claimed size.
    TQ3NURBPatchData huge{2, 2, 0x10000u, 0x10000u, points, knots, knots, 0, nullptr, 0};
    EXPECT_EQ(Q3NURBPatch_New(&huge), 0u);
    EXPECT_NE(LastError(), kQ3ErrorNone);
    EXPECT_EQ(Q3NURBCurve_New(nullptr), 0u);
    LastError();
}

}  // namespace
