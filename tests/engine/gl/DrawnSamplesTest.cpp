// The sample files that show a drawing feature, read and rendered through a
// view and checked by their pixels: a partial disk with a hole, bitmap and
// pixmap markers, a shader per triangle, polyline segment colours, and the
// highlight, depth-range and write-switch styles. Skipped without the
// sample folder.
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "DrawnScene.h"
#include "io/ReadHelpers.h"

namespace gltest {
namespace {

namespace fs = std::filesystem;

class DrawnSamplesTest : public DrawnScene {
protected:
    void SetUp() override {
        DrawnScene::SetUp();
        if (!fs::is_directory(ORVEX_SAMPLES_DIR))
            GTEST_SKIP() << "sample folder " << ORVEX_SAMPLES_DIR << " is absent";
        pixmap = std::make_unique<PixmapTarget>(128, 128, kClear);
    }
    void TearDown() override {
        pixmap.reset();  // its draw context goes before the engine stops
        DrawnScene::TearDown();
    }
    // Reads a sample and renders its objects in order, seen from distance.
    void RenderSample(const std::string& name, float distance) {
        const fs::path path = fs::path(ORVEX_SAMPLES_DIR) / "Models/Test" / name;
        std::ifstream in(path, std::ios::binary);
        ASSERT_TRUE(in) << path;
        const std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), {});
        ReadResult read;
        ReadAll(bytes, read);
        ASSERT_GT(read.Count(), 0u) << name;
        PlaceCamera(distance);
        RenderView(*pixmap, [&] {
            for (TQ3Object o : read.objects)
                if (o) Q3Object_Submit(o, view);
        });
    }
    // How many pixels pass a test.
    template <typename Test>
    int Count(Test test) const {
        int n = 0;
        for (uint32_t y = 0; y < pixmap->height; ++y)
            for (uint32_t x = 0; x < pixmap->width; ++x) n += test(At(int(x), int(y)));
        return n;
    }
    int CountOf(Rgb color) const {
        return Count([&](Rgb c) { return IsColor(c, color, 1); });
    }
    Rgb At(int x, int y) const { return pixmap->At(x, y); }
    std::unique_ptr<PixmapTarget> pixmap;
};

TEST_F(DrawnSamplesTest, PartialDiskHasAHole) {
    RenderSample("Geometry/Disk_PartialC.3dmf", 10);
    EXPECT_TRUE(IsClear(At(64, 64)));
    EXPECT_TRUE(IsColor(At(89, 64), {255, 255, 255}));  // halfway across the ring
    EXPECT_TRUE(IsColor(At(39, 64), {255, 255, 255}));
}

// Five bitmaps around one point: a single dot on it and a label in each
// quadrant its offsets name.
TEST_F(DrawnSamplesTest, BitmapMarkersStandAtTheirOffsets) {
    RenderSample("Geometry/Marker.3dmf", 10);
    EXPECT_TRUE(IsColor(At(64, 64), {255, 255, 255}));
    auto whiteIn = [&](int left, int top) {
        int n = 0;
        for (int y = top; y < top + 12; ++y)
            for (int x = left; x < left + 32; ++x) n += IsColor(At(x, y), {255, 255, 255});
        return n;
    };
    const int all = CountOf({255, 255, 255});
    const int quadrants[4] = {whiteIn(32, 32), whiteIn(96, 32), whiteIn(32, 96), whiteIn(96, 96)};
    for (int q : quadrants) EXPECT_GT(q, 20);
    EXPECT_EQ(all, 1 + quadrants[0] + quadrants[1] + quadrants[2] + quadrants[3]);
}

// A 64 x 64 ramp whose red grows to the right and green downward, its
// corner 32 pixels up and left of the point.
TEST_F(DrawnSamplesTest, PixmapMarkerShowsItsImageUpright) {
    RenderSample("Geometry/PixmapMarker.3dmf", 10);
    for (int row : {0, 17, 63})
        for (int column : {0, 30, 63}) EXPECT_TRUE(IsColor(At(32 + column, 32 + row), {4 * column, 4 * row, 0}, 1));
    EXPECT_TRUE(IsClear(At(31, 31)));
    EXPECT_TRUE(IsClear(At(96, 96)));
}

