// General polygons and meshes read from bytes we write: many contours and
// holes arrive whole, each face cut on its own; malformed records refuse.
#include <cmath>
#include <vector>

#include "EngineFixture.h"
#include "ReadHelpers.h"
#include "geometry/Geometry.h"
#include "math/MathUtil.h"

namespace {

// Writes polygon and mesh records as bytes, reads them back through ReadAll and judges the
// triangles that come out. The accepting test collects its cases first, then runs them through one
// loop that compares leaf type, summed triangle area and triangle count, so a lost contour, a
// filled hole or a doubled triangle shows up as a wrong number. HoleCorners gives the polygon and
// the mesh case the same corners, and MeshArea measures what was read. The refusing test expects a
// single null object and an invalid-metafile error from each record.
class FaceReadTest : public EngineTest {};

// Halves the length of each cross product, so areas carry no sign: a flipped triangle still counts
// in full, and an overlap is added twice instead of cancelling out. The object must not be null,
// which the caller asserts first.
double MeshArea(TQ3Object object) {
    const q3::MeshView& m = q3::Get<q3::Geometry>(object, kQ3ShapeTypeGeometry)->Mesh();
    double area = 0;
    for (TQ3Uns32 t = 0; t < m.numTriangles; ++t) {
        const TQ3Uns32* i = m.triangles[t].pointIndices;
        area += q3::Length(q3::Cross(q3::Sub(m.points[i[1]], m.points[i[0]]), q3::Sub(m.points[i[2]], m.points[i[0]]))) / 2;
    }
    return area;
}

// A square of side 10 n with n x n triangular holes of area 18, given
// clockwise; the outline counter-clockwise.
void HoleCorners(int n, std::vector<std::array<float, 2>>& outline, std::vector<std::array<float, 2>>& holes) {
    const float side = 10.0f * n;
    // The outline is replaced but the holes are appended to, so the vector for the holes has to
    // arrive empty to end up with exactly 3 n x n corners.
    outline = {{0, 0}, {side, 0}, {side, side}, {0, side}};
    // Each hole has a 10 x 10 cell to itself: base 6 from (2, 2) to (8, 2), height 6, area 18. It
    // keeps 2 units from the cell's edges, so holes touch neither one another nor the outline.
    for (int j = 0; j < n; ++j)
        for (int i = 0; i < n; ++i)
            for (std::array<float, 2> c : {std::array<float, 2>{5, 8}, {8, 2}, {2, 2}})
                holes.push_back({i * 10 + c[0], j * 10 + c[1]});
}

TEST_F(FaceReadTest, ManyContoursAndHolesArriveWhole) {
    struct Case {
        const char* name;
        std::vector<uint8_t> bytes;
        TQ3ObjectType type;
        double area;
        TQ3Uns32 triangles;
    };
    std::vector<Case> cases;
    {
        // 3000 separate triangles as one general polygon.
        MetafileWriter w(true);
        w.Begin("gpgn").U32(3000);
        for (int c = 0; c < 3000; ++c) {
            // Rows of 100 at a pitch of 2 keep the unit triangles apart; 3000 of them at area 0.5
            // make the expected 1500.
            const float x = float(c % 100) * 2, y = float(c / 100) * 2;
            w.U32(3).Floats({x, y, 0, x + 1, y, 0, x, y + 1, 0});
        }
        cases.push_back({"separate contours", w.End().Bytes(), kQ3GeometryTypeGeneralPolygon, 1500, 3000});
    }
    std::vector<std::array<float, 2>> outline, holes;
    HoleCorners(20, outline, holes);
    {
        MetafileWriter w(false);
        w.Begin("gpgn").U32(1 + 400).U32(4);
        for (const auto& c : outline) w.Floats({c[0], c[1], 0});
        for (size_t k = 0; k < holes.size(); k += 3) {
            w.U32(3);
            for (size_t m = k; m < k + 3; ++m) w.Floats({holes[m][0], holes[m][1], 0});
        }
        // Cutting a polygon with holes gives corners + 2 x holes - 2 triangles, here 1204 + 800 -
        // 2 = 2002.
        cases.push_back({"outline with holes", w.End().Bytes(), kQ3GeometryTypeGeneralPolygon, 40000 - 400 * 18, 2002});
    }
    {
        // One face with the same 400 holes over shared vertices, and 500
        // separate quads after it.
        MetafileWriter w(true);
        w.Begin("mesh").U32(static_cast<uint32_t>(4 + holes.size() + 2000));
        for (const auto& c : outline) w.Floats({c[0], c[1], 0});
        for (const auto& c : holes) w.Floats({c[0], c[1], 0});
        for (int q = 0; q < 500; ++q) {
            const float x = float(q) * 2;
            w.Floats({x, 300, 1, x + 1, 300, 1, x + 1, 301, 1, x, 301, 1});
        }
        w.U32(501).U32(400).U32(4).U32(0).U32(1).U32(2).U32(3);
        // The negative count marks a contour as a hole in the face before it. Vertices 0 to 3 are
        // the outline, so the holes use 4 to 1203.
        for (uint32_t h = 0; h < 400; ++h) w.U32(static_cast<uint32_t>(-3)).U32(4 + 3 * h).U32(5 + 3 * h).U32(6 + 3 * h);
        for (uint32_t q = 0; q < 500; ++q) {
            const uint32_t first = 4 + 1200 + 4 * q;
            w.U32(4).U32(first).U32(first + 1).U32(first + 2).U32(first + 3);
        }
        cases.push_back({"mesh face with holes and separate quads", w.End().Bytes(), kQ3GeometryTypeMesh,
                         40000 - 400 * 18 + 500, 2002 + 1000});
    }
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ReadResult result;
        ReadAll(c.bytes, result);
        ASSERT_EQ(result.objects.size(), 1u);
        ASSERT_NE(result.objects[0], 0u);
        EXPECT_EQ(Q3Object_GetLeafType(result.objects[0]), c.type);
        // For an area of 32800 the tolerance is about 0.03, far below the 18 that one filled hole
        // would add.
        EXPECT_NEAR(MeshArea(result.objects[0]), c.area, 1e-6 * c.area);
        EXPECT_EQ(q3::Get<q3::Geometry>(result.objects[0], kQ3ShapeTypeGeometry)->Mesh().numTriangles, c.triangles);
    }
}

