/*
 * Geometries are built through the public Q3 calls, and the tests then inspect the mesh of
 * triangles, lines and markers that the engine cuts each of them into. MeshOf reaches that mesh
 * from a handle, ExpectSound checks what must hold for any shape, and the area helpers compare the
 * filled surface with values worked out by hand. A mesh is read only while its geometry lives, and
 * it is fetched again after an attribute set changes. The last test also runs bounding passes
 * through a view, before and after the mesh has been asked for, to show that cutting does not
 * alter the bounds.
 */
#include <algorithm>
#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "EngineFixture.h"
#include "geometry/Geometry.h"
#include "math/MathUtil.h"

namespace {

using TessellationTest = EngineTest;

// The result of the lookup is dereferenced directly, so the handle must be a live geometry. The
// reference belongs to the geometry and must not be used after the handle is disposed of.
const q3::MeshView& MeshOf(TQ3GeometryObject g) { return q3::Get<q3::Geometry>(g, kQ3ShapeTypeGeometry)->Mesh(); }

// Half the length of the cross product of the two edges leaving the first corner. For (0,0,0),
// (1,0,0), (0,1,0) the product has length 1, so the area is 0.5. The result carries no sign and
// says nothing about which way the triangle faces.
float Area(const q3::MeshView& m, TQ3Uns32 t) {
    const TQ3Uns32* i = m.triangles[t].pointIndices;
    return q3::Length(q3::Cross(q3::Sub(m.points[i[1]], m.points[i[0]]), q3::Sub(m.points[i[2]], m.points[i[0]]))) / 2;
}

// Every index in range, every triangle with area, and (for closed solids
// around centre) every triangle facing away from the centre.
void ExpectSound(const q3::MeshView& m, const TQ3Point3D* centre = nullptr) {
    // The index check comes first because Area reads the points through those indices. A failed
    // ASSERT here leaves only this helper, and the calling test goes on.
    for (TQ3Uns32 t = 0; t < m.numTriangles; ++t) {
        for (TQ3Uns32 i : m.triangles[t].pointIndices) ASSERT_LT(i, m.numPoints);
        // The comparison is strict, so slivers of zero area fail, and so does a triangle with a
        // corner that is not a number.
        EXPECT_GT(Area(m, t), 0.0f);
        // The outward test takes the vector from the centre to the triangle's centroid and
        // requires a positive dot product with the normal. It suits only solids whose whole
        // surface is turned away from that one point, so callers leave the centre out for the
        // others.
        if (centre && m.triangleNormals) {
            const TQ3Uns32* i = m.triangles[t].pointIndices;
            TQ3Point3D c{(m.points[i[0]].x + m.points[i[1]].x + m.points[i[2]].x) / 3,
                         (m.points[i[0]].y + m.points[i[1]].y + m.points[i[2]].y) / 3,
                         (m.points[i[0]].z + m.points[i[1]].z + m.points[i[2]].z) / 3};
            EXPECT_GT(q3::Dot(m.triangleNormals[t], q3::Sub(c, *centre)), 0.0f) << "triangle " << t;
        }
    }
    // A line is two consecutive indices, hence twice numLines entries to check.
    for (TQ3Uns32 l = 0; l < 2 * m.numLines; ++l) ASSERT_LT(m.lines[l], m.numPoints);
    for (TQ3Uns32 k = 0; k < m.numMarkers; ++k) ASSERT_LT(m.markers[k], m.numPoints);
    // Point normals are optional in a mesh, but where they exist each must have unit length.
    if (m.normals) {
        for (TQ3Uns32 v = 0; v < m.numPoints; ++v) EXPECT_NEAR(q3::Length(m.normals[v]), 1.0f, 1e-3f);
    }
}

// Since the areas are unsigned, overlapping triangles add up and do not cancel. A total that
// matches the expected area therefore speaks against both gaps and overlaps, but a flipped
// triangle goes unnoticed and needs a check of its normal.
float TotalArea(const q3::MeshView& m) {
    float sum = 0;
    for (TQ3Uns32 t = 0; t < m.numTriangles; ++t) sum += Area(m, t);
    return sum;
}

// Gives each point an empty attribute set. The geometry records below point into the returned
// vector, so it has to be kept in a variable that outlives the creating call.
std::vector<TQ3Vertex3D> Vertices(std::initializer_list<TQ3Point3D> points) {
    std::vector<TQ3Vertex3D> v;
    for (const TQ3Point3D& p : points) v.push_back({p, 0});
    return v;
}

TEST_F(TessellationTest, CountsAndOrientation) {
    const TQ3Point3D origin{0, 0, 0};
    // The corner at -1 and edges of length 2 centre the box on the origin, which the outward check
    // relies on. Its area is 6 faces of 2 x 2, which is 24, and two triangles a face make 12.
    TQ3BoxData box{{-1, -1, -1}, {0, 2, 0}, {0, 0, 2}, {2, 0, 0}, nullptr, 0};
    TQ3CylinderData cylinder{{0, -1, 0}, {0, 2, 0}, {0, 0, 1}, {1, 0, 0}, 0, 1, 0, 1,
                             kQ3EndCapMaskTop | kQ3EndCapMaskBottom, 0, 0, 0, 0, 0};
    TQ3ConeData cone{{0, -1, 0}, {0, 2, 0}, {0, 0, 1}, {1, 0, 0}, 0, 1, 0, 1, kQ3EndCapMaskBottom, 0, 0, 0, 0};
    TQ3EllipsoidData ellipsoid{{0, 0, 0}, {0, 1, 0}, {0, 0, 2}, {3, 0, 0}, 0, 1, 0, 1, kQ3EndCapNone, 0, 0};
    // The origin lies in the hole of the torus, where the inner surface faces towards it. The
    // torus is therefore listed below without a centre, and only its indices, areas and normal
    // lengths are checked.
    TQ3TorusData torus{{0, 0, 0}, {0, 0.5f, 0}, {2, 0, 0}, {0, 0, 2}, 1, 0, 1, 0, 1, kQ3EndCapNone, 0, 0};
    TQ3DiskData disk{{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, 0, 1, 0, 1, 0};
    TQ3EllipseData ellipse{{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, 0, 1, 0};
    auto square = Vertices({{0, 0, 0}, {2, 0, 0}, {2, 2, 0}, {0, 2, 0}});
    TQ3PolygonData polygon{4, square.data(), 0};
    // An L made of a 3 x 1 bar and a 1 x 2 upright, so its area is 3 + 2 = 5. Six corners cut
    // without extra points give 6 - 2 = 4 triangles. A plain fan could spill over the notch and
    // miss the area.
    auto lVertices = Vertices({{0, 0, 0}, {3, 0, 0}, {3, 1, 0}, {1, 1, 0}, {1, 3, 0}, {0, 3, 0}});
    TQ3PolygonData concave{6, lVertices.data(), 0};
    TQ3TriangleData triangle{{{{0, 0, 0}, 0}, {{1, 0, 0}, 0}, {{0, 1, 0}, 0}}, 0};
    auto polyVertices = Vertices({{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {2, 1, 0}});
    TQ3PolyLineData polyline{4, polyVertices.data(), nullptr, 0};
    TQ3PointData point{{1, 2, 3}, 0};

    struct Case {
        std::string name;
        std::function<TQ3GeometryObject()> make;
        TQ3Uns32 triangles, lines, markers;  // ~0u: any number above 0
        const TQ3Point3D* centre;
        float area;                          // 0: not checked
    } cases[] = {
        {"box", [&] { return Q3Box_New(&box); }, 12, 0, 0, &origin, 24},
        {"cylinder", [&] { return Q3Cylinder_New(&cylinder); }, ~0u, 0, 0, &origin, 0},
        {"cone", [&] { return Q3Cone_New(&cone); }, ~0u, 0, 0, nullptr, 0},
        {"ellipsoid", [&] { return Q3Ellipsoid_New(&ellipsoid); }, ~0u, 0, 0, &origin, 0},
        {"torus", [&] { return Q3Torus_New(&torus); }, ~0u, 0, 0, nullptr, 0},
        {"disk", [&] { return Q3Disk_New(&disk); }, 32, 0, 0, nullptr, 0},
        {"ellipse", [&] { return Q3Ellipse_New(&ellipse); }, 0, 32, 0, nullptr, 0},
        {"square", [&] { return Q3Polygon_New(&polygon); }, 2, 0, 0, nullptr, 4},
        {"concave L", [&] { return Q3Polygon_New(&concave); }, 4, 0, 0, nullptr, 5},
        {"triangle", [&] { return Q3Triangle_New(&triangle); }, 1, 0, 0, nullptr, 0.5f},
        {"polyline", [&] { return Q3PolyLine_New(&polyline); }, 0, 3, 0, nullptr, 0},
        {"point", [&] { return Q3Point_New(&point); }, 0, 0, 1, nullptr, 0},
    };
    // The expected counts are exact except for the curved solids, where any number of triangles
    // above zero will do, so their fineness can change without touching this table.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TQ3GeometryObject g = c.make();
        ASSERT_NE(g, 0u);
        const q3::MeshView& m = MeshOf(g);
        if (c.triangles == ~0u) {
            EXPECT_GT(m.numTriangles, 0u);
        } else {
            EXPECT_EQ(m.numTriangles, c.triangles);
        }
        EXPECT_EQ(m.numLines, c.lines);
        EXPECT_EQ(m.numMarkers, c.markers);
        ExpectSound(m, c.centre);
        if (c.area > 0) {
            EXPECT_NEAR(TotalArea(m), c.area, 1e-4f);
        }
        Q3Object_Dispose(g);
    }
}

// All three axes of the ellipsoid have length 2, which makes it a sphere, so every mesh point must
// lie 2 away from its centre. The origin is moved off zero to catch a centre that is left out.
TEST_F(TessellationTest, QuadricSurfacesLieOnTheirShape) {
    TQ3EllipsoidData sphere{{1, 2, 3}, {0, 2, 0}, {0, 0, 2}, {2, 0, 0}, 0, 1, 0, 1, kQ3EndCapNone, 0, 0};
    TQ3GeometryObject g = Q3Ellipsoid_New(&sphere);
    const q3::MeshView& m = MeshOf(g);
    for (TQ3Uns32 i = 0; i < m.numPoints; ++i) {
        TQ3Point3D centre{1, 2, 3};
        EXPECT_NEAR(Q3Point3D_Distance(&m.points[i], &centre), 2.0f, 1e-4f);
    }
    ASSERT_NE(m.uvs, nullptr);
    Q3Object_Dispose(g);
    // A half cylinder (u from 0.25 to 0.75) keeps to its side.
    TQ3CylinderData half{{0, 0, 0}, {0, 1, 0}, {1, 0, 0}, {0, 0, 1}, 0.25f, 0.75f, 0, 1, kQ3EndCapNone, 0, 0, 0, 0, 0};
    g = Q3Cylinder_New(&half);
    const q3::MeshView& h = MeshOf(g);
    EXPECT_GT(h.numTriangles, 0u);
    // With x following the cosine of the turn, u = 0.25 gives 0, u = 0.5 gives -1 and u = 0.75
    // gives 0 again. The small allowance is for rounding at the two straight edges, and the
    // triangle count above keeps an empty mesh from passing.
    for (TQ3Uns32 i = 0; i < h.numPoints; ++i) EXPECT_LE(h.points[i].x, 1e-5f);
    Q3Object_Dispose(g);
}

// A cap is the solid's own end ellipse: its centre on the axis, its rim the
// ring the sides end in, its normal square to it and away from the solid,
// for upright, skewed and partial cones and cylinders alike.
TEST_F(TessellationTest, CapsCloseTheRingsTheSidesEndIn) {
    using q3::Add;
    using q3::Scale;
    struct Case {
        const char* name;
        bool cylinder;
        TQ3EndCap cap;  // bottom or top
        TQ3Point3D origin;
        TQ3Vector3D orientation, major, minor;
        float uMin, uMax, vMin, vMax;
    } cases[] = {
        {"upright cone", false, kQ3EndCapMaskBottom, {0, 0, 0}, {0, 2, 0}, {0, 0, 1}, {1, 0, 0}, 0, 1, 0, 1},
        {"roof cone", false, kQ3EndCapMaskBottom, {1, 2, 3}, {0, 3, 0}, {4, 0, 0}, {0, 0, 4}, 0, 1, 0, 1},
        {"skewed cone", false, kQ3EndCapMaskBottom, {1, -2, 0.5f}, {1, 2, 0.5f}, {2, 0, 0.5f}, {0.5f, 0, 1},
         0, 1, 0, 1},
        {"cut-off cone", false, kQ3EndCapMaskBottom, {0, 0, 0}, {0.5f, 2, 0}, {0, 0, 1.5f}, {1, 0, 0}, 0, 1, 0.3f,
         0.8f},
        {"wedge of a cone", false, kQ3EndCapMaskBottom, {0, 1, 0}, {0, 1, 1}, {1, 0, 0}, {0, 1, -1}, 0.1f, 0.6f, 0,
         1},
        {"skewed cylinder bottom", true, kQ3EndCapMaskBottom, {0, 0, 0}, {1, 3, 0}, {0, 0, 1}, {2, 0, 0.5f}, 0, 1,
         0.2f, 1},
        {"skewed cylinder top", true, kQ3EndCapMaskTop, {0, 0, 0}, {1, 3, 0}, {0, 0, 1}, {2, 0, 0.5f}, 0, 1, 0, 0.7f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Builds the same solid with whatever caps are asked for, so that a version with bare
        // sides can be compared with a capped one.
        auto make = [&](TQ3EndCap caps) {
            if (c.cylinder) {
                TQ3CylinderData d{c.origin, c.orientation, c.major, c.minor, c.uMin, c.uMax, c.vMin,
                                  c.vMax, caps, 0, 0, 0, 0, 0};
                return Q3Cylinder_New(&d);
            }
            TQ3ConeData d{c.origin, c.orientation, c.major, c.minor, c.uMin, c.uMax, c.vMin, c.vMax, caps, 0, 0, 0, 0};
            return Q3Cone_New(&d);
        };
        TQ3GeometryObject sidesOnly = make(kQ3EndCapNone), capped = make(c.cap);
        const q3::MeshView& sides = MeshOf(sidesOnly);
        const q3::MeshView& whole = MeshOf(capped);
        // The comparison relies on the sides' points coming first and in equal number in both
        // meshes. Whatever follows index sides.numPoints is then taken to belong to the cap. If
        // the cap's points were stored elsewhere, the loop below would test the wrong ones.
        ASSERT_GT(whole.numPoints, sides.numPoints);
        // The end's v, and its ring scaled as the cone narrows.
        const float v = c.cap == kQ3EndCapMaskTop ? c.vMax : c.vMin;
        // A cone shrinks linearly to its tip at v = 1, while a cylinder keeps its full width. The
        // cut-off cone starts at v = 0.3, so its cap has 0.7 of the radii and is centred 0.3 of
        // the way along the axis, at (0.15, 0.6, 0).
        const float share = c.cylinder ? 1.0f : 1.0f - v;
        const TQ3Point3D centre = Add(c.origin, Scale(c.orientation, v));
        const TQ3Vector3D a = Scale(c.major, share), b = Scale(c.minor, share);
        TQ3Vector3D away = q3::Cross(a, b);
        // The cross product may point either way, depending on the order of the two radii, so it
        // is turned to leave the solid: along the axis for a top, against it for a bottom. For the
        // upright cone it is (0, 1, 0), which agrees with the axis, so the bottom's normal becomes
        // (0, -1, 0). In a skewed solid this differs from the axis direction itself.
        if (q3::Dot(away, c.orientation) * (c.cap == kQ3EndCapMaskTop ? 1.0f : -1.0f) < 0) away = Scale(away, -1.0f);
        away = q3::Normalized(away);
        // The allowance grows with the solid, because rounding in the coordinates does too.
        const float tolerance = 1e-4f * (1 + q3::Length(c.major) + q3::Length(c.orientation));
        bool centreSeen = false;
        for (TQ3Uns32 i = sides.numPoints; i < whole.numPoints; ++i) {
            const TQ3Point3D& p = whole.points[i];
            ASSERT_NE(whole.normals, nullptr);
            EXPECT_NEAR(q3::Dot(whole.normals[i], away), 1.0f, 1e-4f) << "normal of point " << i;
            if (Q3Point3D_Distance(&p, &centre) < tolerance) {
                centreSeen = true;
                continue;
            }
            // A cap point that is not the centre must coincide with some point of the sides.
            // Comparing it with all of them avoids relying on the order or number of points in the
            // ring.
            float nearest = INFINITY;
            for (TQ3Uns32 j = 0; j < sides.numPoints; ++j)
                nearest = std::min(nearest, Q3Point3D_Distance(&p, &sides.points[j]));
            EXPECT_LT(nearest, tolerance) << "rim point " << i << " (" << p.x << ", " << p.y << ", " << p.z << ")";
        }
        // Without this, a cap made of rim points alone would pass the loop.
        EXPECT_TRUE(centreSeen);
        Q3Object_Dispose(sidesOnly);
        Q3Object_Dispose(capped);
    }
}

TEST_F(TessellationTest, GeneralPolygonBridgesHoles) {
    // A 4 x 4 square with a 2 x 2 hole in the middle, and a 1 x 1 island in the hole.
    auto outer = Vertices({{0, 0, 0}, {4, 0, 0}, {4, 4, 0}, {0, 4, 0}});
    // The hole runs clockwise, while the outline and the island run counter-clockwise.
    auto hole = Vertices({{1, 1, 0}, {1, 3, 0}, {3, 3, 0}, {3, 1, 0}});
    auto island = Vertices({{1.5f, 1.5f, 0}, {2.5f, 1.5f, 0}, {2.5f, 2.5f, 0}, {1.5f, 2.5f, 0}});
    TQ3GeneralPolygonContourData contours[] = {{4, outer.data()}, {4, hole.data()}, {4, island.data()}};
    struct Case {
        TQ3Uns32 contours;
        float area;
    } cases[] = {{1, 16}, {2, 12}, {3, 13}};
    // Each case uses the first one, two or three contours of the same array. The areas are 16 for
    // the square, 16 - 4 = 12 with the hole, and 12 + 1 = 13 once the island is filled again.
    for (const Case& c : cases) {
        TQ3GeneralPolygonData data{c.contours, contours, kQ3GeneralPolygonShapeHintComplex, 0};
        TQ3GeometryObject g = Q3GeneralPolygon_New(&data);
        ASSERT_NE(g, 0u);
        const q3::MeshView& m = MeshOf(g);
        ExpectSound(m);
        EXPECT_NEAR(TotalArea(m), c.area, 1e-4f) << c.contours << " contours";
        // Every triangle faces the polygon's own side (+z here).
        for (TQ3Uns32 t = 0; t < m.numTriangles; ++t) EXPECT_GT(m.triangleNormals[t].z, 0.0f);
        Q3Object_Dispose(g);
    }
}

// Polygons too thin to fill draw nothing yet keep their (finite) points, so
// bounds still hold them; self-crossing ones fill by the even-odd rule.
TEST_F(TessellationTest, DegenerateAndCrossingPolygonsNeverFail) {
    // The least number of points shows what is kept or added. The bow tie needs its 4 corners and
    // the crossing at (1, 1), making 5, and its two lobes of area 1 give 2. The pentagram has 5
    // corners and 5 crossings, making 10. The shape with a NAN vertex keeps its 2 finite points.
    struct Case {
        std::vector<TQ3Vertex3D> shape;
        float area;
        TQ3Uns32 minPoints;
    };
    const Case cases[] = {
        {Vertices({{0, 0, 0}, {1, 1, 1}, {2, 2, 2}}), 0, 3},                         // collinear
        {Vertices({{1, 1, 1}, {1, 1, 1}, {1, 1, 1}, {1, 1, 1}}), 0, 4},              // one point
        {Vertices({{0, 0, 0}, {NAN, 0, 0}, {1, 1, 0}}), 0, 2},                       // not a number
        {Vertices({{0, 0, 0}, {2, 2, 0}, {2, 0, 0}, {0, 2, 0}}), 2, 5},              // bow tie: two lobes
        {Vertices({{0, 0, 0}, {1, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 0, 0}}), 0.5f, 3},  // repeats
        // A pentagram: the even-odd rule leaves its centre open.
        {Vertices({{0, 1, 0}, {0.5878f, -0.809f, 0}, {-0.9511f, 0.309f, 0}, {0.9511f, 0.309f, 0},
                   {-0.5878f, -0.809f, 0}}),
         0.7757f, 10},
    };
    for (size_t k = 0; k < std::size(cases); ++k) {
        SCOPED_TRACE(k);
        // The table is const, so a copy supplies the writable pointer that the record is filled
        // with.
        std::vector<TQ3Vertex3D> shape = cases[k].shape;
        TQ3PolygonData data{static_cast<TQ3Uns32>(shape.size()), shape.data(), 0};
        TQ3GeometryObject g = Q3Polygon_New(&data);
        ASSERT_NE(g, 0u);
        const q3::MeshView& m = MeshOf(g);
        // A shape that fills nothing has no triangles to check, but any lines, markers and normals
        // it has must still be sound.
        ExpectSound(m);
        EXPECT_NEAR(TotalArea(m), cases[k].area, 1e-3f);
        EXPECT_GE(m.numPoints, cases[k].minPoints);
        Q3Object_Dispose(g);
    }
    // Degenerate shapes are accepted, but malformed records are not. Fewer than three vertices is
    // invalid data, while a null vertex pointer with a non-zero count has an error of its own.
    auto two = Vertices({{0, 0, 0}, {1, 0, 0}});
    TQ3PolygonData tooFew{2, two.data(), 0};
    EXPECT_EQ(Q3Polygon_New(&tooFew), 0u);
    EXPECT_EQ(LastError(), kQ3ErrorInvalidData);
    TQ3PolygonData missing{4, nullptr, 0};
    EXPECT_EQ(Q3Polygon_New(&missing), 0u);
    EXPECT_EQ(LastError(), kQ3ErrorNULLParameter);
}

TEST_F(TessellationTest, MeshFacesWithHolesAndIndexChecks) {
    auto vertices = Vertices({{0, 0, 0}, {4, 0, 0}, {4, 4, 0}, {0, 4, 0}, {1, 1, 0}, {1, 3, 0}, {3, 3, 0}, {3, 1, 0},
                              {4, 0, -4}, {4, 4, -4}});
    // The second face stands at x = 4 and shares vertices 1 and 2 with the front. The areas are 16
    // - 4 = 12 for the holed front and 4 x 4 = 16 for the side.
    TQ3Uns32 outline[] = {0, 1, 2, 3}, hole[] = {4, 5, 6, 7}, side[] = {1, 8, 9, 2};
    TQ3MeshContourData front[] = {{4, outline}, {4, hole}};
    TQ3MeshContourData right[] = {{4, side}};
    TQ3AttributeSet red = Q3AttributeSet_New();
    TQ3ColorRGB color{1, 0, 0};
    Q3AttributeSet_Add(red, kQ3AttributeTypeDiffuseColor, &color);
    TQ3MeshFaceData faces[] = {{2, front, 0}, {1, right, red}};
    TQ3MeshData data{static_cast<TQ3Uns32>(vertices.size()), vertices.data(), 2, faces, 0};
    TQ3GeometryObject g = Q3Mesh_New(&data);
    ASSERT_NE(g, 0u);
    const q3::MeshView& m = MeshOf(g);
    ExpectSound(m);
    EXPECT_NEAR(TotalArea(m), 12 + 16, 1e-3f);
    ASSERT_NE(m.triangleColors, nullptr);
    // Triangles come in face order, so the last belongs to the second face and the first to the
    // front. Green is compared because red is 1 in both colours and would not tell them apart.
    EXPECT_FLOAT_EQ(m.triangleColors[m.numTriangles - 1].g, 0.0f);  // the red face
    EXPECT_FLOAT_EQ(m.triangleColors[0].g, 1.0f);                   // the plain face: white
    // Changing the face's set shows at the next use of the mesh.
    TQ3ColorRGB blue{0, 0, 1};
    Q3AttributeSet_Add(red, kQ3AttributeTypeDiffuseColor, &blue);
    // The mesh is fetched anew here, since the change was made to the set and not through the
    // geometry. The earlier reference is not relied on to show it.
    EXPECT_FLOAT_EQ(MeshOf(g).triangleColors[MeshOf(g).numTriangles - 1].b, 1.0f);
    Q3Object_Dispose(g);

    // The record still points at this array, so changing one entry is enough to make it bad. There
    // are ten vertices, and 9 is the last index allowed.
    side[2] = 10;  // = numVertices
    EXPECT_EQ(Q3Mesh_New(&data), 0u);
    EXPECT_EQ(LastError(), kQ3ErrorInvalidData);
    Q3Object_Dispose(red);
}

TEST_F(TessellationTest, BoxFaceSetsColourTheirFaces) {
    TQ3AttributeSet faces[6] = {};
    faces[4] = Q3AttributeSet_New();  // top
    TQ3ColorRGB green{0, 1, 0};
    Q3AttributeSet_Add(faces[4], kQ3AttributeTypeDiffuseColor, &green);
    TQ3BoxData data{{0, 0, 0}, {0, 1, 0}, {0, 0, 1}, {1, 0, 0}, faces, 0};
    TQ3GeometryObject box = Q3Box_New(&data);
    const q3::MeshView& m = MeshOf(box);
    ASSERT_NE(m.triangleColors, nullptr);
    // Faces without a set come out white, with red at 1, while the green top has red at 0. The
    // normal picks out the top, so the test does not depend on the order of the triangles.
    for (TQ3Uns32 t = 0; t < m.numTriangles; ++t) {
        bool top = m.triangleNormals[t].y > 0.5f;
        EXPECT_FLOAT_EQ(m.triangleColors[t].r, top ? 0.0f : 1.0f) << t;
    }
    TQ3AttributeSet got = 0;
    ASSERT_EQ(Q3Box_GetFaceAttributeSet(box, 4, &got), kQ3Success);
    EXPECT_EQ(got, faces[4]);
    // The getter's result is released separately from the test's own handle, which is still needed
    // and is disposed of at the end.
    Q3Object_Dispose(got);
    EXPECT_EQ(Q3Box_GetFaceAttributeSet(box, 6, &got), kQ3Failure);
    EXPECT_EQ(LastError(), kQ3ErrorParameterOutOfRange);
    ASSERT_EQ(Q3Box_SetFaceAttributeSet(box, 4, 0), kQ3Success);
    // Once the only coloured face loses its set, the mesh drops its colour array altogether and
    // does not fill it with white.
    EXPECT_EQ(MeshOf(box).triangleColors, nullptr);
    TQ3BoxData copy;
    ASSERT_EQ(Q3Box_GetData(box, &copy), kQ3Success);
    // The copied record still has its array of face sets, with 0 in the cleared slot, so a null
    // array must not be expected after clearing.
    ASSERT_NE(copy.faceAttributeSet, nullptr);
    EXPECT_EQ(copy.faceAttributeSet[4], 0u);
    Q3Box_EmptyData(&copy);
    Q3Object_Dispose(box);
    Q3Object_Dispose(faces[4]);
}

TEST_F(TessellationTest, CylinderPartSets) {
    TQ3CylinderData data{{0, 0, 0}, {0, 1, 0}, {1, 0, 0}, {0, 0, 1}, 0, 1, 0, 1, kQ3EndCapMaskTop, 0, 0, 0, 0, 0};
    // The set is attached after creation, so the colours must come from the setter and not from
    // the original record.
    TQ3GeometryObject g = Q3Cylinder_New(&data);
    TQ3AttributeSet top = Q3AttributeSet_New();
    TQ3ColorRGB blue{0, 0, 1};
    Q3AttributeSet_Add(top, kQ3AttributeTypeDiffuseColor, &blue);
    ASSERT_EQ(Q3Cylinder_SetTopAttributeSet(g, top), kQ3Success);
    const q3::MeshView& m = MeshOf(g);
    ASSERT_NE(m.triangleColors, nullptr);
    // The sides of this upright cylinder have normals with y = 0 and there is no bottom cap, so y
    // above 0.99 singles out the top. Blue has red at 0, and the uncoloured sides are white.
    for (TQ3Uns32 t = 0; t < m.numTriangles; ++t)
        EXPECT_FLOAT_EQ(m.triangleColors[t].r, m.triangleNormals[t].y > 0.99f ? 0.0f : 1.0f);
    TQ3CylinderData copy;
    ASSERT_EQ(Q3Cylinder_GetData(g, &copy), kQ3Success);
    EXPECT_EQ(copy.topAttributeSet, top);
    // The three references are the test's own, the cylinder's and the one in the copied record.
    // Emptying the record gives back its share and leaves 2.
    EXPECT_EQ(Q3Shared_GetReferenceCount(top), 3u);
    Q3Cylinder_EmptyData(&copy);
    EXPECT_EQ(Q3Shared_GetReferenceCount(top), 2u);
    TQ3AttributeSet got = 0;
    EXPECT_EQ(Q3Cone_GetFaceAttributeSet(g, &got), kQ3Failure) << "a cylinder is not a cone";
    EXPECT_EQ(LastError(), kQ3ErrorInvalidObjectType);
    Q3Object_Dispose(g);
    Q3Object_Dispose(top);
}

}  // namespace

namespace {

using FaceBoundsTest = EngineTest;

// Submits the geometry once between start and end, and expects the pass to be done without another
// round. The failures are non-fatal, so the caller still gets a box to compare.
TQ3BoundingBox BoxPass(TQ3ViewObject view, TQ3GeometryObject g) {
    TQ3BoundingBox box{};
    EXPECT_EQ(Q3View_StartBoundingBox(view, kQ3ComputeBoundsExact), kQ3Success);
    EXPECT_EQ(Q3Object_Submit(g, view), kQ3Success);
    EXPECT_EQ(Q3View_EndBoundingBox(view, &box), kQ3ViewStatusDone);
    return box;
}

// Faces are bounded by their finite vertices, cut or not yet cut: loose
// mesh vertices count, points that are not numbers do not, and the points
// made where edges cross lie within.
TEST_F(FaceBoundsTest, FacesAreBoundedByTheirFiniteVertices) {
    // The NAN vertex also has y = 5, so leaving out only its bad coordinate would stretch the box
    // to 5. The whole vertex has to be ignored for the expected maximum of 2.
    auto bowTie = Vertices({{0, 0, 0}, {2, 2, 1}, {2, 0, 0}, {NAN, 5, 0}, {0, 2, 1}});
    TQ3PolygonData polygon{static_cast<TQ3Uns32>(bowTie.size()), bowTie.data(), 0};
    auto meshPoints = Vertices({{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {-3, 7, 2}});  // the last one loose
    TQ3Uns32 triangle[] = {0, 1, 2};
    TQ3MeshContourData contour{3, triangle};
    TQ3MeshFaceData face{1, &contour, 0};
    TQ3MeshData mesh{4, meshPoints.data(), 1, &face, 0};
    struct Case {
        TQ3GeometryObject geometry;
        TQ3Point3D min, max;
    } cases[] = {{Q3Polygon_New(&polygon), {0, 0, 0}, {2, 2, 1}}, {Q3Mesh_New(&mesh), {-3, 0, 0}, {1, 7, 2}}};
    // No camera or draw context is set on this view, and the bounding passes are expected to work
    // without them.
    TQ3ViewObject view = Q3View_New();
    for (const Case& c : cases) {
        ASSERT_NE(c.geometry, 0u);
        // The order inside this loop matters. The first pass bounds the geometry before MeshOf has
        // been called on it, and the ExpectSound at the end then asks for the mesh, so the second
        // pass meets a geometry already cut.
        for (int pass = 0; pass < 2; ++pass) {
            SCOPED_TRACE(pass == 0 ? "before cutting" : "after cutting");
            const TQ3BoundingBox box = BoxPass(view, c.geometry);
            EXPECT_FALSE(box.isEmpty);
            const float got[6] = {box.min.x, box.min.y, box.min.z, box.max.x, box.max.y, box.max.z};
            const float want[6] = {c.min.x, c.min.y, c.min.z, c.max.x, c.max.y, c.max.z};
            // The comparison is exact, because the bounds should be the input coordinates
            // themselves. Points added where edges cross may not widen the box even by rounding.
            for (int k = 0; k < 6; ++k) EXPECT_EQ(got[k], want[k]) << k;
            ExpectSound(MeshOf(c.geometry));
        }
        TQ3BoundingSphere sphere{};
        ASSERT_EQ(Q3View_StartBoundingSphere(view, kQ3ComputeBoundsExact), kQ3Success);
        Q3Object_Submit(c.geometry, view);
        EXPECT_EQ(Q3View_EndBoundingSphere(view, &sphere), kQ3ViewStatusDone);
        const q3::MeshView& m = MeshOf(c.geometry);
        // The sphere need not be the smallest one, but it must hold every mesh point. The
        // allowance has a relative part for large radii and a fixed part for small ones.
        for (TQ3Uns32 i = 0; i < m.numPoints; ++i)
            EXPECT_LE(q3::Length(q3::Sub(m.points[i], sphere.origin)), sphere.radius * 1.0001f + 1e-5f);
        Q3Object_Dispose(c.geometry);
    }
    Q3Object_Dispose(view);
}

}  // namespace
