/*
 * Exercises window, device-context, brush and bitmap calls by their return values and, for
 * drawing, by the bytes of the surface behind the device context. One test paints and samples
 * pixels at the edges. The others follow handles past the end of their object's life, where calls
 * must answer zero or null instead of acting.
 */
#include <gtest/gtest.h>

#include "OsWindows.h"

namespace {

// Bytes lie blue, green, red, so p[2] moves to the top, and the fourth byte is ignored. Nothing
// checks bounds: x and y must lie on the surface.
uint32_t PixelAt(const OsSurface* s, int x, int y) {
    const uint8_t* p = s->pixels + y * s->rowBytes + x * 4;
    return (uint32_t(p[2]) << 16) | (uint32_t(p[1]) << 8) | p[0];  // 0xRRGGBB
}

TEST(Gdi, FramesAndFillsOnAWindowSurface) {
    HWND window = OsWindow_New(100, 50);
    ASSERT_NE(window, nullptr);
    HDC dc = GetDC(window);
    ASSERT_NE(dc, nullptr);
    RECT r;
    SetRect(&r, 0, 0, 100, 50);
    EXPECT_TRUE(FrameRect(dc, &r, HBRUSH(GetStockObject(BLACK_BRUSH))));
    // Now 1..99 by 1..49 with right and bottom exclusive, so the fill spares a one-pixel frame:
    // (99, 49) stays black and (98, 48) is the last sky pixel.
    InflateRect(&r, -1, -1);
    HBRUSH sky = CreateSolidBrush(RGB(200, 200, 255));
    EXPECT_EQ(sky != nullptr, true);
    EXPECT_TRUE(FillRect(dc, &r, sky));
    EXPECT_TRUE(DeleteObject(sky));
    const OsSurface* s = OsDC_Surface(dc);
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(PixelAt(s, 0, 0), 0x000000u);
    EXPECT_EQ(PixelAt(s, 99, 49), 0x000000u);
    EXPECT_EQ(PixelAt(s, 1, 1), 0xC8C8FFu);
    EXPECT_EQ(PixelAt(s, 98, 48), 0xC8C8FFu);
    EXPECT_EQ(ReleaseDC(window, dc), 1);
    OsWindow_Dispose(window);
}

TEST(Gdi, StaleAndForgedHandlesAreRefused) {
    HWND window = OsWindow_New(4, 4);
    HDC dc = GetDC(window);
    HBRUSH brush = CreateSolidBrush(0);
    ASSERT_TRUE(DeleteObject(brush));
    RECT r{0, 0, 4, 4};
    EXPECT_EQ(FillRect(dc, &r, brush), 0);           // deleted brush
    EXPECT_FALSE(DeleteObject(brush));
    EXPECT_EQ(FillRect(dc, &r, HBRUSH(OsHandle_FromWord(0x7FFF1234))), 0);
    OsWindow_Dispose(window);
    EXPECT_EQ(OsDC_Surface(dc), nullptr);             // its window is gone
    EXPECT_EQ(FrameRect(dc, &r, HBRUSH(GetStockObject(BLACK_BRUSH))), 0);
    EXPECT_EQ(GetDC(window), nullptr);
    EXPECT_EQ(OsWindow_New(-1, 5), nullptr);
    EXPECT_EQ(OsWindow_New(100000, 100000), nullptr);
}

TEST(Gdi, BitmapsAnswerGetObjectUntilUnlocked) {
    uint32_t pixels[6] = {};
    HBITMAP bitmap = OsBitmap_New(3, 2, 12, 32, pixels);
    ASSERT_NE(bitmap, nullptr);
    // The handle must survive a round trip through a 32-bit word and still name this bitmap.
    uint32_t word = OsHandle_ToWord(bitmap);
    BITMAP bm{};
    EXPECT_EQ(GetObjectA(OsHandle_FromWord(word), sizeof bm, &bm), int(sizeof bm));
    EXPECT_EQ(bm.bmWidth, 3);
    EXPECT_EQ(bm.bmHeight, 2);
    EXPECT_EQ(bm.bmWidthBytes, 12);
    EXPECT_EQ(bm.bmBitsPixel, 32);
    EXPECT_EQ(bm.bmBits, pixels);
    EXPECT_EQ(GetObjectA(bitmap, 4, &bm), 0);  // too small a record
    GlobalUnlock(bitmap);
    EXPECT_EQ(GetObjectA(bitmap, sizeof bm, &bm), 0);
    GlobalUnlock(bitmap);  // twice is harmless
}

}  // namespace