TEST_F(FaceReadTest, MalformedContoursRefuse) {
    // The three vertices make a sound triangle in each record, which leaves the contour data as
    // the only reason to refuse.
    const std::vector<std::vector<uint8_t>> cases = {
        // A hole before any face.
        MetafileWriter(true).Begin("mesh").U32(3).Floats({0, 0, 0, 1, 0, 0, 0, 1, 0}).U32(1).U32(1)
            .U32(static_cast<uint32_t>(-3)).U32(0).U32(1).U32(2).U32(3).U32(0).U32(1).U32(2).End().Bytes(),
        // A hole's index past the vertices.
        MetafileWriter(true).Begin("mesh").U32(3).Floats({0, 0, 0, 1, 0, 0, 0, 1, 0}).U32(1).U32(1)
            .U32(3).U32(0).U32(1).U32(2).U32(static_cast<uint32_t>(-3)).U32(0).U32(1).U32(3).End().Bytes(),
        // A contour of no points, and one whose count runs past the data.
        MetafileWriter(true).Begin("gpgn").U32(2).U32(3).Floats({0, 0, 0, 1, 0, 0, 0, 1, 0}).U32(0).End().Bytes(),
        MetafileWriter(true).Begin("gpgn").U32(2).U32(3).Floats({0, 0, 0, 1, 0, 0, 0, 1, 0}).U32(1000).End().Bytes(),
    };
    for (size_t k = 0; k < cases.size(); ++k) {
        SCOPED_TRACE(k);
        ReadResult result;
        ReadAll(cases[k], result);
        ASSERT_EQ(result.objects.size(), 1u);
        EXPECT_EQ(result.objects[0], 0u);
        EXPECT_EQ(LastError(), kQ3ErrorInvalidMetafile);
    }
}

}  // namespace
