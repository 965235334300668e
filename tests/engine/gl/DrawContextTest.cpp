// Draw contexts: creation checks, their data, the pixel layouts they write
// and the window surface target.
#include <cstring>

#include "GlScene.h"
#include "OsWindows.h"

namespace gltest {
namespace {

// Fixture for tests that build a draw context, run a pass into memory the test can read, and
// compare the bytes. Data fills in a pixmap description and Clear pushes an empty pass through the
// finished context. Camera, lights and error lookup come from Scene, while each context a test
// makes itself is disposed by that test.
class DrawContextTest : public Scene {
protected:
    // Describes the caller's buffer without allocating anything, so the buffer has to outlive
    // every pass drawn into it. The order argument goes in the last pixmap field, while the one
    // before it stays big-endian in every case. Zero-initialising d leaves the pane switched off,
    // which makes the whole image the target.
    TQ3PixmapDrawContextData Data(void* image, uint32_t w, uint32_t h, uint32_t rowBytes, uint32_t bits,
                                  TQ3PixelType type, TQ3Endian order = kQ3EndianBig) {
        TQ3PixmapDrawContextData d{};
        d.drawContextData.clearImageMethod = kQ3ClearMethodWithColor;
        // Components run alpha, red, green, blue. Green at 0.6 gives 0.6 * 255 = 153, a value that
        // shows up swapped channels because red is 255 and blue 0.
        d.drawContextData.clearImageColor = {1.0f, 1.0f, 0.6f, 0.0f};
        d.pixmap = {image, w, h, rowBytes, bits, type, kQ3EndianBig, order};
        return d;
    }
    // Renders nothing into the context: only the clear colour lands.
    void Clear(TQ3DrawContextObject context) {
        TQ3CameraObject camera = NewCamera(1.0f);
        TQ3RendererObject renderer = Q3Renderer_NewFromType(kQ3RendererTypeInteractive);
        q3::RenderSetup setup;
        setup.camera = camera;
        setup.drawContext = context;
        setup.renderer = renderer;
        auto pass = q3::BeginRenderPass(setup);
        // A failed assertion returns from this helper only; the calling test carries on and its
        // pixel comparisons then fail too.
        ASSERT_TRUE(pass);
        EXPECT_EQ(pass->Finish(), kQ3Success);
        // The pass is let go before the renderer and camera it was set up with are disposed.
        pass.reset();
        Q3Object_Dispose(renderer);
        Q3Object_Dispose(camera);
    }
};

// One pixel format and the bytes it must produce. Only the first `bytes` entries of expected are
// compared, so shorter formats leave the rest zero.
struct LayoutCase {
    const char* name;
    TQ3PixelType type;
    TQ3Endian order;
    uint32_t bytes;
    uint8_t expected[4];  // the first pixel for the clear colour red 1, green 0.6, blue 0, alpha 1
};

TEST_F(DrawContextTest, PixmapsGetTheirOwnPixelLayout) {
    // The 16-bit rows follow from the clear colour. With five bits per channel, red is 31 and
    // green 19, so 0 11111 10011 00000 is 0x7E60, and setting the alpha bit makes it 0xFE60. In
    // 565, green has six bits and becomes 38, so 11111 100110 00000 is 0xFCC0. Little-endian rows
    // hold the same value with its bytes swapped.
    const LayoutCase cases[] = {
        {"RGB24 little-endian", kQ3PixelTypeRGB24, kQ3EndianLittle, 3, {0x00, 153, 0xFF}},
        {"RGB24 big-endian", kQ3PixelTypeRGB24, kQ3EndianBig, 3, {0xFF, 153, 0x00}},
        {"ARGB32 big-endian", kQ3PixelTypeARGB32, kQ3EndianBig, 4, {0xFF, 0xFF, 153, 0x00}},
        {"ARGB32 little-endian", kQ3PixelTypeARGB32, kQ3EndianLittle, 4, {0x00, 153, 0xFF, 0xFF}},
        {"RGB32 big-endian", kQ3PixelTypeRGB32, kQ3EndianBig, 4, {0xFF, 0xFF, 153, 0x00}},
        {"RGB16 big-endian", kQ3PixelTypeRGB16, kQ3EndianBig, 2, {0x7E, 0x60}},
        {"RGB16 little-endian", kQ3PixelTypeRGB16, kQ3EndianLittle, 2, {0x60, 0x7E}},
        {"ARGB16 big-endian", kQ3PixelTypeARGB16, kQ3EndianBig, 2, {0xFE, 0x60}},
        {"RGB16 565 big-endian", kQ3PixelTypeRGB16_565, kQ3EndianBig, 2, {0xFC, 0xC0}},
    };
    for (const LayoutCase& c : cases) {
        SCOPED_TRACE(c.name);
        // Rows padded past the pixels: padding must stay untouched.
        const uint32_t w = 5, h = 3, rowBytes = w * c.bytes + 3;
        // 0xAB occurs in none of the expected pixels, so a byte still holding it was not written.
        // For RGB24 a row is 5 * 3 + 3 = 18 bytes and the image 54.
        std::vector<uint8_t> image(rowBytes * h, 0xAB);
        TQ3PixmapDrawContextData d = Data(image.data(), w, h, rowBytes, c.bytes * 8, c.type, c.order);
        TQ3DrawContextObject context = Q3PixmapDrawContext_New(&d);
        ASSERT_NE(context, 0u);
        Clear(context);
        for (uint32_t y = 0; y < h; ++y) {
            EXPECT_EQ(std::memcmp(&image[y * rowBytes], c.expected, c.bytes), 0) << "row " << y;
            // The last pixel of the row shows that the clear reaches the full width; the next
            // check looks at the first padding byte right behind it.
            EXPECT_EQ(std::memcmp(&image[y * rowBytes + (w - 1) * c.bytes], c.expected, c.bytes), 0);
            EXPECT_EQ(image[y * rowBytes + w * c.bytes], 0xAB);
        }
        Q3Object_Dispose(context);
    }
}

TEST_F(DrawContextTest, BadPixmapsAreRefused) {
    uint8_t image[64];
    // Each entry breaks one rule and keeps the others, so a refusal can't come from a second
    // mistake. "Rows too short" gives 11 bytes where 4 * 3 = 12 are needed, and "huge" has
    // matching rows of 100000 * 3 bytes, leaving only its size to object to.
    struct Case {
        const char* name;
        TQ3PixmapDrawContextData data;
    } cases[] = {
        {"null image", Data(nullptr, 4, 4, 12, 24, kQ3PixelTypeRGB24)},
        {"zero width", Data(image, 0, 4, 12, 24, kQ3PixelTypeRGB24)},
        {"zero height", Data(image, 4, 0, 12, 24, kQ3PixelTypeRGB24)},
        {"huge", Data(image, 100000, 4, 300000, 24, kQ3PixelTypeRGB24)},
        {"rows too short", Data(image, 4, 4, 11, 24, kQ3PixelTypeRGB24)},
        {"pixel size not the type's", Data(image, 4, 4, 16, 32, kQ3PixelTypeRGB24)},
        {"unknown pixel type", Data(image, 4, 4, 16, 32, TQ3PixelType(99))},
        {"unknown byte order", Data(image, 4, 4, 12, 24, kQ3PixelTypeRGB24, TQ3Endian(7))},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Q3PixmapDrawContext_New(&c.data), 0u) << c.name;
        EXPECT_NE(LastError(), kQ3ErrorNone) << c.name;
    }
    EXPECT_EQ(Q3PixmapDrawContext_New(nullptr), 0u);
    EXPECT_EQ(LastError(), kQ3ErrorNULLParameter);
    TQ3Win32DCDrawContextData window{};
    EXPECT_EQ(Q3Win32DCDrawContext_New(&window), 0u);  // no device context
    EXPECT_NE(LastError(), kQ3ErrorNone);
}

TEST_F(DrawContextTest, DataClearColourAndPane) {
    uint8_t image[8 * 6 * 3];
    TQ3PixmapDrawContextData d = Data(image, 8, 6, 24, 24, kQ3PixelTypeRGB24);
    TQ3DrawContextObject context = Q3PixmapDrawContext_New(&d);
    ASSERT_NE(context, 0u);
    EXPECT_EQ(Q3DrawContext_GetType(context), kQ3DrawContextTypePixmap);
    EXPECT_TRUE(Q3Object_IsType(context, kQ3SharedTypeDrawContext));

    TQ3DrawContextData data;
    ASSERT_EQ(Q3DrawContext_GetData(context, &data), kQ3Success);
    EXPECT_EQ(data.clearImageMethod, kQ3ClearMethodWithColor);
    EXPECT_FLOAT_EQ(data.clearImageColor.g, 0.6f);

    const TQ3ColorARGB blue{0.5f, 0.0f, 0.0f, 1.0f};
    ASSERT_EQ(Q3DrawContext_SetClearImageColor(context, &blue), kQ3Success);
    TQ3ColorARGB color;
    ASSERT_EQ(Q3DrawContext_GetClearImageColor(context, &color), kQ3Success);
    EXPECT_FLOAT_EQ(color.a, 0.5f);
    EXPECT_FLOAT_EQ(color.b, 1.0f);

    TQ3Area area;
    // No pane has been set yet, so the area is the full 8 by 6 image; once one is set, the same
    // call answers the pane instead.
    ASSERT_TRUE(q3::GetDrawContextArea(context, &area));
    EXPECT_FLOAT_EQ(area.max.x, 8.0f);
    EXPECT_FLOAT_EQ(area.max.y, 6.0f);
    const TQ3Area pane{{2, 1}, {6, 5}};
    ASSERT_EQ(Q3DrawContext_SetPane(context, &pane), kQ3Success);
    TQ3Area got;
    ASSERT_EQ(Q3DrawContext_GetPane(context, &got), kQ3Success);
    EXPECT_FLOAT_EQ(got.min.x, 2.0f);
    ASSERT_TRUE(q3::GetDrawContextArea(context, &area));
    EXPECT_FLOAT_EQ(area.min.x, 2.0f);
    EXPECT_FLOAT_EQ(area.max.y, 5.0f);

    // Left and right edges are both 4, so the pane has no width even though it has height.
    const TQ3Area empty{{4, 4}, {4, 9}};
    EXPECT_EQ(Q3DrawContext_SetPane(context, &empty), kQ3Failure);
    EXPECT_EQ(Q3DrawContext_SetPane(context, nullptr), kQ3Failure);
    EXPECT_EQ(Q3DrawContext_GetData(context, nullptr), kQ3Failure);
    // Disposed before the loop below on purpose: the old handle value serves there as the stale
    // one.
    Q3Object_Dispose(context);

    // Stale, forged and wrong-type handles.
    for (TQ3Object bad : {context, TQ3Object(0), TQ3Object(0x7FFFFF), lights}) {
        EXPECT_EQ(Q3DrawContext_GetType(bad), kQ3ObjectTypeInvalid);
        EXPECT_EQ(Q3DrawContext_SetClearImageColor(bad, &blue), kQ3Failure);
        EXPECT_FALSE(q3::GetDrawContextArea(bad, &area));
    }
}

TEST_F(DrawContextTest, WindowContextWritesIntoTheSurfaceInsideItsPane) {
    HWND window = OsWindow_New(20, 10);
    ASSERT_NE(window, nullptr);
    HDC dc = GetDC(window);
    OsSurface* surface = OsWindow_Surface(window);
    ASSERT_NE(surface, nullptr);
    // Fills the surface with a value the clear colour doesn't contain, so pixels outside the pane
    // can be told from cleared ones.
    std::memset(surface->pixels, 0x11, size_t(surface->rowBytes) * surface->height);

    TQ3Win32DCDrawContextData d{};
    d.drawContextData.clearImageMethod = kQ3ClearMethodWithColor;
    d.drawContextData.clearImageColor = {1.0f, 1.0f, 0.6f, 0.0f};
    d.drawContextData.pane = {{4, 2}, {12, 8}};
    d.drawContextData.paneState = kQ3True;
    d.hdc = dc;
    TQ3DrawContextObject context = Q3Win32DCDrawContext_New(&d);
    ASSERT_NE(context, 0u);
    EXPECT_EQ(Q3DrawContext_GetType(context), kQ3DrawContextTypeWin32DC);
    Clear(context);
    auto pixel = [&](int x, int y) { return &surface->pixels[y * surface->rowBytes + x * 4]; };
    const uint8_t orange[4] = {0x00, 153, 0xFF, 0xFF};  // B, G, R, A
    // The pane's max edge is exclusive: with {4, 2} to {12, 8} the last pixel cleared is (11, 7),
    // while (12, 7) and (4, 8) keep the fill.
    EXPECT_EQ(std::memcmp(pixel(4, 2), orange, 4), 0);
    EXPECT_EQ(std::memcmp(pixel(11, 7), orange, 4), 0);
    EXPECT_EQ(pixel(3, 2)[0], 0x11);
    EXPECT_EQ(pixel(12, 7)[0], 0x11);
    EXPECT_EQ(pixel(4, 8)[0], 0x11);
    Q3Object_Dispose(context);

    // Pane state off: the whole surface.
    d.drawContextData.paneState = kQ3False;
    // The pane rectangle is still in d, but with its state off it must be ignored, so the opposite
    // corners (0, 0) and (19, 9) are cleared as well.
    context = Q3Win32DCDrawContext_New(&d);
    ASSERT_NE(context, 0u);
    Clear(context);
    EXPECT_EQ(std::memcmp(pixel(0, 0), orange, 4), 0);
    EXPECT_EQ(std::memcmp(pixel(19, 9), orange, 4), 0);

    // A window gone away makes the pass fail cleanly.
    ReleaseDC(window, dc);
    // The context made above still exists and refers to the released device context, so the
    // failure has to surface when a pass begins, not at creation.
    OsWindow_Dispose(window);
    TQ3CameraObject camera = NewCamera(1.0f);
    TQ3RendererObject renderer = Q3Renderer_NewFromType(kQ3RendererTypeInteractive);
    q3::RenderSetup setup;
    setup.camera = camera;
    setup.drawContext = context;
    setup.renderer = renderer;
    EXPECT_FALSE(q3::BeginRenderPass(setup));
    EXPECT_NE(LastError(), kQ3ErrorNone);
    Q3Object_Dispose(renderer);
    Q3Object_Dispose(camera);
    Q3Object_Dispose(context);
}

TEST_F(DrawContextTest, ClearMethodNoneDrawsOverTheTarget) {
    PixmapTarget target(16, 16, {1, 0, 0, 1});
    // The target's clear colour has only components of 0 or 1, which would store 0 or 255. Finding
    // 0x40 afterwards therefore proves that no clear took place.
    std::fill(target.pixels.begin(), target.pixels.end(), 0x40);
    TQ3DrawContextData data;
    Q3DrawContext_GetData(target.context, &data);
    // The settings are read out before this disposal, since the handle is no use afterwards. A new
    // context over the same pixels then takes its place in target, so Render and At work on it
    // unchanged.
    Q3Object_Dispose(target.context);
    TQ3PixmapDrawContextData d{};
    d.drawContextData = data;
    d.drawContextData.clearImageMethod = kQ3ClearMethodNone;
    d.pixmap = {target.pixels.data(), 16, 16, 48, 24, kQ3PixelTypeRGB24, kQ3EndianBig, kQ3EndianLittle};
    target.context = Q3PixmapDrawContext_New(&d);
    Square square(0.0f, 1.0f);
    q3::DrawState s = Identity();
    // Unlit, so the red expected at the centre doesn't depend on the scene's lights.
    s.lit = false;
    Render(target, {{s, square.View()}});
    EXPECT_EQ(target.At(0, 0).r, 0x40);
    EXPECT_EQ(target.At(8, 8).r, 255);
}

TEST_F(DrawContextTest, PassesNeedADrawContextARendererAndACamera) {
    PixmapTarget target(8, 8);
    TQ3CameraObject camera = NewCamera(1.0f);
    TQ3RendererObject renderer = Q3Renderer_NewFromType(kQ3RendererTypeWireFrame);
    EXPECT_EQ(Q3Renderer_GetType(renderer), kQ3RendererTypeWireFrame);
    EXPECT_EQ(Q3Renderer_NewFromType(Q3_OBJECT_TYPE('n', 'o', 'p', 'e')), 0u);
    EXPECT_EQ(Q3Renderer_GetType(camera), kQ3ObjectTypeInvalid);
    // All three handles share one type, so the compiler accepts them in any slot. The last case
    // swaps context and renderer: both slots are then wrong, and the draw context is the one
    // reported.
    struct Case {
        TQ3Object camera, context, renderer;
        TQ3Error error;
    } cases[] = {{camera, 0, renderer, kQ3ErrorNoDrawContext},
                 {camera, target.context, 0, kQ3ErrorRendererNotSet},
                 {0, target.context, renderer, kQ3ErrorNoCamera},
                 {camera, renderer, target.context, kQ3ErrorNoDrawContext}};
    for (const Case& c : cases) {
        q3::RenderSetup setup;
        setup.camera = c.camera;
        setup.drawContext = c.context;
        setup.renderer = c.renderer;
        EXPECT_FALSE(q3::BeginRenderPass(setup));
        EXPECT_EQ(LastError(), c.error);
    }
    // A pane far larger than any framebuffer is refused, not allocated.
    const TQ3Area huge{{0, 0}, {16000, 16000}};
    // Setting the pane succeeds although it reaches far past the 8 by 8 image; the size is judged
    // only when a pass begins. Camera and renderer are valid here, which leaves the 256 million
    // pixels as the reason for the refusal.
    ASSERT_EQ(Q3DrawContext_SetPane(target.context, &huge), kQ3Success);
    q3::RenderSetup setup;
    setup.camera = camera;
    setup.drawContext = target.context;
    setup.renderer = renderer;
    EXPECT_FALSE(q3::BeginRenderPass(setup));
    EXPECT_EQ(LastError(), kQ3ErrorParameterOutOfRange);
    Q3Object_Dispose(renderer);
    Q3Object_Dispose(camera);
}

}  // namespace
}  // namespace gltest
