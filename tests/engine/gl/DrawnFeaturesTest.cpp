// What geometry and styles show beyond plain surfaces, drawn through a view
// and checked by their pixels: marker pictures, partial disks, a shader per
// triangle, polyline segment colours, and the highlight, depth-range and
// write-switch styles.
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "DrawnScene.h"
#include "io/ReadHelpers.h"

namespace gltest {
namespace {

class DrawnFeaturesTest : public DrawnScene {
protected:
    // Draws the geometry under a highlight style with the given set.
    void RenderHighlighted(PixmapTarget& target, TQ3AttributeSet highlight, TQ3GeometryObject geometry) {
        RenderView(target, [&] {
            Q3HighlightStyle_Submit(highlight, view);
            Q3Object_Submit(geometry, view);
        });
    }
};

TQ3AttributeSet ColorSet(TQ3ColorRGB color, bool highlighted = false) {
    TQ3AttributeSet set = Q3AttributeSet_New();
    Q3AttributeSet_Add(set, kQ3AttributeTypeDiffuseColor, &color);
    if (highlighted) {
        const TQ3Switch on = kQ3On;
        Q3AttributeSet_Add(set, kQ3AttributeTypeHighlightState, &on);
    }
    return set;
}

// A square of half edge `half` at depth z facing the camera.
TQ3GeometryObject NewSquare(float z, float half, TQ3AttributeSet set, float x = 0.0f) {
    TQ3Vertex3D v[4] = {{{x - half, -half, z}, 0}, {{x + half, -half, z}, 0}, {{x + half, half, z}, 0},
                        {{x - half, half, z}, 0}};
    TQ3PolygonData data{4, v, set};
    return Q3Polygon_New(&data);
}

TEST_F(DrawnFeaturesTest, BitmapMarkerShowsItsSetBitsBesideItsPoint) {
    // Two rows of 8 bits: the left half of the top row, the right half of
    // the bottom one; the second marker reads its bits low bit first.
    const TQ3Uns8 big[2] = {0xF0, 0x0F}, little[1] = {0x01};
    TQ3AttributeSet green = ColorSet({0, 1, 0});
    TQ3MarkerData a{{0, 0, 0}, -4, 2, {const_cast<TQ3Uns8*>(big), 8, 2, 1, kQ3EndianBig}, green};
    TQ3MarkerData b{{0, 0, 0}, -10, -10, {const_cast<TQ3Uns8*>(little), 8, 1, 1, kQ3EndianLittle}, green};
    TQ3GeometryObject markers[2] = {Q3Marker_New(&a), Q3Marker_New(&b)};
    ASSERT_NE(markers[0], 0u);
    ASSERT_NE(markers[1], 0u);
    PixmapTarget target(64, 64, kClear);
    RenderObjects(target, {markers[0], markers[1]});
    // The point projects to (32, 32); the picture's corner sits at the offsets.
    for (int x = 28; x < 36; ++x) {
        EXPECT_EQ(IsColor(target.At(x, 34), {0, 255, 0}), x < 32) << x;
        EXPECT_EQ(IsColor(target.At(x, 35), {0, 255, 0}), x >= 32) << x;
    }
    EXPECT_TRUE(IsColor(target.At(22, 22), {0, 255, 0}));
    EXPECT_TRUE(IsClear(target.At(23, 22)));
    EXPECT_TRUE(IsClear(target.At(32, 32)));  // no lone pixel at the point itself
    for (TQ3Object o : {markers[0], markers[1], green}) Q3Object_Dispose(o);
}

// A bit order holding bits that are no order at all reads as big-endian.
TEST_F(DrawnFeaturesTest, ABitmapMarkerOfNoKnownBitOrderReadsHighBitFirst) {
    const TQ3Uns8 bits[1] = {0x80};
    TQ3AttributeSet green = ColorSet({0, 1, 0});
    TQ3MarkerData data{{0, 0, 0}, 0, 0, {const_cast<TQ3Uns8*>(bits), 8, 1, 1, kQ3EndianBig}, green};
    const int32_t garbage = -1;
    std::memcpy(&data.bitmap.bitOrder, &garbage, sizeof garbage);
    TQ3GeometryObject marker = Q3Marker_New(&data);
    ASSERT_NE(marker, 0u);
    PixmapTarget target(64, 64, kClear);
    RenderObjects(target, {marker});
    EXPECT_TRUE(IsColor(target.At(32, 32), {0, 255, 0}));
    EXPECT_TRUE(IsClear(target.At(39, 32)));
    for (TQ3Object o : {marker, green}) Q3Object_Dispose(o);
}

TEST_F(DrawnFeaturesTest, PixmapMarkerShowsItsOwnPixelsAndSkipsClearOnes) {
    // 2 x 2 ARGB32, row 0 at the top: red, clear / blue, green.
    const TQ3Uns8 pixels[16] = {0xFF, 0xFF, 0, 0, 0, 0, 0, 0, 0xFF, 0, 0, 0xFF, 0xFF, 0, 0xFF, 0};
    TQ3StorageObject storage = Q3MemoryStorage_New(pixels, sizeof pixels);
    TQ3PixmapMarkerData data{{0, 0, 0}, 10, -10, {storage, 2, 2, 8, 32, kQ3PixelTypeARGB32, kQ3EndianBig, kQ3EndianBig}, 0};
    TQ3GeometryObject marker = Q3PixmapMarker_New(&data);
    ASSERT_NE(marker, 0u);
    PixmapTarget target(64, 64, kClear);
    RenderObjects(target, {marker});
    EXPECT_TRUE(IsColor(target.At(42, 22), {255, 0, 0}));
    EXPECT_TRUE(IsClear(target.At(43, 22)));
    EXPECT_TRUE(IsColor(target.At(42, 23), {0, 0, 255}));
    EXPECT_TRUE(IsColor(target.At(43, 23), {0, 255, 0}));
    EXPECT_TRUE(IsClear(target.At(32, 32)));
    Q3Object_Dispose(marker);
    Q3Object_Dispose(storage);
}

// Pictures reaching past the area are cut at its edge; points behind the
// eye, and offsets far off the screen, show nothing.
TEST_F(DrawnFeaturesTest, MarkersOffTheAreaOrBehindTheEyeAreCutOrHidden) {
    std::vector<TQ3Uns8> bits(size_t(16) * 64, 0xFF);  // 128 x 64, every bit set
    struct Case {
        TQ3Point3D location;
        TQ3Int32 x, y;
        bool shows;
    } cases[] = {
        {{0, 0, 0}, -100, -20, true},             // hangs off the left edge
        {{0, 0, 20}, 0, 0, false},                // behind the camera
        {{0, 0, 0}, INT32_MAX - 10, 0, false},    // far off to the right
        {{0, 0, 0}, INT32_MIN + 10, INT32_MIN, false},
    };
    for (const Case& c : cases) {
        TQ3MarkerData data{c.location, c.x, c.y, {bits.data(), 128, 64, 16, kQ3EndianBig}, 0};
        TQ3GeometryObject marker = Q3Marker_New(&data);
        ASSERT_NE(marker, 0u);
        PixmapTarget target(64, 64, kClear);
        RenderObjects(target, {marker});
        EXPECT_EQ(IsColor(target.At(0, 13), {255, 255, 255}), c.shows) << c.x;
        EXPECT_EQ(IsColor(target.At(27, 43), {255, 255, 255}), c.shows) << c.x;
        EXPECT_TRUE(IsClear(target.At(62, 13))) << c.x;
        Q3Object_Dispose(marker);
    }
}

// v runs out from the centre: a range from 0.5 leaves a hole, one up to 0.5
// only the middle; a half u range keeps the upper half.
TEST_F(DrawnFeaturesTest, PartialDisksHonourTheirUAndVRanges) {
    struct Case {
        float uMin, uMax, vMin, vMax;
        bool centre, ring, above, below;
    } cases[] = {
        {0, 1, 0, 1, true, true, true, true},
        {0, 1, 0.5f, 1, false, true, true, true},
        {0, 1, 0, 0.5f, true, false, false, false},
        {0, 0.5f, 0, 1, true, true, true, false},
        {0.75f, 0.25f, 0.5f, 1, false, true, true, true},  // wraps through 0: the right half
    };
    for (const Case& c : cases) {
        TQ3AttributeSet blue = ColorSet({0, 0, 1});
        TQ3DiskData data{{0, 0, 0}, {4, 0, 0}, {0, 4, 0}, c.uMin, c.uMax, c.vMin, c.vMax, blue};
        TQ3GeometryObject disk = Q3Disk_New(&data);
        ASSERT_NE(disk, 0u);
        PixmapTarget target(64, 64, kClear);
        RenderObjects(target, {disk});
        const Rgb shown{0, 0, 255};
        EXPECT_EQ(IsColor(target.At(33, 30), shown), c.centre) << c.vMin;
        EXPECT_EQ(IsColor(target.At(51, 30), shown), c.ring) << c.vMin;   // x = 3.4: v = 0.86
        EXPECT_EQ(IsColor(target.At(32, 14), shown), c.above) << c.vMin;  // y = 3.3
        EXPECT_EQ(IsColor(target.At(32, 50), shown), c.below) << c.vMin;  // y = -3.3
        Q3Object_Dispose(disk);
        Q3Object_Dispose(blue);
    }
}

// The other quadrics keep to their ranges too: v along the axis of a cone,
// a cylinder and an ellipsoid, u around a torus.
TEST_F(DrawnFeaturesTest, QuadricsDrawOnlyTheirRanges) {
    TQ3AttributeSet blue = ColorSet({0, 0, 1});
    const TQ3Point3D base{0, -3, 0}, centre{0, 0, 0};
    const TQ3Vector3D up{0, 6, 0}, x{2, 0, 0}, z{0, 0, 2};
    TQ3CylinderData cylinder{base, up, x, z, 0, 1, 0.5f, 1, kQ3EndCapNone, 0, 0, 0, 0, blue};
    TQ3ConeData cone{base, up, x, z, 0, 1, 0, 0.5f, kQ3EndCapNone, 0, 0, 0, blue};
    TQ3EllipsoidData ellipsoid{centre, {0, 3, 0}, {3, 0, 0}, {0, 0, 3}, 0, 1, 0.5f, 1, kQ3EndCapNone, 0, blue};
    TQ3TorusData torus{centre, {0, 0, 1}, {3, 0, 0}, {0, 3, 0}, 0.5f, 0, 0.5f, 0, 1, kQ3EndCapNone, 0, blue};
    struct Case {
        TQ3GeometryObject quadric;
        bool upper, lower;
    } cases[] = {
        {Q3Cylinder_New(&cylinder), true, false},
        {Q3Cone_New(&cone), false, true},
        {Q3Ellipsoid_New(&ellipsoid), true, false},
        {Q3Torus_New(&torus), true, false},
    };
    for (const Case& c : cases) {
        ASSERT_NE(c.quadric, 0u);
        PixmapTarget target(64, 64, kClear);
        RenderObjects(target, {c.quadric});
        const int upperRow = Q3Geometry_GetType(c.quadric) == kQ3GeometryTypeTorus ? 15 : 22;
        EXPECT_EQ(IsColor(target.At(32, upperRow), {0, 0, 255}), c.upper) << Q3Geometry_GetType(c.quadric);
        EXPECT_EQ(IsColor(target.At(32, 64 - upperRow), {0, 0, 255}), c.lower) << Q3Geometry_GetType(c.quadric);
        Q3Object_Dispose(c.quadric);
    }
    Q3Object_Dispose(blue);
}

// A sweep short of a full turn is open; with an interior cap the two faces
// of the cut close it, in the interior set's colour. The gap here faces the
// camera, so the cut faces show on each side of the axis.
TEST_F(DrawnFeaturesTest, InteriorCapsCloseACutSweep) {
    TQ3AttributeSet yellow = ColorSet({1, 1, 0});
    const TQ3Vector3D front{0, 0, 3}, side{3, 0, 0};
    for (TQ3EndCap caps : {kQ3EndCapNone, kQ3EndCapMaskInterior}) {
        TQ3CylinderData cylinder{{0, -2, 0}, {0, 4, 0}, front, side, 0.1f, 0.9f, 0, 1, caps, yellow, 0, 0, 0, 0};
        TQ3ConeData cone{{0, -2, 0}, {0, 4, 0}, front, side, 0.1f, 0.9f, 0, 1, caps, yellow, 0, 0, 0};
        TQ3EllipsoidData ellipsoid{{0, 0, 0}, {0, 3, 0}, front, side, 0.1f, 0.9f, 0, 1, caps, yellow, 0};
        struct Case {
            TQ3GeometryObject solid;
            int row, left, right;
        } cases[] = {
            {Q3Cylinder_New(&cylinder), 32, 26, 38},
            {Q3Cone_New(&cone), 38, 28, 36},
            {Q3Ellipsoid_New(&ellipsoid), 32, 26, 38},
        };
        for (const Case& c : cases) {
            ASSERT_NE(c.solid, 0u);
            PixmapTarget target(64, 64, kClear);
            RenderObjects(target, {c.solid});
            const bool closed = caps == kQ3EndCapMaskInterior;
            EXPECT_EQ(IsColor(target.At(c.left, c.row), {255, 255, 0}), closed) << Q3Geometry_GetType(c.solid);
            EXPECT_EQ(IsColor(target.At(c.right, c.row), {255, 255, 0}), closed) << Q3Geometry_GetType(c.solid);
            EXPECT_FALSE(IsClear(target.At(c.left, c.row)));  // open, the inside of the far wall shows
            Q3Object_Dispose(c.solid);
        }
    }
    Q3Object_Dispose(yellow);
}

// A solid-coloured texture shader.
TQ3ShaderObject NewSolidShader(TQ3Uns8 r, TQ3Uns8 g, TQ3Uns8 b) {
    const TQ3Uns8 pixel[4] = {0xFF, r, g, b};
    TQ3StorageObject storage = Q3MemoryStorage_New(pixel, 4);
    TQ3StoragePixmap pixmap{storage, 1, 1, 4, 32, kQ3PixelTypeARGB32, kQ3EndianBig, kQ3EndianBig};
    TQ3TextureObject texture = Q3PixmapTexture_New(&pixmap);
    TQ3ShaderObject shader = Q3TextureShader_New(texture);
    Q3Object_Dispose(texture);
    Q3Object_Dispose(storage);
    return shader;
}

// Two triangles of a square, the lower right one and the upper left one.
struct ShadedSquare {
    TQ3Point3D points[4] = {{-3, -3, 0}, {3, -3, 0}, {3, 3, 0}, {-3, 3, 0}};
    TQ3Param2D uvs[4] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
    TQ3TriMeshTriangleData triangles[2] = {{{0, 1, 2}}, {{0, 2, 3}}};
    TQ3ShaderObject shaders[2] = {0, 0};
    char use[2] = {1, 1};
    TQ3TriMeshAttributeData shaderArray{kQ3AttributeTypeSurfaceShader, shaders, nullptr};
    TQ3TriMeshAttributeData uvArray{kQ3AttributeTypeSurfaceUV, uvs, nullptr};
    TQ3TriMeshData Data(TQ3AttributeSet set) {
        TQ3TriMeshData d{};
        d.triMeshAttributeSet = set;
        d.numTriangles = 2;
        d.triangles = triangles;
        d.numTriangleAttributeTypes = 1;
        d.triangleAttributeTypes = &shaderArray;
        d.numPoints = 4;
        d.points = points;
        d.numVertexAttributeTypes = 1;
        d.vertexAttributeTypes = &uvArray;
        Q3BoundingBox_SetFromPoints3D(&d.bBox, points, 4, sizeof(TQ3Point3D));
        return d;
    }
};

// A square like ShadedSquare in `set` whose triangles carry highlight marks,
// given through a use array when there is one.
TQ3GeometryObject NewMarkedSquare(TQ3AttributeSet set, void* marks, char* use = nullptr) {
    ShadedSquare square;
    TQ3TriMeshAttributeData markArray{kQ3AttributeTypeHighlightState, marks, use};
    TQ3TriMeshData data = square.Data(set);
    data.triangleAttributeTypes = &markArray;
    return Q3TriMesh_New(&data);
}

TEST_F(DrawnFeaturesTest, EachTriangleOfAMeshShowsItsOwnSurfaceShader) {
    TQ3ShaderObject red = NewSolidShader(255, 0, 0), blue = NewSolidShader(0, 0, 255), green = NewSolidShader(0, 255, 0);
    TQ3AttributeSet whole = Q3AttributeSet_New();
    Q3AttributeSet_Add(whole, kQ3AttributeTypeSurfaceShader, &green);
    struct Case {
        TQ3ShaderObject lower, upper;
        bool used;
        Rgb lowerColor, upperColor;
    } cases[] = {
        {red, blue, true, {255, 0, 0}, {0, 0, 255}},
        {red, 0, true, {255, 0, 0}, {0, 255, 0}},      // no shader of its own: the mesh's
        {blue, blue, false, {0, 255, 0}, {0, 0, 255}},  // the lower one's is not in use
    };
    for (const Case& c : cases) {
        ShadedSquare square;
        square.shaders[0] = c.lower;
        square.shaders[1] = c.upper;
        if (!c.used) {
            square.use[0] = 0;
            square.shaderArray.attributeUseArray = square.use;
        }
        TQ3TriMeshData data = square.Data(whole);
        TQ3GeometryObject mesh = Q3TriMesh_New(&data);
        ASSERT_NE(mesh, 0u);
        PixmapTarget target(64, 64, kClear);
        RenderObjects(target, {mesh});
        EXPECT_TRUE(IsColor(target.At(44, 44), c.lowerColor));
        EXPECT_TRUE(IsColor(target.At(20, 20), c.upperColor));
        Q3Object_Dispose(mesh);
    }
    for (TQ3Object o : {red, blue, green, whole}) Q3Object_Dispose(o);
}

// Outlines of a mesh drawn in runs by shader still hide the edges inside
// its flat faces.
TEST_F(DrawnFeaturesTest, OutlinesOfTrianglesWithShadersHideInnerEdges) {
    TQ3ShaderObject red = NewSolidShader(255, 0, 0), blue = NewSolidShader(0, 0, 255);
    ShadedSquare square;
    square.shaders[0] = blue;  // runs in handle order put the upper triangle first
    square.shaders[1] = red;
    TQ3TriMeshData data = square.Data(0);
    TQ3GeometryObject mesh = Q3TriMesh_New(&data);
    ASSERT_NE(mesh, 0u);
    PixmapTarget target(64, 64, kClear);
    RenderView(target, [&] {
        Q3FillStyle_Submit(kQ3FillStyleEdges, view);
        Q3Object_Submit(mesh, view);
    });
    auto drawnNear = [&](int x0, int y0, bool across) {
        for (int d = -2; d <= 2; ++d)
            if (!IsClear(across ? target.At(x0 + d, y0) : target.At(x0, y0 + d))) return true;
        return false;
    };
    EXPECT_TRUE(drawnNear(32, 48, false));  // the bottom edge
    EXPECT_TRUE(drawnNear(15, 32, true));   // the left edge
    for (int i = 24; i <= 40; i += 4) EXPECT_TRUE(IsClear(target.At(i, 64 - i))) << i;  // the diagonal
    for (TQ3Object o : {red, blue, mesh}) Q3Object_Dispose(o);
}

// Edges drawn over their own shaded faces show whole: they lie at the
// faces' depth, and a face slanting away must not break them up.
TEST_F(DrawnFeaturesTest, EdgesOverTheirOwnFacesShowWhole) {
    TQ3AttributeSet red = ColorSet({1, 0, 0}), green = ColorSet({0, 1, 0});
    auto slanted = [](TQ3AttributeSet set) {
        TQ3Vertex3D v[4] = {{{-3, -3, -1.5f}, 0}, {{3, -3, 1}, 0}, {{3, 3, 0.5f}, 0}, {{-3, 3, -2}, 0}};
        TQ3PolygonData data{4, v, set};
        return Q3Polygon_New(&data);
    };
    TQ3GeometryObject face = slanted(red), edges = slanted(green);
    PixmapTarget target(64, 64, kClear);
    RenderView(target, [&] {
        Q3Object_Submit(face, view);
        Q3FillStyle_Submit(kQ3FillStyleEdges, view);
        Q3Object_Submit(edges, view);
    });
    // Every row the left edge crosses has green on it.
    int rows = 0, shown = 0;
    for (int y = 0; y < 64; ++y) {
        bool red_row = false, green_row = false;
        for (int x = 0; x < 32; ++x) {
            red_row = red_row || IsColor(target.At(x, y), {255, 0, 0});
            green_row = green_row || IsColor(target.At(x, y), {0, 255, 0});
        }
        if (red_row || green_row) ++rows;
        if (green_row) ++shown;
    }
    EXPECT_GT(rows, 20);
    EXPECT_GE(shown, rows - 2) << "of " << rows << " rows";
    for (TQ3Object o : {red, green, face, edges}) Q3Object_Dispose(o);
}

// An immediate mesh's shader array comes from the caller as it is: handles
// that name no shader leave their triangles untextured.
TEST_F(DrawnFeaturesTest, ForgedShaderHandlesOfAnImmediateMeshDrawUntextured) {
    TQ3ShaderObject red = NewSolidShader(255, 0, 0);
    ShadedSquare square;
    square.shaders[0] = red;
    square.shaders[1] = 0x7FFF1234u;
    TQ3AttributeSet yellow = ColorSet({1, 1, 0});
    TQ3TriMeshData data = square.Data(yellow);
    PixmapTarget target(64, 64, kClear);
    RenderView(target, [&] { Q3TriMesh_Submit(&data, view); });
    EXPECT_TRUE(IsColor(target.At(44, 44), {255, 0, 0}));
    EXPECT_TRUE(IsColor(target.At(20, 20), {255, 255, 0}));
    Q3Object_Dispose(red);
    Q3Object_Dispose(yellow);
}

// The colour of the line at column x: the first drawn pixel down rows 38..48.
Rgb LineColorAt(const PixmapTarget& target, int x) {
    for (int y = 38; y <= 48; ++y)
        if (!IsClear(target.At(x, y))) return target.At(x, y);
    return {51, 102, 153};
}

TEST_F(DrawnFeaturesTest, PolylineSegmentsKeepTheirOwnColours) {
    TQ3AttributeSet red = ColorSet({1, 0, 0}), blue = ColorSet({0, 0, 1}), yellow = ColorSet({1, 1, 0});
    TQ3AttributeSet green = ColorSet({0, 1, 0});
    const float y = -2.05f;
    TQ3Vertex3D vertices[4] = {{{-4.5f, y, 0}, 0}, {{-1.5f, y, 0}, 0}, {{1.5f, y, 0}, 0}, {{4.5f, y, 0}, green}};
    TQ3AttributeSet segments[3] = {red, 0, blue};
    TQ3PolyLineData data{4, vertices, segments, yellow};
    TQ3GeometryObject line = Q3PolyLine_New(&data);
    ASSERT_NE(line, 0u);
    PixmapTarget target(64, 64, kClear);
    RenderObjects(target, {line});
    EXPECT_TRUE(IsColor(LineColorAt(target, 15), {255, 0, 0}));
    EXPECT_TRUE(IsColor(LineColorAt(target, 32), {255, 255, 0}));  // no set: the polyline's colour
    // The last segment runs from its own blue to the green of its end vertex.
    const Rgb start = LineColorAt(target, 42), end = LineColorAt(target, 56);
    EXPECT_GT(start.b, start.g);
    EXPECT_GT(end.g, end.b);
    EXPECT_LT(start.r + end.r, 20);
    for (TQ3Object o : {line, red, blue, yellow, green}) Q3Object_Dispose(o);
}

TEST_F(DrawnFeaturesTest, HighlightStyleRecoloursOnlyHighlightedGeometry) {
    TQ3AttributeSet highlight = ColorSet({1, 1, 0});
    TQ3AttributeSet marked = ColorSet({1, 0, 0}, true), plain = ColorSet({1, 0, 0});
    TQ3GeometryObject left = NewSquare(0, 1, marked, -3), middle = NewSquare(0, 1, plain, 0),
                      right = NewSquare(0, 1, marked, 3);
    TQ3StyleObject style = Q3HighlightStyle_New(highlight);
    ASSERT_NE(style, 0u);
    PixmapTarget target(64, 64, kClear);
    RenderView(target, [&] {
        Q3Object_Submit(style, view);
        Q3Object_Submit(left, view);
        Q3Object_Submit(middle, view);
        Q3HighlightStyle_Submit(0, view);  // highlighting off
        Q3Object_Submit(right, view);
    });
    EXPECT_TRUE(IsColor(target.At(15, 32), {255, 255, 0}));
    EXPECT_TRUE(IsColor(target.At(32, 32), {255, 0, 0}));
    EXPECT_TRUE(IsColor(target.At(49, 32), {255, 0, 0}));
    for (TQ3Object o : {style, highlight, marked, plain, left, middle, right}) Q3Object_Dispose(o);
}

// A highlight state holding bits that are no switch value counts as off.
TEST_F(DrawnFeaturesTest, AHighlightStateOfNoKnownValueIsOff) {
    TQ3AttributeSet highlight = ColorSet({1, 1, 0}), odd = ColorSet({1, 0, 0});
    const int32_t garbage = 0x40900000;
    ASSERT_EQ(Q3AttributeSet_Add(odd, kQ3AttributeTypeHighlightState, &garbage), kQ3Success);
    TQ3GeometryObject square = NewSquare(0, 1, odd, 0);
    PixmapTarget target(64, 64, kClear);
    RenderHighlighted(target, highlight, square);
    EXPECT_TRUE(IsColor(target.At(32, 32), {255, 0, 0}));
    for (TQ3Object o : {highlight, odd, square}) Q3Object_Dispose(o);
}

// A highlight's colour wins over the colours a mesh carries per vertex.
TEST_F(DrawnFeaturesTest, HighlightColourWinsOverVertexColours) {
    TQ3AttributeSet highlight = ColorSet({1, 1, 0}), marked = ColorSet({1, 0, 0}, true);
    TQ3AttributeSet blue = ColorSet({0, 0, 1});
    TQ3Vertex3D v[4] = {{{-3, -3, 0}, blue}, {{3, -3, 0}, blue}, {{3, 3, 0}, blue}, {{-3, 3, 0}, blue}};
    TQ3PolygonData data{4, v, marked};
    TQ3GeometryObject square = Q3Polygon_New(&data);
    PixmapTarget target(64, 64, kClear);
    RenderView(target, [&] { Q3Object_Submit(square, view); });
    EXPECT_TRUE(IsColor(target.At(32, 32), {0, 0, 255}));
    RenderHighlighted(target, highlight, square);
    EXPECT_TRUE(IsColor(target.At(32, 32), {255, 255, 0}));
    for (TQ3Object o : {highlight, marked, blue, square}) Q3Object_Dispose(o);
}

// A mesh may mark its triangles highlighted one by one: those take the
// highlight's colour or shader, the others keep their own look.
TEST_F(DrawnFeaturesTest, HighlightReachesTrianglesMarkedOneByOne) {
    TQ3ShaderObject blueTexture = NewSolidShader(0, 0, 255);
    TQ3AttributeSet yellow = ColorSet({1, 1, 0}), textured = Q3AttributeSet_New();
    Q3AttributeSet_Add(textured, kQ3AttributeTypeSurfaceShader, &blueTexture);
    TQ3AttributeSet red = ColorSet({1, 0, 0});
    for (TQ3AttributeSet highlight : {yellow, textured}) {
        TQ3Switch marks[2] = {kQ3On, kQ3Off};
        TQ3GeometryObject mesh = NewMarkedSquare(red, marks);
        ASSERT_NE(mesh, 0u);
        PixmapTarget target(64, 64, kClear);
        RenderHighlighted(target, highlight, mesh);
        EXPECT_TRUE(IsColor(target.At(44, 44), highlight == yellow ? Rgb{255, 255, 0} : Rgb{0, 0, 255}));
        EXPECT_TRUE(IsColor(target.At(20, 20), {255, 0, 0}));
        // Without a highlight style the marks change nothing.
        RenderObjects(target, {mesh});
        EXPECT_TRUE(IsColor(target.At(44, 44), {255, 0, 0}));
        Q3Object_Dispose(mesh);
    }
    for (TQ3Object o : {blueTexture, yellow, textured, red}) Q3Object_Dispose(o);
}

// Marks given through a use array are read as their stored bits too: one of
// no known switch value is off, an unused one is off, a used kQ3On is on.
TEST_F(DrawnFeaturesTest, TriangleMarksThroughAUseArrayOfNoKnownValueAreOff) {
    TQ3AttributeSet yellow = ColorSet({1, 1, 0}), red = ColorSet({1, 0, 0});
    struct Case {
        int32_t marks[2];
        char use[2];
        Rgb first, second;  // triangle 0 is seen at (44, 44), triangle 1 at (20, 20)
    };
    const Case cases[] = {
        {{kQ3On, 0x40900000}, {1, 1}, {255, 255, 0}, {255, 0, 0}},
        {{-7, kQ3On}, {1, 1}, {255, 0, 0}, {255, 255, 0}},
        {{kQ3On, kQ3On}, {0, 1}, {255, 0, 0}, {255, 255, 0}},
    };
    for (const Case& c : cases) {
        int32_t marks[2] = {c.marks[0], c.marks[1]};
        char use[2] = {c.use[0], c.use[1]};
        TQ3GeometryObject mesh = NewMarkedSquare(red, marks, use);
        ASSERT_NE(mesh, 0u);
        PixmapTarget target(64, 64, kClear);
        RenderHighlighted(target, yellow, mesh);
        EXPECT_TRUE(IsColor(target.At(44, 44), c.first)) << c.marks[0] << " " << c.marks[1];
        EXPECT_TRUE(IsColor(target.At(20, 20), c.second)) << c.marks[0] << " " << c.marks[1];
        Q3Object_Dispose(mesh);
    }
    for (TQ3Object o : {yellow, red}) Q3Object_Dispose(o);
}

// Three half-transparent squares one behind the other, submitted front
// first, and a small opaque one far behind them submitted last: seen from
// either side each transparent square tints what lies behind it, nearest
// last, and the opaque square hides what is behind it and shows through
// what is in front.
TEST_F(DrawnFeaturesTest, TransparentSurfacesBlendBackToFrontFromEitherSide) {
    auto set = [](TQ3ColorRGB color, float transparency) {
        TQ3AttributeSet s = ColorSet(color);
        const TQ3ColorRGB through{transparency, transparency, transparency};
        if (transparency < 1) Q3AttributeSet_Add(s, kQ3AttributeTypeTransparencyColor, &through);
        return s;
    };
    TQ3AttributeSet red = set({1, 0, 0}, 0.5f), green = set({0, 1, 0}, 0.5f), blue = set({0, 0, 1}, 0.5f);
    TQ3AttributeSet white = set({1, 1, 1}, 1);
    TQ3GeometryObject squares[] = {NewSquare(1, 1, red), NewSquare(0, 1.5f, green), NewSquare(-1, 2, blue),
                                   NewSquare(-3, 0.5f, white)};
    // Back to front: each layer keeps half of what is behind it.
    auto over = [](std::initializer_list<Rgb> farToNear) {
        double r = 0, g = 0, b = 0;
        bool first = true;
        for (const Rgb& c : farToNear) {
            const double keep = first ? 0.0 : 0.5, add = first ? 1.0 : 0.5;
            r = r * keep + c.r * add, g = g * keep + c.g * add, b = b * keep + c.b * add;
            first = false;
        }
        return Rgb{int(std::lround(r)), int(std::lround(g)), int(std::lround(b))};
    };
    const Rgb clear{51, 102, 153}, r{255, 0, 0}, g{0, 255, 0}, b{0, 0, 255}, w{255, 255, 255};
    struct Side {
        const char* name;
        float z;
        Rgb centre, besideRed;  // at the middle; where only green and blue lie
    } sides[] = {
        {"front", 10, over({w, b, g, r}), over({clear, b, g})},
        {"back", -10, w, over({clear, g, b})},
    };
    for (const Side& side : sides) {
        const TQ3CameraPlacement placement{{0, 0, side.z}, {0, 0, 0}, {0, 1, 0}};
        ASSERT_EQ(Q3Camera_SetPlacement(camera, &placement), kQ3Success);
        // The order of submission changes nothing.
        for (const bool reversed : {false, true}) {
            SCOPED_TRACE(std::string(side.name) + (reversed ? ", blue first" : ", red first"));
            PixmapTarget target(64, 64, kClear);
            if (reversed) RenderObjects(target, {squares[2], squares[1], squares[0], squares[3]});
            else RenderObjects(target, {squares[0], squares[1], squares[2], squares[3]});
            const Rgb centre = target.At(32, 32), beside = target.At(side.z > 0 ? 39 : 24, 32);
            EXPECT_TRUE(IsColor(centre, side.centre, 4)) << centre.r << " " << centre.g << " " << centre.b;
            EXPECT_TRUE(IsColor(beside, side.besideRed, 4)) << beside.r << " " << beside.g << " " << beside.b;
        }
    }
    for (TQ3Object o : {red, green, blue, white, squares[0], squares[1], squares[2], squares[3]}) Q3Object_Dispose(o);
}

// A square that writes only depth cuts a hole through what is drawn behind
// it afterwards; one that writes only colour hides nothing drawn later.
TEST_F(DrawnFeaturesTest, WriteSwitchStyleChoosesTheBuffersWritten) {
    TQ3AttributeSet red = ColorSet({1, 0, 0}), blue = ColorSet({0, 0, 1});
    TQ3GeometryObject nearSquare = NewSquare(1, 1, red), farSquare = NewSquare(-1, 3, blue);
    TQ3StyleObject depthOnly = Q3WriteSwitchStyle_New(kQ3WriteSwitchMaskDepth);
    TQ3StyleObject both = Q3WriteSwitchStyle_New(kQ3WriteSwitchMaskDepth | kQ3WriteSwitchMaskColor);
    ASSERT_NE(depthOnly, 0u);
    PixmapTarget target(64, 64, kClear);
    RenderView(target, [&] {
        Q3Object_Submit(depthOnly, view);
        Q3Object_Submit(nearSquare, view);
        Q3Object_Submit(both, view);
        Q3Object_Submit(farSquare, view);
    });
    EXPECT_TRUE(IsClear(target.At(32, 32)));
    EXPECT_TRUE(IsColor(target.At(32, 18), {0, 0, 255}));
    RenderView(target, [&] {
        Q3WriteSwitchStyle_Submit(kQ3WriteSwitchMaskColor, view);
        Q3Object_Submit(nearSquare, view);
        Q3WriteSwitchStyle_Submit(kQ3WriteSwitchMaskDepth | kQ3WriteSwitchMaskColor, view);
        Q3Object_Submit(farSquare, view);
    });
    EXPECT_TRUE(IsColor(target.At(32, 32), {0, 0, 255}));
    for (TQ3Object o : {red, blue, nearSquare, farSquare, depthOnly, both}) Q3Object_Dispose(o);
}

// Depth ranges order geometry whatever its distance: the far square drawn
// into the front of the depth buffer covers the near one drawn into its back.
TEST_F(DrawnFeaturesTest, DepthRangeStylePutsGeometryInFrontOrBehind) {
    TQ3AttributeSet red = ColorSet({1, 0, 0}), blue = ColorSet({0, 0, 1});
    TQ3GeometryObject nearSquare = NewSquare(1, 1, red), farSquare = NewSquare(-1, 3, blue);
    const TQ3DepthRangeStyleData back{0.9f, 1.0f}, front{0.0f, 0.1f};
    TQ3StyleObject backStyle = Q3DepthRangeStyle_New(&back);
    ASSERT_NE(backStyle, 0u);
    PixmapTarget target(64, 64, kClear);
    RenderView(target, [&] {
        Q3Object_Submit(nearSquare, view);
        Q3Object_Submit(farSquare, view);
    });
    EXPECT_TRUE(IsColor(target.At(32, 32), {255, 0, 0}));
    RenderView(target, [&] {
        Q3Object_Submit(backStyle, view);
        Q3Object_Submit(nearSquare, view);
        Q3DepthRangeStyle_Submit(&front, view);
        Q3Object_Submit(farSquare, view);
    });
    EXPECT_TRUE(IsColor(target.At(32, 32), {0, 0, 255}));
    for (TQ3Object o : {red, blue, nearSquare, farSquare, backStyle}) Q3Object_Dispose(o);
}

TEST_F(DrawnFeaturesTest, BadStyleArgumentsAreRefused) {
    const TQ3DepthRangeStyleData reversed{0.6f, 0.2f}, outside{-0.1f, 1.0f}, beyond{0.0f, 1.5f};
    const TQ3DepthRangeStyleData notNumber{std::nanf(""), 1.0f};
    for (const TQ3DepthRangeStyleData* d : {&reversed, &outside, &beyond, &notNumber}) {
        EXPECT_EQ(Q3DepthRangeStyle_New(d), 0u);
        EXPECT_EQ(LastError(), kQ3ErrorInvalidParameter);
    }
    EXPECT_EQ(Q3DepthRangeStyle_New(nullptr), 0u);
    EXPECT_NE(LastError(), kQ3ErrorNone);
    EXPECT_EQ(Q3WriteSwitchStyle_New(4), 0u);
    EXPECT_EQ(LastError(), kQ3ErrorInvalidParameter);
    TQ3StyleObject notASet = Q3WriteSwitchStyle_New(0);
    ASSERT_NE(notASet, 0u);
    EXPECT_EQ(Q3HighlightStyle_New(notASet), 0u);
    EXPECT_NE(LastError(), kQ3ErrorNone);
    EXPECT_EQ(Q3HighlightStyle_New(0x7FFF1234u), 0u);
    EXPECT_NE(LastError(), kQ3ErrorNone);
    EXPECT_EQ(Q3Style_GetType(notASet), kQ3StyleTypeWriteSwitch);
    // Outside a pass the submits fail like every other.
    EXPECT_EQ(Q3WriteSwitchStyle_Submit(1, view), kQ3Failure);
    EXPECT_EQ(Q3HighlightStyle_Submit(0, view), kQ3Failure);
    Q3Object_Dispose(notASet);
}

// Solids whose axes are left-handed ("flipped") keep their normals pointing
// out: lit from the camera they show the same front as their twins.
TEST_F(DrawnFeaturesTest, FlippedSolidsAreLitOnTheirOutside) {
    AddLight(NewDirectional({0, 0, -1}, 1.0f));
    Q3View_SetLightGroup(view, lights);
    Rgb centre[2];
    for (int flipped = 0; flipped < 2; ++flipped) {
        TQ3EllipsoidData data{{0, 0, 0}, {0, 2, 0}, {3, 0, 0}, {0, 0, flipped ? -1.0f : 1.0f}, 0, 1, 0, 1,
                              kQ3EndCapNone, 0, 0};
        TQ3GeometryObject ellipsoid = Q3Ellipsoid_New(&data);
        ASSERT_NE(ellipsoid, 0u);
        PixmapTarget target(64, 64, kClear);
        RenderView(target, [&] {
            Q3BackfacingStyle_Submit(kQ3BackfacingStyleRemove, view);
            Q3Object_Submit(ellipsoid, view);
        });
        centre[flipped] = target.At(32, 32);
        Q3Object_Dispose(ellipsoid);
    }
    EXPECT_GT(centre[0].Sum(), 600);
    EXPECT_TRUE(IsColor(centre[1], centre[0]));
}

// Styles read from files: a highlight's set nested or flattened into the
// style's container, and the buffers and depth range a file asks for.
TEST_F(DrawnFeaturesTest, StylesReadFromFilesDrawAsTheyAsk) {
    const std::string square = R"(
Container ( Polygon ( 4  -3 -3 0  3 -3 0  3 3 0  -3 3 0 )
    Container ( AttributeSet ( ) DiffuseColor ( 1 0 0 ) HighlightState ( True ) ) ))";
    struct Case {
        const char* styles;
        Rgb centre;
    } cases[] = {
        {"Container ( HighlightStyle ( ) AttributeSet ( ) DiffuseColor ( 1 1 0 ) )", {255, 255, 0}},
        {"Container ( HighlightStyle ( ) Container ( AttributeSet ( ) DiffuseColor ( 0 1 1 ) ) )", {0, 255, 255}},
        {"HighlightStyle ( )", {255, 0, 0}},
        {"WriteSwitchStyle ( 1 )", {51, 102, 153}},
        {"WriteSwitchStyle ( 3 ) DepthRangeStyle ( 0.25 0.5 )", {255, 0, 0}},
    };
    for (const Case& c : cases) {
        ReadResult read;
        ReadAll(std::string("3DMetafile ( 1 6 Normal tableofcontents0> )\n") + c.styles + square, read);
        ASSERT_EQ(read.Count(), read.objects.size()) << c.styles;
        PixmapTarget target(64, 64, kClear);
        RenderView(target, [&] {
            for (TQ3Object o : read.objects) Q3Object_Submit(o, view);
        });
        EXPECT_TRUE(IsColor(target.At(32, 32), c.centre)) << c.styles;
    }
    // Values the styles refuse drop the style and leave the rest.
    for (const char* bad : {"WriteSwitchStyle ( 8 )", "DepthRangeStyle ( 0.8 0.2 )", "DepthRangeStyle ( 0.5 )"}) {
        ReadResult read;
        ReadAll(std::string("3DMetafile ( 1 6 Normal tableofcontents0> )\n") + bad + square, read);
        EXPECT_EQ(read.Count(), 1u) << bad;
        EXPECT_NE(read.First(kQ3GeometryTypePolygon), 0u) << bad;
    }
}

// Binary files carry the same styles under their class codes.
TEST_F(DrawnFeaturesTest, StylesReadFromBinaryFiles) {
    MetafileWriter w(true);
    w.Begin("wrsw").U32(kQ3WriteSwitchMaskColor).End();
    w.Begin("dprg").Floats({0.0f, 0.5f}).End();
    w.Begin("cntr").Leaf("high").Begin("cntr").Leaf("attr").Leaf("kdif", {0, 0, 1}).End().End();
    ReadResult read;
    ReadAll(w.Bytes(), read);
    ASSERT_EQ(read.Count(), 3u);
    EXPECT_EQ(Q3Style_GetType(read.objects[0]), kQ3StyleTypeWriteSwitch);
    EXPECT_EQ(Q3Style_GetType(read.objects[1]), kQ3StyleTypeDepthRange);
    EXPECT_EQ(Q3Style_GetType(read.objects[2]), kQ3StyleTypeHighlight);
    TQ3AttributeSet marked = ColorSet({1, 0, 0}, true);
    TQ3GeometryObject square = NewSquare(0, 3, marked);
    PixmapTarget target(64, 64, kClear);
    RenderView(target, [&] {
        for (TQ3Object o : read.objects) Q3Object_Submit(o, view);
        Q3Object_Submit(square, view);
    });
    EXPECT_TRUE(IsColor(target.At(32, 32), {0, 0, 255}));
    Q3Object_Dispose(square);
    Q3Object_Dispose(marked);
}

}  // namespace
}  // namespace gltest
