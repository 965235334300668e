// Big pictures are drawn one tile a pass. The same scene drawn in tiles and
// whole must give the same pixels (up to the rasteriser's rounding at the
// seams): lights, fog, transparency, the background, lines, points, the
// wireframe renderer and markers, whose pixels are placed on the screen.
#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "DrawnScene.h"

namespace gltest {
namespace {

// A side that puts seams through everything in the picture below.
constexpr TQ3Int32 kSmallTiles = 37;
constexpr uint32_t kWidth = 200, kHeight = 150;

TQ3AttributeSet ColorSet(TQ3ColorRGB color, float transparency = 1.0f) {
    TQ3AttributeSet set = Q3AttributeSet_New();
    Q3AttributeSet_Add(set, kQ3AttributeTypeDiffuseColor, &color);
    if (transparency < 1.0f) {
        const TQ3ColorRGB through{transparency, transparency, transparency};
        Q3AttributeSet_Add(set, kQ3AttributeTypeTransparencyColor, &through);
    }
    return set;
}

class TiledPictureTest : public DrawnScene {
protected:
    void SetUp() override {
        DrawnScene::SetUp();
        aspect = float(kWidth) / kHeight;
        if (camera) Q3Object_Dispose(camera);
        camera = NewCamera(aspect, 10.0f);
        Q3View_SetCamera(view, camera);
        AddLight(NewAmbient(0.25f));
        AddLight(NewDirectional({-0.3f, -0.4f, -1}, 0.6f));
        AddLight(NewPoint({2, 2, 4}, 0.8f, kQ3AttenuationTypeInverseDistance));
        Q3View_SetLightGroup(view, lights);

        red = ColorSet({1, 0, 0});
        glass = ColorSet({0.2f, 0.4f, 1}, 0.4f);
        yellow = ColorSet({1, 1, 0});
        TQ3BoxData box{{-2, -1.5f, -2}, {0, 0, 3}, {3, 0, 0}, {0, 3, 0}, nullptr, red};
        objects.push_back(Q3Box_New(&box));
        TQ3Vertex3D pane[4] = {{{-3, -2, 1.5f}, 0}, {{1.5f, -2, 1.5f}, 0}, {{1.5f, 1, 1.5f}, 0}, {{-3, 1, 1.5f}, 0}};
        TQ3PolygonData polygon{4, pane, glass};
        objects.push_back(Q3Polygon_New(&polygon));
        TQ3Vertex3D line[3] = {{{-5, -3, 0}, 0}, {{0.3f, 2.7f, 1}, 0}, {{5, -2.9f, -1}, 0}};
        TQ3PolyLineData polyline{3, line, nullptr, yellow};
        objects.push_back(Q3PolyLine_New(&polyline));
        TQ3PointData point{{1.01f, 0.52f, 2}, yellow};
        objects.push_back(Q3Point_New(&point));
        // Markers of 16 x 12 pixels in a checker of 2-pixel cells, placed so
        // that the seams cut them.
        for (int y = 0; y < 12; ++y)
            for (int x = 0; x < 2; ++x) bits[y * 2 + x] = ((y / 2) % 2) ? 0x33 : 0xCC;
        for (const TQ3Point3D& at : {TQ3Point3D{-3.3f, 2.1f, 0}, TQ3Point3D{0.1f, -0.2f, 2.5f},
                                     TQ3Point3D{3.7f, 1.3f, 0}, TQ3Point3D{2.2f, -2.6f, 0}}) {
            TQ3MarkerData marker{at, -8, -6, {bits, 16, 12, 2, kQ3EndianBig}, yellow};
            objects.push_back(Q3Marker_New(&marker));
        }
        for (TQ3Object o : objects) ASSERT_NE(o, 0u);
    }
    void TearDown() override {
        q3::SetPictureTileSide(0);
        for (TQ3Object o : objects) Q3Object_Dispose(o);
        for (TQ3Object o : {red, glass, yellow}) Q3Object_Dispose(o);
        DrawnScene::TearDown();
    }

    // The scene under `styles`, drawn with tiles of the given side (0: the
    // default, which draws this picture whole). Counts the traversals.
    std::vector<uint8_t> Draw(TQ3Int32 tileSide, const std::function<void()>& styles, int* traversals = nullptr,
                              const std::vector<uint8_t>* under = nullptr) {
        q3::SetPictureTileSide(tileSide);
        PixmapTarget target(kWidth, kHeight, kClear);
        if (under) {
            // Drawn over what the target holds, without clearing it first.
            target.pixels = *under;
            Q3Object_Dispose(target.context);
            TQ3PixmapDrawContextData data{};
            data.drawContextData.clearImageMethod = kQ3ClearMethodNone;
            data.pixmap = {target.pixels.data(), kWidth, kHeight, kWidth * 3, 24, kQ3PixelTypeRGB24, kQ3EndianBig,
                           kQ3EndianLittle};
            target.context = Q3PixmapDrawContext_New(&data);
        }
        EXPECT_EQ(Q3View_SetDrawContext(view, target.context), kQ3Success);
        EXPECT_EQ(Q3View_StartRendering(view), kQ3Success) << Q3Error_Get(nullptr);
        int count = 0;
        TQ3ViewStatus status;
        do {
            ++count;
            styles();
            for (TQ3Object o : objects) Q3Object_Submit(o, view);
            status = Q3View_EndRendering(view);
        } while (status == kQ3ViewStatusRetraverse && count < 100);
        EXPECT_EQ(status, kQ3ViewStatusDone);
        if (traversals) *traversals = count;
        return target.pixels;
    }

