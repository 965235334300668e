// Scenes drawn by the OpenGL renderers into pixmaps, checked pixel by pixel.
#include <cmath>

#include "GlScene.h"
#include "geometry/Geometry.h"

namespace gltest {
namespace {

using Draws = std::vector<std::pair<q3::DrawState, q3::MeshView>>;

// Alpha comes first, so red is 0.2. No channel is 0 or 255 and no two are equal, so the background
// is not mistaken for the pure colours the tests draw, and swapped channels show.
constexpr TQ3ColorARGB kClear{1.0f, 0.2f, 0.4f, 0.6f};  // 51, 102, 153

bool Near(Rgb a, Rgb b, int tolerance = 3) {
    return std::abs(a.r - b.r) <= tolerance && std::abs(a.g - b.g) <= tolerance && std::abs(a.b - b.b) <= tolerance;
}

::testing::AssertionResult IsClear(Rgb c) {
    if (Near(c, {51, 102, 153})) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "pixel " << c.r << "," << c.g << "," << c.b << " is not the clear colour";
}

// With lighting off the diffuse colour reaches the pixel as it is, so tests about shape, place or
// facing need no lights and can expect exact colours.
q3::DrawState Unlit(TQ3ColorRGB color) {
    q3::DrawState s = Identity();
    s.lit = false;
    s.diffuse = color;
    return s;
}

// At distance 10 a 60 degree camera sees 2 * 10 * tan(30) = 11.5 units, so in the z = 0 plane one
// unit is about 5.5 pixels of a 64 pixel target and 2.8 of a 32 pixel one. The default square thus
// covers pixels 13 to 18 of 32, and one with half = 4 covers 10 to 53 of 64; the pixels read below
// follow from this.
class RenderTest : public Scene {};

TEST_F(RenderTest, ClearColourWhereNothingIsDrawn) {
    PixmapTarget target(40, 30, kClear);
    Render(target, {});
    for (int y = 0; y < 30; y += 7)
        for (int x = 0; x < 40; x += 9) EXPECT_TRUE(IsClear(target.At(x, y))) << x << "," << y;
}

TEST_F(RenderTest, NullIlluminationDrawsTheColourUnlit) {
    PixmapTarget target(32, 32, kClear);
    Square square;
    Render(target, {{Unlit({0.5f, 0.25f, 1.0f}), square.View()}});  // no lights at all
    EXPECT_TRUE(Near(target.At(16, 16), {128, 64, 255}, 2));
    EXPECT_TRUE(IsClear(target.At(1, 1)));
}

// A polygon that crosses itself is drawn by the even-odd rule: a five-point
// star shows its points and leaves its centre open.
TEST_F(RenderTest, SelfCrossingPolygonIsDrawnEvenOdd) {
    std::vector<TQ3Vertex3D> star;
    for (int i = 0; i < 5; ++i) {
        const float angle = kQ3Pi / 2 + i * 4 * kQ3Pi / 5;  // every second corner of a pentagon
        star.push_back({{5 * std::cos(angle), 5 * std::sin(angle), 0}, 0});
    }
    TQ3PolygonData data{5, star.data(), 0};
    TQ3GeometryObject polygon = Q3Polygon_New(&data);
    ASSERT_NE(polygon, 0u);
    PixmapTarget target(64, 64, kClear);
    Render(target, {{Unlit({1, 1, 0}), q3::Get<q3::Geometry>(polygon, kQ3ShapeTypeGeometry)->Mesh()}});
    // Row 13 lies at y = 3.3, between the inner pentagon (radius 1.9) and the tip at 5, where the
    // outline goes round once. It goes round the centre twice, which is even, so that stays open.
    EXPECT_TRUE(Near(target.At(32, 13), {255, 255, 0}));  // inside the top point
    EXPECT_TRUE(IsClear(target.At(32, 32)));              // the centre
    EXPECT_TRUE(IsClear(target.At(2, 2)));
    Q3Object_Dispose(polygon);
}

TEST_F(RenderTest, RedBoxIsBrighterOnTheFaceTowardAPointLight) {
    AddLight(NewAmbient(0.1f));
    // After the 45 degree turn the right face looks straight at this light, while the left face
    // has it behind its plane and gets only the ambient 0.1, about 26 of 255.
    AddLight(NewPoint({8, 0, 8}, 1.0f, kQ3AttenuationTypeNone));
    PixmapTarget target(64, 64, kClear);
    Cube cube;
    q3::DrawState s = Identity();
    s.diffuse = {1, 0, 0};
    TQ3Matrix4x4 turn, scale;
    Q3Matrix4x4_SetRotate_XYZ(&turn, 0, kQ3Pi / 4, 0);
    Q3Matrix4x4_SetScale(&scale, 2, 2, 2);
    Q3Matrix4x4_Multiply(&scale, &turn, &s.localToWorld);
    Render(target, {{s, cube.View()}});
    // The two visible faces face (-0.7, 0, 0.7) (left) and (0.7, 0, 0.7) (right).
    const Rgb left = target.At(32 - 8, 32), right = target.At(32 + 8, 32);
    EXPECT_GT(right.r, left.r + 60);
    EXPECT_GT(left.r, 10);  // the ambient light still reaches it
    EXPECT_LT(right.g + right.b + left.g + left.b, 8);
}

TEST_F(RenderTest, AttenuationDarkensWithDistance) {
    // One light, or the same light split into five (more than go as uniforms).
    for (int parts : {1, 5}) {
        // Starts above any 8-bit level so that the first comparison passes; after that the level
        // must fall by more than 30 each time: 255, 64, 16.
        int previous = 1000;
        for (TQ3AttenuationType attenuation :
             {kQ3AttenuationTypeNone, kQ3AttenuationTypeInverseDistance, kQ3AttenuationTypeInverseDistanceSquared}) {
            SCOPED_TRACE(testing::Message() << "attenuation " << attenuation << ", " << parts << " lights");
            TQ3GroupObject group = Q3LightGroup_New();
            for (int i = 0; i < parts; ++i) {
                TQ3LightObject light = NewPoint({0, 0, 4}, 1.0f / parts, attenuation);  // 4 in front of the square
                Q3Group_AddObject(group, light);
                Q3Object_Dispose(light);
            }
            // Render lights the scene from the lights member, so the group built here takes its
            // place for one draw. The second swap puts the fixture's own group back before this
            // one is disposed.
            std::swap(group, lights);
            PixmapTarget target(32, 32, kClear);
            Square square;
            q3::MeshView mesh = square.View();
            mesh.normals = nullptr;  // lit per pixel, so the centre sees exactly distance 4
            Render(target, {{Identity(), mesh}});
            std::swap(group, lights);
            Q3Object_Dispose(group);
            const Rgb c = target.At(16, 16);
            EXPECT_LT(c.r, previous - 30);
            previous = c.r;
            // White light on a white square: the expected level is 1, 1/4 and 1/16.
            const float expected[] = {1.0f, 0.25f, 0.0625f};
            EXPECT_NEAR(c.r, 255 * expected[attenuation], 6);
        }
    }
}

TEST_F(RenderTest, MoreLightsThanGlsFixedLimitAllCount) {
    auto brightness = [&](int count) {
        TQ3GroupObject group = Q3LightGroup_New();
        for (int i = 0; i < count; ++i) {
            TQ3LightObject light = NewDirectional({0, 0, -1}, 0.05f);
            Q3Group_AddObject(group, light);
            Q3Object_Dispose(light);
        }
        std::swap(group, lights);
        PixmapTarget target(16, 16, kClear);
        Square square;
        Render(target, {{Identity(), square.View()}});
        std::swap(group, lights);
        Q3Object_Dispose(group);
        return target.At(8, 8).r;
    };
    // Eight lights of 0.05 give 0.4, or 102, and sixteen give 0.8, or 204. If those past the
    // eighth were dropped, both would read 102. The sum stays below 1 so that clamping cannot hide
    // a missing light.
    EXPECT_NEAR(brightness(8), 0.40 * 255, 4);
    EXPECT_NEAR(brightness(16), 0.80 * 255, 4);
}

struct FogCase {
    const char* name;
    TQ3FogMode mode;
    float start, end, density;
    float expected;  // fraction of the white square left at distance 10
};

TEST_F(RenderTest, FogBlendsTowardTheFogColour) {
    const FogCase cases[] = {
        {"linear half way", kQ3FogModeLinear, 5, 15, 0, 0.5f},
        {"linear before start", kQ3FogModeLinear, 20, 30, 0, 1.0f},
        {"linear past end", kQ3FogModeLinear, 2, 8, 0, 0.0f},
        {"exponential", kQ3FogModeExponential, 0, 0, 0.1f, std::exp(-1.0f)},
        {"exponential squared", kQ3FogModeExponentialSquared, 0, 0, 0.1f, std::exp(-1.0f)},
    };
    // At distance 10 the linear cases give (15 - 10) / (15 - 5) = 0.5, (30 - 10) / 10 = 2 held to
    // 1, and (8 - 10) / 6 < 0 held to 0. For the exponential ones density times distance is 1, and
    // so is its square, so both give e^-1, a level of 94.
    for (const FogCase& c : cases) {
        SCOPED_TRACE(c.name);
        PixmapTarget target(32, 32, kClear);
        Square square;
        q3::DrawState s = Unlit({1, 1, 1});
        s.fog = {kQ3On, c.mode, c.start, c.end, c.density, {0, 0, 0, 0}};
        Render(target, {{s, square.View()}});
        const int level = int(std::lround(255 * c.expected));
        EXPECT_TRUE(Near(target.At(16, 16), {level, level, level}, 4))
            << target.At(16, 16).r << " expected " << level;
    }
}

TEST_F(RenderTest, BackFacesRemovedShownAndFlipped) {
    // The two lights add up to 1, so a face turned to the directional light reads 255 and one
    // turned away reads 0.2 * 255 = 51.
    AddLight(NewAmbient(0.2f));
    AddLight(NewDirectional({0, 0, -1}, 0.8f));  // shines from the camera
    // A square whose front faces away from the camera.
    Square square;
    square.triangles = {{{0, 2, 1}}, {{0, 3, 2}}};
    square.normals.assign(4, {0, 0, -1});
    struct Case {
        TQ3BackfacingStyle style;
        bool drawn;
        int red;
    } cases[] = {{kQ3BackfacingStyleRemove, false, 0},
                 {kQ3BackfacingStyleBoth, true, 51},     // normals away from the light: ambient only
                 {kQ3BackfacingStyleFlip, true, 255}};  // reversed normals face the light
    for (const Case& c : cases) {
        SCOPED_TRACE(c.style);
        PixmapTarget target(32, 32, kClear);
        q3::DrawState s = Identity();
        s.backfacing = c.style;
        s.diffuse = {1, 1, 1};
        Render(target, {{s, square.View()}});
        if (!c.drawn) {
            EXPECT_TRUE(IsClear(target.At(16, 16)));
        } else {
            EXPECT_NEAR(target.At(16, 16).r, c.red, 4);
        }
    }
}

TEST_F(RenderTest, BackFacesOfAMeshWithoutNormalsFollowTheStyleToo) {
    AddLight(NewDirectional({0, 0, -1}, 1.0f));
    Square square;
    square.triangles = {{{0, 2, 1}}, {{0, 3, 2}}};
    q3::MeshView mesh = square.View();
    mesh.normals = nullptr;  // the face's own normal points away from the light
    // With no ambient light the two styles are as far apart as they can be: the plane's normal (0,
    // 0, -1) gets nothing, and its reverse gets the full 1.0.
    for (auto [style, red] : {std::pair{kQ3BackfacingStyleBoth, 0}, std::pair{kQ3BackfacingStyleFlip, 255}}) {
        PixmapTarget target(32, 32, kClear);
        q3::DrawState s = Identity();
        s.backfacing = style;
        Render(target, {{s, mesh}});
        EXPECT_NEAR(target.At(16, 16).r, red, 4) << style;
    }
}

TEST_F(RenderTest, WireframeShowsEdgesOnly) {
    PixmapTarget wire(64, 64, kClear), filled(64, 64, kClear);
    Square square(0.0f, 4.0f);
    Render(wire, {{Unlit({1, 1, 1}), square.View()}}, kQ3RendererTypeWireFrame);
    Render(filled, {{Unlit({1, 1, 1}), square.View()}});
    EXPECT_TRUE(IsClear(wire.At(40, 40)));
    EXPECT_TRUE(Near(filled.At(40, 40), {255, 255, 255}));
    // The square's outline shows; the diagonal of its two triangles does not.
    EXPECT_TRUE(IsClear(wire.At(32, 32)));
    // White sums to 765 and the background to 306, so 600 separates them. A side of 8 units is
    // about 44 pixels, so four come to about 177; the diagonal would add enough to pass the upper
    // bound of 200.
    int edgePixels = 0;
    for (int x = 0; x < 64; ++x)
        for (int y = 0; y < 64; ++y) edgePixels += wire.At(x, y).Sum() > 600;
    EXPECT_GT(edgePixels, 4 * 40);
    EXPECT_LT(edgePixels, 4 * 50);
}

TEST_F(RenderTest, WireframeKeepsEdgesBetweenFacesAtAnAngle) {
    // Two triangles folded along their shared edge (x = 0): all five edges show.
    const TQ3Point3D points[] = {{-3, -3, -2}, {0, -3, 0}, {0, 3, 0}, {3, -3, -2}};
    // Both triangles use corners 1 and 2. The outer corners lie 2 units back, so the faces are not
    // in one plane and the edge between them must stay, unlike the square's diagonal.
    const TQ3TriMeshTriangleData triangles[] = {{{0, 1, 2}}, {{1, 3, 2}}};
    q3::MeshView mesh;
    mesh.numPoints = 4;
    mesh.points = points;
    mesh.numTriangles = 2;
    mesh.triangles = triangles;
    PixmapTarget wire(64, 64, kClear);
    Render(wire, {{Unlit({1, 1, 1}), mesh}}, kQ3RendererTypeWireFrame);
    int fold = 0;
    // x = 0 falls on the border between columns 31 and 32, so a line in either one counts; 16 rows
    // are tried and 13 must show it.
    for (int y = 24; y < 40; ++y) fold += wire.At(32, y).Sum() > 600 || wire.At(31, y).Sum() > 600;
    EXPECT_GT(fold, 12);
}

TEST_F(RenderTest, EdgeAndPointFillStyles) {
    Square square(0.0f, 4.0f);
    for (TQ3FillStyle fill : {kQ3FillStyleEdges, kQ3FillStylePoints}) {
        PixmapTarget target(64, 64, kClear);
        q3::DrawState s = Unlit({1, 1, 1});
        s.fill = fill;
        Render(target, {{s, square.View()}});
        EXPECT_TRUE(IsClear(target.At(40, 40))) << fill;
    }
}

TEST_F(RenderTest, MeshLandsWhereTheCameraFrustumSaysItLies) {
    PixmapTarget target(80, 60, kClear);
    TQ3CameraObject camera = NewCamera(80.0f / 60.0f);
    TQ3Matrix4x4 worldToFrustum;
    ASSERT_EQ(Q3Camera_GetWorldToFrustum(camera, &worldToFrustum), kQ3Success);
    Q3Object_Dispose(camera);
    const TQ3Point3D where{2.5f, 1.5f, 1.0f};
    TQ3Point3D frustum;
    Q3Point3D_Transform(&where, &worldToFrustum, &frustum);
    // Frustum x and y run from -1 to 1 and pixel rows run downward, so y is turned round. Here x =
    // 0.36 gives 54.4, column 54, and y = 0.29 gives 21.3, row 21.
    const int px = int(std::floor((frustum.x + 1) / 2 * 80)), py = int(std::floor((1 - frustum.y) / 2 * 60));

    // At this size the square is just under one pixel wide, so it fills the computed pixel and
    // nothing 4 pixels away.
    Square dot(0.0f, 0.08f);
    q3::DrawState s = Unlit({1, 1, 0});
    Q3Matrix4x4_SetTranslate(&s.localToWorld, where.x, where.y, where.z);
    Render(target, {{s, dot.View()}});
    EXPECT_TRUE(Near(target.At(px, py), {255, 255, 0})) << px << "," << py;
    EXPECT_TRUE(IsClear(target.At(px + 4, py)));
    EXPECT_TRUE(IsClear(target.At(px, py + 4)));
    EXPECT_TRUE(IsClear(target.At(80 - px, py)));
}

TEST_F(RenderTest, PerTriangleAndPerVertexColours) {
    Square square(0.0f, 4.0f);
    const TQ3ColorRGB triangleColors[] = {{1, 0, 0}, {0, 0, 1}};
    q3::MeshView mesh = square.View();
    mesh.triangleColors = triangleColors;
    PixmapTarget target(64, 64, kClear);
    Render(target, {{Unlit({1, 1, 1}), mesh}});
    EXPECT_TRUE(Near(target.At(40, 40), {255, 0, 0}));  // triangle 0 (lower right)
    EXPECT_TRUE(Near(target.At(24, 24), {0, 0, 255}));  // triangle 1 (upper left)

    // Vertex colours win over triangle colours.
    const TQ3ColorRGB vertexColors[] = {{0, 1, 0}, {0, 1, 0}, {0, 1, 0}, {0, 1, 0}};
    mesh.colors = vertexColors;
    PixmapTarget green(64, 64, kClear);
    Render(green, {{Unlit({1, 1, 1}), mesh}});
    // triangleColors is still set, so red here would mean the wrong array won.
    EXPECT_TRUE(Near(green.At(40, 40), {0, 255, 0}));
}

TEST_F(RenderTest, FlatInterpolationUsesTriangleNormals) {
    AddLight(NewDirectional({0, 0, -1}, 1.0f));
    Square square(0.0f, 4.0f);
    // Vertex normals tilted away; the triangle normals face the light.
    square.normals.assign(4, {1, 0, 0});
    const TQ3Vector3D triangleNormals[] = {{0, 0, 1}, {0, 0, 1}};
    q3::MeshView mesh = square.View();
    mesh.triangleNormals = triangleNormals;
    PixmapTarget smooth(64, 64, kClear), flat(64, 64, kClear);
    Render(smooth, {{Identity(), mesh}});
    q3::DrawState s = Identity();
    s.interpolation = kQ3InterpolationStyleNone;
    Render(flat, {{s, mesh}});
    EXPECT_LT(smooth.At(40, 40).r, 10);
    EXPECT_GT(flat.At(40, 40).r, 245);
}

TEST_F(RenderTest, FlatInterpolationWithoutTriangleNormalsLightsEachFaceFromItsPlane) {
    AddLight(NewDirectional({0, 0, -1}, 1.0f));
    Square square(0.0f, 4.0f);
    // Flat shading that took one corner's normal for a face would leave triangle 0 black, as its
    // corners 0 to 2 all lie sideways to the light; so a pixel of each triangle is read.
    square.normals = {{1, 0, 0}, {1, 0, 0}, {1, 0, 0}, {0, 0, 1}};  // only the last corner faces the light
    q3::DrawState s = Identity();
    s.interpolation = kQ3InterpolationStyleNone;
    PixmapTarget target(64, 64, kClear);
    Render(target, {{s, square.View()}});
    // Both triangles are evenly lit by their plane, whatever their corners say.
    EXPECT_GT(target.At(40, 40).r, 245);
    EXPECT_GT(target.At(24, 24).r, 245);
}

TEST_F(RenderTest, ClockwiseOrientationTurnsTheFrontRound) {
    Square square;  // counter-clockwise seen from the camera
    q3::DrawState s = Unlit({1, 1, 1});
    s.backfacing = kQ3BackfacingStyleRemove;
    PixmapTarget front(32, 32, kClear), back(32, 32, kClear);
    Render(front, {{s, square.View()}});
    s.orientation = kQ3OrientationStyleClockwise;
    Render(back, {{s, square.View()}});
    EXPECT_TRUE(Near(front.At(16, 16), {255, 255, 255}));
    EXPECT_TRUE(IsClear(back.At(16, 16)));
}

TEST_F(RenderTest, TransparencyBlendsWithWhatIsBehind) {
    Square square;
    q3::DrawState s = Unlit({1, 0, 0});
    s.alpha = 0.5f;
    PixmapTarget target(32, 32, kClear);
    Render(target, {{s, square.View()}});
    // Half of each: (255 + 51) / 2 = 153, 102 / 2 = 51 and 153 / 2 = 76.5.
    EXPECT_TRUE(Near(target.At(16, 16), {153, 51, 76}, 4));
}

// A transparent surface, drawn at the end of the pass, is lit, placed and
// faced as the same surface drawn opaque: only the blend differs.
TEST_F(RenderTest, ATransparentSurfaceIsLitAndPlacedAsItsOpaqueSelf) {
    AddLight(NewAmbient(0.2f));
    AddLight(NewPoint({6, 2, 6}, 1.0f, kQ3AttenuationTypeNone));
    Cube cube;
    q3::DrawState s = Identity();
    s.diffuse = {1, 0.5f, 0};
    // Without back faces a cube covers each pixel at most once, so one blend with the background
    // gives the expected colour; far faces showing through would add a second.
    s.backfacing = kQ3BackfacingStyleRemove;
    TQ3Matrix4x4 turn, mirror, scaled;
    Q3Matrix4x4_SetRotate_XYZ(&turn, 0.3f, kQ3Pi / 5, 0);
    Q3Matrix4x4_SetScale(&mirror, -2, 1.5f, 2);  // mirrored: the winding turns round
    // The scale acts first and the turn second, so the cube stays a box; an uneven scale after the
    // turn would skew it.
    Q3Matrix4x4_Multiply(&mirror, &turn, &scaled);
    for (const TQ3InterpolationStyle interpolation : {kQ3InterpolationStyleVertex, kQ3InterpolationStyleNone}) {
        s.interpolation = interpolation;
        s.localToWorld = scaled;
        s.alpha = 1.0f;
        PixmapTarget opaque(64, 64, kClear), clear(64, 64, kClear);
        Render(opaque, {{s, cube.View()}});
        s.alpha = 0.5f;
        Render(clear, {{s, cube.View()}});
        for (int y = 4; y < 64; y += 6)
            for (int x = 4; x < 64; x += 6) {
                const Rgb o = opaque.At(x, y), c = clear.At(x, y);
                // The average of surface and clear colour. Where the cube is absent o is the clear
                // colour itself and the average changes nothing, so the same check holds for
                // background pixels.
                const Rgb want{(o.r + 51 + 1) / 2, (o.g + 102 + 1) / 2, (o.b + 153 + 1) / 2};
                EXPECT_TRUE(Near(c, want, 4)) << x << "," << y << ": " << c.r << " " << c.g << " " << c.b
                                              << " for opaque " << o.r << " " << o.g << " " << o.b;
            }
    }
}

TEST_F(RenderTest, PixelInterpolationLightsEveryPixel) {
    AddLight(NewPoint({0, 0, 4}, 1.0f, kQ3AttenuationTypeNone));
    // From a corner at (4, 4, 0) the light lies along (-4, -4, 4), so the cosine is 4 / sqrt(48) =
    // 0.577. All four corners have this value, so interpolating gives it at the centre too.
    Square square(0.0f, 4.0f);  // its corners see the light at a slant
    PixmapTarget vertex(64, 64, kClear), pixel(64, 64, kClear);
    Render(vertex, {{Identity(), square.View()}});
    q3::DrawState s = Identity();
    s.interpolation = kQ3InterpolationStylePixel;
    Render(pixel, {{s, square.View()}});
    EXPECT_NEAR(vertex.At(32, 32).r, 0.577 * 255, 8);  // the corners' light, interpolated
    EXPECT_GT(pixel.At(32, 32).r, 250);                // the light straight ahead
}

TEST_F(RenderTest, NearerGeometryHidesFartherGeometry) {
    Square near(1.0f, 1.0f), far(-1.0f, 2.0f);
    PixmapTarget target(32, 32, kClear);
    // The near square is drawn first, so without a depth test the green one would paint over it.
    Render(target, {{Unlit({1, 0, 0}), near.View()}, {Unlit({0, 1, 0}), far.View()}});
    EXPECT_TRUE(Near(target.At(16, 16), {255, 0, 0}));
}

TEST_F(RenderTest, LinesAndMarkersAreDrawnAndBadIndicesRefused) {
    const TQ3Point3D points[] = {{-3, 0, 0}, {3, 0, 0}, {0, 2, 0}};
    const TQ3Uns32 lines[] = {0, 1};
    const TQ3Uns32 markers[] = {2};
    q3::MeshView mesh;
    mesh.numPoints = 3;
    mesh.points = points;
    mesh.numLines = 1;
    mesh.lines = lines;
    mesh.numMarkers = 1;
    mesh.markers = markers;
    PixmapTarget target(64, 64, kClear);
    Render(target, {{Unlit({1, 1, 1}), mesh}});
    int lit = 0;
    // The line is 6 units long, about 33 pixels, and y = 0 falls between rows 31 and 32. The
    // marker at y = 2 is about 11 rows higher and adds nothing to the count.
    for (int x = 0; x < 64; ++x) lit += target.At(x, 32).Sum() > 600 || target.At(x, 31).Sum() > 600;
    EXPECT_GT(lit, 20);

    const TQ3Uns32 bad[] = {0, 7};
    mesh.lines = bad;
    // With the markers gone the line is the one thing wrong with the mesh: index 7 lies past its 3
    // points and would be read outside the array.
    mesh.numMarkers = 0;
    PixmapTarget untouched(64, 64, kClear);
    Render(untouched, {{Unlit({1, 1, 1}), mesh}});
    EXPECT_EQ(LastError(), kQ3ErrorInvalidData);
    EXPECT_TRUE(IsClear(untouched.At(32, 32)));
}

}  // namespace
}  // namespace gltest
