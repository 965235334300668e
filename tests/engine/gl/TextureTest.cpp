// Texture shaders on the interactive renderer: pixel types, alpha, mipmaps
// and the cache noticing changed pixels.
#include <cstring>

#include <fstream>

#include "GlScene.h"
#include "gl/GlContext.h"
#include "gl/TextureCache.h"

namespace gltest {
namespace {

// Alpha comes first, so the colour is the last three numbers times 255: 0.2 gives 51. No channel
// is 0 or 255, which tells the background from the pure reds, greens and blues drawn over it.
constexpr TQ3ColorARGB kClear{1.0f, 0.2f, 0.4f, 0.6f};  // 51, 102, 153

::testing::AssertionResult Near(Rgb a, Rgb b, int tolerance = 3) {
    // Each channel is held to the tolerance by itself; the differences are not summed. The default
    // of 3 leaves room for rounding to 8 bits.
    if (std::abs(a.r - b.r) <= tolerance && std::abs(a.g - b.g) <= tolerance && std::abs(a.b - b.b) <= tolerance)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "drew " << a.r << "," << a.g << "," << a.b;
}

// Sampled near a texel centre, linear filtering still mixes in a little of the next texel.
constexpr int kFiltered = 12;

// Tests build a shader with NewShader, draw it with DrawTextured and dispose of the shader
// themselves. A shader of 0 means the texture could not be made, so each test asserts on it before
// drawing.
class TextureTest : public Scene {
protected:
    // A texture shader over a copy of the pixels (or over them in place).
    TQ3ShaderObject NewShader(std::vector<uint8_t>& pixels, uint32_t w, uint32_t h, uint32_t rowBytes,
                              TQ3PixelType type, TQ3Endian order, bool inPlace = false) {
        // In place, the storage works on the vector's own memory, so the vector must outlive the
        // shader and must not grow. Otherwise the storage starts from a copy and later edits to
        // the vector do not reach it.
        TQ3StorageObject storage = inPlace ? Q3MemoryStorage_NewBuffer(pixels.data(), TQ3Uns32(pixels.size()),
                                                                        TQ3Uns32(pixels.size()))
                                           : Q3MemoryStorage_New(pixels.data(), TQ3Uns32(pixels.size()));
        // Bits per pixel come from the row: 8 bytes over 2 pixels is 4 * 8 = 32, and 4 bytes over
        // 2 is 16. That only holds for rows without padding and a width above 0.
        TQ3StoragePixmap pixmap{storage, w, h, rowBytes, (type == kQ3PixelTypeRGB24 ? 24u : rowBytes / w * 8),
                                type, kQ3EndianBig, order};
        TQ3TextureObject texture = Q3PixmapTexture_New(&pixmap);
        TQ3ShaderObject shader = texture ? Q3TextureShader_New(texture) : 0;
        // Only the test's own references go here. The shader keeps what it needs, since the tests
        // draw with it after this.
        if (texture) Q3Object_Dispose(texture);
        if (storage) Q3Object_Dispose(storage);
        return shader;
    }
    // Draws a whole fresh frame and returns one pixel of it. The square is about 46 pixels wide
    // around the middle of 64: x = 43 has its centre 11.5 pixels right of the middle, and 0.5 +
    // 11.5 / 46 gives u = 0.75.
    Rgb DrawTextured(TQ3ShaderObject shader, int x = 32, int y = 32) {
        PixmapTarget target(64, 64, kClear);
        Square square(0.0f, 4.0f);
        q3::DrawState s = Identity();
        s.lit = false;
        // With a black diffuse colour, the expected texture colours can only appear if the texture
        // replaces the diffuse colour; multiplying the two would draw black.
        s.diffuse = {0, 0, 0};
        s.surfaceShader = shader;
        Render(target, {{s, square.View()}});
        return target.At(x, y);
    }
};

// The same orange is written in each layout. Its three channels differ, so swapped or shifted
// channels show up as a wrong colour.
struct TypeCase {
    const char* name;
    TQ3PixelType type;
    TQ3Endian order;
    std::vector<uint8_t> pixel;  // one pixel of orange 255, 132, 0
};

TEST_F(TextureTest, EveryPixelTypeReadsItsOwnLayout) {
    // The 16-bit rows hold 5 bits per channel: 0x7E00 is 0 11111 10000 00000, so red is 31, green
    // 16 and blue 0. Green then widens to 16 * 255 / 31, about 132, which is why the orange uses
    // 132. 0xFE00 is the same colour with the alpha bit set.
    const TypeCase cases[] = {
        {"RGB32 big-endian", kQ3PixelTypeRGB32, kQ3EndianBig, {0x00, 0xFF, 0x84, 0x00}},  // alpha byte ignored
        {"RGB32 little-endian", kQ3PixelTypeRGB32, kQ3EndianLittle, {0x00, 0x84, 0xFF, 0x00}},
        {"ARGB32 big-endian", kQ3PixelTypeARGB32, kQ3EndianBig, {0xFF, 0xFF, 0x84, 0x00}},
        {"ARGB32 little-endian", kQ3PixelTypeARGB32, kQ3EndianLittle, {0x00, 0x84, 0xFF, 0xFF}},
        {"RGB16 big-endian", kQ3PixelTypeRGB16, kQ3EndianBig, {0x7E, 0x00}},
        {"RGB16 little-endian", kQ3PixelTypeRGB16, kQ3EndianLittle, {0x00, 0x7E}},
        {"ARGB16 big-endian", kQ3PixelTypeARGB16, kQ3EndianBig, {0xFE, 0x00}},
        {"RGB24 big-endian", kQ3PixelTypeRGB24, kQ3EndianBig, {0xFF, 0x84, 0x00}},
        {"RGB24 little-endian", kQ3PixelTypeRGB24, kQ3EndianLittle, {0x00, 0x84, 0xFF}},
    };
    for (const TypeCase& c : cases) {
        SCOPED_TRACE(c.name);
        // NewShader wants a vector it may write to, and the cases are const. One pixel makes the
        // row as long as the vector, 2, 3 or 4 bytes.
        std::vector<uint8_t> pixels = c.pixel;
        TQ3ShaderObject shader = NewShader(pixels, 1, 1, TQ3Uns32(pixels.size()), c.type, c.order);
        ASSERT_NE(shader, 0u);
        const Rgb drawn = DrawTextured(shader);
        EXPECT_TRUE(Near(drawn, {255, 132, 0})) << drawn.r << "," << drawn.g << "," << drawn.b;
        Q3Object_Dispose(shader);
    }
}

TEST_F(TextureTest, AlphaLetsTheBackgroundThrough) {
    // Two columns: opaque green on the left, fully transparent on the right
    // (ARGB32 big-endian: A, R, G, B).
    std::vector<uint8_t> pixels = {0xFF, 0x00, 0xFF, 0x00, 0x00, 0xFF, 0x00, 0x00,
                                   0xFF, 0x00, 0xFF, 0x00, 0x00, 0xFF, 0x00, 0x00};
    // The clear texels are stored as red, so a renderer that ignored alpha would draw red on the
    // right instead of the background.
    TQ3ShaderObject shader = NewShader(pixels, 2, 2, 8, kQ3PixelTypeARGB32, kQ3EndianBig);
    ASSERT_NE(shader, 0u);
    // x = 21 gives u of about 0.27 and x = 43 gives 0.75, close to the two texel centres at 0.25
    // and 0.75.
    EXPECT_TRUE(Near(DrawTextured(shader, 21, 32), {0, 255, 0}, kFiltered));
    EXPECT_TRUE(Near(DrawTextured(shader, 43, 32), {51, 102, 153}, kFiltered));
    // ARGB16's alpha bit does the same.
    std::vector<uint8_t> half = {0x83, 0xE0, 0x03, 0xE0, 0x83, 0xE0, 0x03, 0xE0};
    // 0x83E0 and 0x03E0 are both full green and differ only in the top bit, so nothing but alpha
    // can make the right column show the background.
    TQ3ShaderObject shader16 = NewShader(half, 2, 2, 4, kQ3PixelTypeARGB16, kQ3EndianBig);
    ASSERT_NE(shader16, 0u);
    EXPECT_TRUE(Near(DrawTextured(shader16, 21, 32), {0, 255, 0}, kFiltered));
    EXPECT_TRUE(Near(DrawTextured(shader16, 43, 32), {51, 102, 153}, kFiltered));
    Q3Object_Dispose(shader16);
    Q3Object_Dispose(shader);
}

TEST_F(TextureTest, ClearTexelsTakeTheColourOfWhatShows) {
    // R, G, B, A rows. Clear texels keep alpha 0 and take the nearest colours.
    struct Case {
        const char* name;
        uint32_t w, h;
        std::vector<uint8_t> in, out;
    };
    // In the second case the middle texel is the plain mean of its neighbours, (200 + 0) / 2 = 100
    // and (0 + 100) / 2 = 50; blue's alpha of 128 does not lower its weight. In the first, red
    // reaches the last texel through the one beside it. An alpha of 1 already counts as showing,
    // so such a texel keeps its colour.
    const Case cases[] = {
        {"a clear row beside red", 3, 1, {200, 0, 0, 255, 0, 0, 0, 0, 0, 0, 0, 0},
         {200, 0, 0, 255, 200, 0, 0, 0, 200, 0, 0, 0}},
        {"between red and blue", 3, 1, {200, 0, 0, 255, 0, 0, 0, 0, 0, 0, 100, 128},
         {200, 0, 0, 255, 100, 0, 50, 0, 0, 0, 100, 128}},
        {"nothing shows", 2, 1, {9, 8, 7, 0, 6, 5, 4, 0}, {9, 8, 7, 0, 6, 5, 4, 0}},
        {"everything shows", 2, 1, {9, 8, 7, 1, 6, 5, 4, 255}, {9, 8, 7, 1, 6, 5, 4, 255}},
        {"a corner, rings outward", 2, 2, {0, 90, 0, 255, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0},
         {0, 90, 0, 255, 0, 90, 0, 0, 0, 90, 0, 0, 0, 90, 0, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The level gets its own copy of the input, because the call rewrites the bytes in place.
        q3::gl::TextureLevel level{c.w, c.h, c.in};
        q3::gl::BleedIntoClear(level);
        EXPECT_EQ(level.rgba, c.out);
    }
    // A 2 x 2 level needs 16 bytes and this one has 4, so trusting the width and height would run
    // past the end.
    q3::gl::TextureLevel cut{2, 2, {1, 2, 3, 255}};  // fewer bytes than its size: left alone
    q3::gl::BleedIntoClear(cut);
    EXPECT_EQ(cut.rgba, (std::vector<uint8_t>{1, 2, 3, 255}));
}

TEST_F(TextureTest, AnEdgeAgainstClearTexelsKeepsItsColour) {
    // Opaque red beside clear texels stored black, magnified: where filtering
    // blends the two, the red fades into the background, never into black.
    std::vector<uint8_t> pixels = {0xFF, 0xFF, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,
                                   0xFF, 0xFF, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00};
    TQ3ShaderObject shader = NewShader(pixels, 2, 2, 8, kQ3PixelTypeARGB32, kQ3EndianBig);
    ASSERT_NE(shader, 0u);
    // The sweep runs from about the left texel's centre to just past the right one's, so it
    // crosses the whole blend between them.
    for (int x = 20; x <= 44; ++x) {
        // Red alone gives the share t of background: a red of 153 means t = 0.5, so green should
        // be 51 and blue about 76. Had black been mixed in halfway, red would be about 89, t about
        // 0.81, and the expected green 83 against a drawn 51.
        const Rgb drawn = DrawTextured(shader, x, 32);
        // Every blend of red (255, 0, 0) and the background (51, 102, 153).
        const double t = (255.0 - drawn.r) / (255.0 - 51.0);
        EXPECT_NEAR(drawn.g, 102 * t, 4) << "at " << x;
        EXPECT_NEAR(drawn.b, 153 * t, 4) << "at " << x;
    }
    Q3Object_Dispose(shader);
}

TEST_F(TextureTest, PictureRowZeroIsTheTopOfTheSquare) {
    // RGB24 big-endian, 1 x 2: row 0 red, row 1 blue. v = 1 is the top.
    std::vector<uint8_t> pixels = {0xFF, 0x00, 0x00, 0x00, 0x00, 0xFF};
    TQ3ShaderObject shader = NewShader(pixels, 1, 2, 3, kQ3PixelTypeRGB24, kQ3EndianBig);
    ASSERT_NE(shader, 0u);
    // Row 21 of the target lies in the upper half of the square and row 43 in the lower, so a
    // picture drawn upside down swaps the two colours.
    EXPECT_TRUE(Near(DrawTextured(shader, 32, 21), {255, 0, 0}, kFiltered));
    EXPECT_TRUE(Near(DrawTextured(shader, 32, 43), {0, 0, 255}, kFiltered));
    Q3Object_Dispose(shader);
}

TEST_F(TextureTest, UVTransformAndClampingFollowTheShader) {
    // RGB24 big-endian, 4 x 1: red, red, blue, blue.
    std::vector<uint8_t> pixels = {0xFF, 0, 0, 0xFF, 0, 0, 0, 0, 0xFF, 0, 0, 0xFF};
    TQ3ShaderObject shader = NewShader(pixels, 4, 1, 12, kQ3PixelTypeRGB24, kQ3EndianBig);
    ASSERT_NE(shader, 0u);
    // u = 0.75 is the border between the third and fourth texels, both blue, so filtering across
    // it changes nothing.
    EXPECT_TRUE(Near(DrawTextured(shader, 43, 32), {0, 0, 255}, kFiltered));  // u = 0.75
    TQ3Matrix3x3 half{{{0.5f, 0, 0}, {0, 1, 0}, {0, 0, 1}}};
    ASSERT_EQ(Q3Shader_SetUVTransform(shader, &half), kQ3Success);
    EXPECT_TRUE(Near(DrawTextured(shader, 43, 32), {255, 0, 0}, kFiltered));  // now u = 0.375

    // This matrix replaces the halving one. Were the two combined, u would stay near 0.62 at x =
    // 37 and land on blue, not the red expected below.
    TQ3Matrix3x3 twice{{{2.0f, 0, 0}, {0, 1, 0}, {0, 0, 1}}};
    ASSERT_EQ(Q3Shader_SetUVTransform(shader, &twice), kQ3Success);
    EXPECT_TRUE(Near(DrawTextured(shader, 37, 32), {255, 0, 0}, kFiltered));  // u = 1.25 wraps to 0.25
    // Up to here the boundary was left at its default, and the check above relies on that being
    // wrap.
    ASSERT_EQ(Q3Shader_SetUBoundary(shader, kQ3ShaderUVBoundaryClamp), kQ3Success);
    EXPECT_TRUE(Near(DrawTextured(shader, 37, 32), {0, 0, 255}, kFiltered));  // clamped to the last texel
    Q3Object_Dispose(shader);
}

TEST_F(TextureTest, ChangedPixelsAreUploadedAgain) {
    std::vector<uint8_t> pixels = {0xFF, 0x00, 0x00};
    TQ3ShaderObject shader = NewShader(pixels, 1, 1, 3, kQ3PixelTypeRGB24, kQ3EndianBig, true);
    ASSERT_NE(shader, 0u);
    EXPECT_TRUE(Near(DrawTextured(shader), {255, 0, 0}));
    EXPECT_TRUE(Near(DrawTextured(shader), {255, 0, 0}));  // from the cache
    // The bytes change behind the storage's back, with no library call to announce it, so the
    // cache has to notice from the pixels themselves. A stale upload would still draw red.
    pixels[0] = 0x00;
    pixels[1] = 0xFF;
    EXPECT_TRUE(Near(DrawTextured(shader), {0, 255, 0}));
    Q3Object_Dispose(shader);
}

namespace {
long ResidentKilobytes() {
    std::ifstream statm("/proc/self/statm");
    long pages = 0, resident = 0;
    statm >> pages >> resident;
    return resident * 4;
}
}  // namespace

// A texture whose object is gone leaves the cache at the next pass, with its
// GL texture: drawing a new 512 x 512 texture and dropping it, over and over,
// keeps one texture alive and the memory flat.
TEST_F(TextureTest, TexturesOfDisposedObjectsAreFreedAtTheNextPass) {
    constexpr uint32_t kSide = 512;
    std::vector<uint8_t> pixels(size_t(kSide) * kSide * 3, 0x80);
    [[maybe_unused]] long settled = 0;
    for (int cycle = 0; cycle < 24; ++cycle) {
        pixels[0] = uint8_t(cycle);
        TQ3ShaderObject shader = NewShader(pixels, kSide, kSide, kSide * 3, kQ3PixelTypeRGB24, kQ3EndianBig);
        ASSERT_NE(shader, 0u);
        DrawTextured(shader);
        Q3Object_Dispose(shader);
        ASSERT_NE(q3::gl::CurrentGlContext(), nullptr);
        EXPECT_LE(q3::gl::CurrentGlContext()->textures->Count(), 1u) << "cycle " << cycle;
        if (cycle == 4) settled = ResidentKilobytes();
    }
#if !defined(__SANITIZE_ADDRESS__)
    // Each texture kept would hold about 1.4 MB (its levels); 19 of them would show.
    EXPECT_LT(ResidentKilobytes() - settled, 8 * 1024);
#endif
}

TEST_F(TextureTest, MipmapsDrawFromTheirLevels) {
    // RGB32 big-endian: a 2 x 2 level of white and a 1 x 1 level of black after it.
    std::vector<uint8_t> pixels(4 * 4 + 4, 0xFF);
    // Bytes 0 to 15 are the first level, two rows of 8, and bytes 16 to 19 the second.
    std::memset(&pixels[16], 0x00, 4);
    TQ3StorageObject storage = Q3MemoryStorage_New(pixels.data(), TQ3Uns32(pixels.size()));
    TQ3Mipmap mipmap{};
    mipmap.image = storage;
    mipmap.useMipmapping = kQ3True;
    mipmap.pixelType = kQ3PixelTypeRGB32;
    mipmap.bitOrder = kQ3EndianBig;
    mipmap.byteOrder = kQ3EndianBig;
    // Each entry is width, height, row bytes and offset into the storage. The second level starts
    // at 2 * 8 = 16, right behind the first. A black second level would darken the white result if
    // it were picked or mixed in.
    mipmap.mipmaps[0] = {2, 2, 8, 0};
    mipmap.mipmaps[1] = {1, 1, 4, 16};
    TQ3TextureObject texture = Q3MipmapTexture_New(&mipmap);
    ASSERT_NE(texture, 0u);
    TQ3ShaderObject shader = Q3TextureShader_New(texture);
    Q3Object_Dispose(texture);
    Q3Object_Dispose(storage);
    // Drawn large, the first level shows.
    EXPECT_TRUE(Near(DrawTextured(shader), {255, 255, 255}));
    Q3Object_Dispose(shader);
}

TEST_F(TextureTest, LitTexturesAreShaded) {
    AddLight(NewAmbient(0.5f));
    std::vector<uint8_t> pixels = {0xFF, 0xFF, 0xFF};
    TQ3ShaderObject shader = NewShader(pixels, 1, 1, 3, kQ3PixelTypeRGB24, kQ3EndianBig);
    PixmapTarget target(64, 64, kClear);
    Square square(0.0f, 4.0f);
    // Unlike DrawTextured, this leaves lighting as Identity sets it, so the ambient light applies:
    // 0.5 * 255 = 127.5, drawn as about 128.
    q3::DrawState s = Identity();
    s.surfaceShader = shader;
    Render(target, {{s, square.View()}});
    EXPECT_TRUE(Near(target.At(32, 32), {128, 128, 128}));
    Q3Object_Dispose(shader);
}

}  // namespace
}  // namespace gltest