// Four triangles alternate between two textures, the last two through references.
TEST_F(DrawnSamplesTest, TrianglesShowTheirOwnTextures) {
    RenderSample("Geometry/TriMesh-fancy.3dmf", 80);
    auto greenish = [](Rgb c) { return c.g > 200 && c.r < 60; };
    auto yellowOrRed = [](Rgb c) { return c.r > 200 && c.b < 60; };
    EXPECT_TRUE(greenish(At(45, 55)));
    EXPECT_TRUE(yellowOrRed(At(55, 59)));
    EXPECT_TRUE(greenish(At(73, 59)));
    EXPECT_TRUE(yellowOrRed(At(82, 55)));
}

// Segments 0 and 2 carry blue and red; the others take their vertices' colours.
TEST_F(DrawnSamplesTest, PolylineSegmentsShowTheirColours) {
    RenderSample("Geometry/Polyline-attributes.3dmf", 5);
    EXPECT_GT(Count([](Rgb c) { return c.b > 200 && c.r < 80 && c.g < 80; }), 0);
    EXPECT_GT(CountOf({255, 0, 0}), 0);
    EXPECT_GT(Count([](Rgb c) { return c.g > 200 && c.r < 80 && c.b < 80; }), 0);
}

// The torus and cone are marked highlighted and turn light yellow; the ball is not.
TEST_F(DrawnSamplesTest, HighlightStyleRecoloursTheMarkedShapes) {
    RenderSample("Styles/highlight.3dmf", 6);
    EXPECT_GT(Count([](Rgb c) { return IsColor(c, {255, 255, 77}, 2); }), 1000);
    EXPECT_GT(CountOf({168, 3, 3}), 50);
    EXPECT_EQ(Count([](Rgb c) { return c.b > c.r + 40; }), Count([](Rgb c) { return IsClear(c); }));
}

TEST_F(DrawnSamplesTest, HighlightStyleCanTextureTheMarkedShapes) {
    RenderSample("Styles/highlight-texture.3dmf", 6);
    EXPECT_GT(CountOf({168, 3, 3}), 50);
    EXPECT_EQ(CountOf({48, 54, 153}), 0);  // the torus's own colour
    EXPECT_GT(Count([](Rgb c) { return c.g > 200 && c.r < 40; }), 0);
    EXPECT_GT(Count([](Rgb c) { return c.b > 200 && c.r < 40 && c.g < 40; }), 0);
}

// Three ellipsoids along the line of sight: the farthest is drawn in front
// of the others, the nearest behind them.
TEST_F(DrawnSamplesTest, DepthRangeStyleOrdersTheEllipsoids) {
    RenderSample("Styles/DepthRangeStyle.3dmf", 3);
    EXPECT_TRUE(IsColor(At(64, 64), {3, 3, 168}));
    EXPECT_GT(CountOf({168, 3, 3}), 50);
    EXPECT_GT(CountOf({3, 168, 3}), 50);
}

// The red ellipsoid writes depth only: it never shows and cuts a hole in the
// green one behind it; the green one writes no depth, so the blue one
// drawn after it covers it.
TEST_F(DrawnSamplesTest, WriteSwitchStyleCutsAHoleAndReordersTheEllipsoids) {
    RenderSample("Styles/WriteSwitchStyle.3dmf", 3);
    EXPECT_EQ(Count([](Rgb c) { return c.r > 100; }), 0);
    EXPECT_TRUE(IsColor(At(63, 58), {3, 168, 3}));
    EXPECT_TRUE(IsClear(At(68, 54)));
    EXPECT_TRUE(IsColor(At(60, 64), {3, 3, 168}));
}

}  // namespace
}  // namespace gltest