    // Pixels whose channels differ by more than a rounding step.
    static int Differing(const std::vector<uint8_t>& a, const std::vector<uint8_t>& b, std::string* where) {
        int count = 0;
        for (size_t i = 0; i < a.size(); i += 3) {
            int worst = 0;
            for (size_t c = 0; c < 3; ++c) worst = std::max(worst, std::abs(int(a[i + c]) - int(b[i + c])));
            if (worst <= 2) continue;
            if (++count <= 5) {
                const size_t pixel = i / 3;
                *where += " (" + std::to_string(pixel % kWidth) + "," + std::to_string(pixel / kWidth) + ") by " +
                          std::to_string(worst);
            }
        }
        return count;
    }

    std::vector<TQ3Object> objects;
    TQ3AttributeSet red = 0, glass = 0, yellow = 0;
    TQ3Uns8 bits[24] = {};
};

TEST_F(TiledPictureTest, TilesGiveTheWholePicturesPixels) {
    const TQ3FogStyleData fog{kQ3On, kQ3FogModeLinear, 5, 15, 1, {1, 0.8f, 0.8f, 0.8f}};
    struct Case {
        const char* name;
        TQ3ObjectType renderer;
        std::function<void()> styles;
        bool overPicture;  // drawn over the target's pixels instead of clearing them
    };
    const Case cases[] = {
        {"shaded", kQ3RendererTypeInteractive, [] {}, false},
        {"fog", kQ3RendererTypeInteractive, [&] { Q3FogStyle_Submit(&fog, view); }, false},
        {"wireframe renderer", kQ3RendererTypeWireFrame, [] {}, false},
        {"edges fill", kQ3RendererTypeInteractive, [&] { Q3FillStyle_Submit(kQ3FillStyleEdges, view); }, false},
        {"over the target", kQ3RendererTypeInteractive, [] {}, true},
    };
    // A picture to draw over: a gradient nothing in the scene matches.
    std::vector<uint8_t> under(kWidth * kHeight * 3);
    for (size_t i = 0; i < under.size(); ++i) under[i] = uint8_t((i * 7 / 3) % 251);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (renderer) Q3Object_Dispose(renderer);
        renderer = Q3Renderer_NewFromType(c.renderer);
        ASSERT_EQ(Q3View_SetRenderer(view, renderer), kQ3Success);
        int wholeTraversals = 0, tiledTraversals = 0;
        const std::vector<uint8_t> whole = Draw(0, c.styles, &wholeTraversals, c.overPicture ? &under : nullptr);
        const std::vector<uint8_t> tiled =
            Draw(kSmallTiles, c.styles, &tiledTraversals, c.overPicture ? &under : nullptr);
        EXPECT_EQ(wholeTraversals, 1);
        EXPECT_EQ(tiledTraversals, 6 * 5);  // ceil(200 / 37) columns, ceil(150 / 37) rows
        std::string where;
        // Edges that fall on a pixel centre may round either way at a seam.
        EXPECT_LE(Differing(whole, tiled, &where), int(kWidth * kHeight / 1000)) << where;
        // The scene did draw something other than the background.
        EXPECT_GT(std::count_if(whole.begin(), whole.end(), [](uint8_t v) { return v > 160; }), 1000);
    }
}

// Markers are pixel pictures: every one of their pixels lands where it
// does in the whole picture, whichever tile holds it.
TEST_F(TiledPictureTest, MarkersKeepEveryPixelAcrossSeams) {
    auto onlyMarkers = [&] {
        std::vector<TQ3Object> kept(objects.end() - 4, objects.end());
        objects.erase(objects.end() - 4, objects.end());
        std::swap(objects, kept);
        return kept;
    };
    std::vector<TQ3Object> others = onlyMarkers();
    const std::vector<uint8_t> whole = Draw(0, [] {});
    for (TQ3Int32 side : {kSmallTiles, 16, 61}) {
        SCOPED_TRACE(side);
        std::string where;
        EXPECT_EQ(Differing(whole, Draw(side, [] {}), &where), 0) << where;
    }
    objects.insert(objects.end(), others.begin(), others.end());
}

// Tiles are passes of their own, and the caller's retraverse requests still
// start the whole picture over after the last tile.
TEST_F(TiledPictureTest, RetraverseRequestsRedrawEveryTile) {
    const std::vector<uint8_t> once = Draw(kSmallTiles, [] {});
    ASSERT_EQ(Q3View_SetRetraverseRequests(view, 1), kQ3Success);
    int traversals = 0;
    const std::vector<uint8_t> twice = Draw(kSmallTiles, [] {}, &traversals);
    EXPECT_EQ(traversals, 2 * 6 * 5);
    EXPECT_EQ(once, twice);
}

// However small the tiles are asked to be, a picture takes at most 8 x 8
// tiles, so callers that stop after 100 traversals get all of it.
TEST_F(TiledPictureTest, TilesGrowRatherThanPassTheTraversalLimit) {
    int traversals = 0;
    const std::vector<uint8_t> tiled = Draw(3, [] {}, &traversals);
    EXPECT_EQ(traversals, 64);
    std::string where;
    EXPECT_LE(Differing(Draw(0, [] {}), tiled, &where), int(kWidth * kHeight / 1000)) << where;
}

}  // namespace
}  // namespace gltest
