// Host pictures: the services a module uses, PNG files, and the Lua API.
#include <png.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <vector>

#include <unistd.h>

#include "LuaFixture.h"
#include "OsWindows.h"
#include "Services.h"
#include "picture/Picture.h"

namespace orvex::host::testing {
namespace {

template <class F>
F ServiceFn(const char* name) {
    // The name is looked up at run time and the result cast to F. Nothing compares the two, so a
    // wrong type compiles and goes wrong when called.
    return reinterpret_cast<F>(Host::Resolve(name));
}

std::filesystem::path TempDir() {
    // The process id keeps test processes that run at the same time out of each other's files.
    return std::filesystem::temp_directory_path() / ("orvex_lua_" + std::to_string(::getpid()));
}

std::string TempPath(const std::string& name) {
    // Makes the directory on first use and does nothing if it is there already. The file itself is
    // not created.
    std::filesystem::create_directories(TempDir());
    return (TempDir() / name).string();
}

// The service pointers below are filled in when the fixture is constructed, which is before SetUp
// starts the host for the test.
class PictureTest : public LuaTest {
protected:
    void TearDown() override {
        LuaTest::TearDown();
        // With an error code the removal does not throw, so a failed cleanup cannot fail a test.
        // Tests that wrote no file have no directory to remove.
        std::error_code ignored;
        std::filesystem::remove_all(TempDir(), ignored);
    }

    nimb_service::newPicture* newPicture = ServiceFn<nimb_service::newPicture*>("newPicture");
    nimb_service::NIMBBuildPictureFromBuffer* build = ServiceFn<nimb_service::NIMBBuildPictureFromBuffer*>("NIMBBuildPictureFromBuffer");
    nimb_service::NIMBLockPictureDescription* lockKind = ServiceFn<nimb_service::NIMBLockPictureDescription*>("NIMBLockPictureDescription");
    nimb_service::lockPictureDescription* lock = ServiceFn<nimb_service::lockPictureDescription*>("lockPictureDescription");
    nimb_service::unlockPictureDescription* unlock = ServiceFn<nimb_service::unlockPictureDescription*>("unlockPictureDescription");
    nimb_service::NIMBGetPictureMask* mask = ServiceFn<nimb_service::NIMBGetPictureMask*>("NIMBGetPictureMask");
    nimb_service::NIMBGetPropValueInt* propInt = ServiceFn<nimb_service::NIMBGetPropValueInt*>("NIMBGetPropValueInt");
};

struct FormatCase {
    int32_t format;
    std::vector<uint8_t> pixel;  // one source pixel
    uint8_t b, g, r, a;          // what the picture holds
};

TEST_F(PictureTest, BufferFormatCodes) {
    // Format 1 stores red first, format 2 blue first, and format 3 puts alpha before red. The
    // picture holds blue, green, red, alpha in each case, with alpha 255 where the source has
    // none.
    const FormatCase cases[] = {
        {1, {10, 20, 30}, 30, 20, 10, 255},
        {2, {10, 20, 30}, 10, 20, 30, 255},
        {3, {40, 10, 20, 30}, 30, 20, 10, 40},
    };
    for (const FormatCase& c : cases) {
        // Two rows of two pixels, rows padded to 16 bytes.
        std::vector<uint8_t> buffer(32, 0);
        // A 3-byte pixel at (1, 1) starts at 16 + 3 = 19. A reader that took rows as tightly
        // packed would look at 6 + 3 = 9, which is zero padding.
        for (int y = 0; y < 2; ++y)
            for (int x = 0; x < 2; ++x)
                std::memcpy(&buffer[size_t(y) * 16 + size_t(x) * c.pixel.size()], c.pixel.data(), c.pixel.size());
        ObjectRef p = build(2, 2, c.format, buffer.data(), 16);
        ASSERT_NE(p, nullptr) << c.format;
        // The pixel of the second row and column is read because its place depends on both the row
        // length and the pixel size.
        const uint8_t* px = PictureImageOf(p)->PixelAt(1, 1);
        EXPECT_EQ((std::vector<uint8_t>{px[0], px[1], px[2], px[3]}), (std::vector<uint8_t>{c.b, c.g, c.r, c.a}))
            << "format " << c.format;
        // The built picture comes with a lock that belongs to the caller.
        Host::Get().Unlock(p);
    }
}

TEST_F(PictureTest, RefusedBuffersAndSizesGiveNil) {
    std::vector<uint8_t> buffer(64, 0);
    size_t live = Host::Get().LiveInstanceCount();
    // 0 and 4 lie just outside the accepted codes 1 to 3.
    EXPECT_EQ(build(2, 2, 0, buffer.data(), 8), nullptr);
    EXPECT_EQ(build(2, 2, 4, buffer.data(), 8), nullptr);
    EXPECT_EQ(build(2, 2, 1, nullptr, 8), nullptr);
    // Format 3 takes 4 bytes a pixel, so two pixels need 8.
    EXPECT_EQ(build(2, 2, 3, buffer.data(), 7), nullptr);  // rows shorter than 2 pixels
    // Each side may be 1 to 16384. The last pair would need 2^60 pixels, a product that does not
    // fit in 32 bits.
    for (auto [w, h] : {std::pair{0, 0}, {0, 5}, {5, 0}, {-1, 4}, {16385, 1}, {1, 16385}, {1 << 30, 1 << 30}}) {
        EXPECT_EQ(newPicture(w, h, 32), nullptr) << w << " x " << h;
        EXPECT_EQ(build(w, h, 1, buffer.data(), 8), nullptr) << w << " x " << h;
    }
    // A refusal must not leave a half-made instance behind.
    EXPECT_EQ(Host::Get().LiveInstanceCount(), live);
    // The largest side still accepted, to pin the limit from the other side.
    ObjectRef wide = newPicture(16384, 1, 32);
    EXPECT_NE(wide, nullptr);
    Host::Get().Unlock(wide);
}

TEST_F(PictureTest, DescriptionLockHandsOutABitmap) {
    ObjectRef p = newPicture(3, 2, 32);
    ASSERT_NE(p, nullptr);
    NIMBPictureDescription d{};
    ASSERT_TRUE(lockKind(p, &d, 7));
    EXPECT_EQ(d.kind, 7);
    EXPECT_EQ(d.width, 3);
    EXPECT_EQ(d.height, 2);
    BITMAP bm{};
    // GetObjectA returns the number of bytes it filled in, or 0 for a handle that is no longer a
    // bitmap; the checks below rely on the 0.
    ASSERT_EQ(GetObjectA(OsHandle_FromWord(d.bitmapHandle), sizeof bm, &bm), int(sizeof bm));
    EXPECT_EQ(bm.bmWidth, 3);
    EXPECT_EQ(bm.bmHeight, 2);
    // 3 pixels of 4 bytes each, with no padding.
    EXPECT_EQ(bm.bmWidthBytes, 12);
    EXPECT_EQ(bm.bmBitsPixel, 32);
    // The bitmap points at the picture's own pixels instead of a copy, so drawing into it changes
    // the picture.
    EXPECT_EQ(bm.bmBits, PictureImageOf(p)->Bits());
    // This ends the bitmap, while the description lock itself is given back by the unlock further
    // down.
    GlobalUnlock(OsHandle_FromWord(d.bitmapHandle));
    EXPECT_EQ(GetObjectA(OsHandle_FromWord(d.bitmapHandle), sizeof bm, &bm), 0);
    unlock(p);
    EXPECT_EQ(DescriptionLockCount(p), 0);

    // Unlocking without GlobalUnlock still ends the bitmap.
    ASSERT_TRUE(lock(p, &d));
    // The plain lock takes no kind and reports 7 by itself.
    EXPECT_EQ(d.kind, 7);
    unlock(p);
    EXPECT_EQ(GetObjectA(OsHandle_FromWord(d.bitmapHandle), sizeof bm, &bm), 0);

    // A picture destroyed while described takes its bitmap with it.
    ASSERT_TRUE(lockKind(p, &d, 7));
    // The test held the one lock on the picture, so this destroys it although the description was
    // never unlocked. The handle is still at hand in d to be probed.
    Host::Get().Unlock(p);
    EXPECT_EQ(GetObjectA(OsHandle_FromWord(d.bitmapHandle), sizeof bm, &bm), 0);
}

TEST_F(PictureTest, DescriptionRefusals) {
    ObjectRef p = newPicture(2, 2, 32);
    NIMBPictureDescription d{};
    // A value no call would return, to show that a refusal resets the field to 0.
    d.kind = 99;
    EXPECT_FALSE(lockKind(p, &d, 3));
    EXPECT_EQ(d.kind, 0);
    EXPECT_FALSE(lockKind(nullptr, &d, 7));
    // An address that the host never gave out must be refused as an object.
    int notAnObject = 0;
    EXPECT_FALSE(lock(reinterpret_cast<ObjectRef>(&notAnObject), &d));
    EXPECT_FALSE(lock(p, nullptr));
    unlock(p);  // nothing locked: no effect
    unlock(nullptr);
    ObjectRef thing = Host::Get().New("Thing");
    // A live object of another class is refused as well, not just dead or foreign addresses.
    EXPECT_FALSE(lock(thing, &d));
    Host::Get().Unlock(thing);
    Host::Get().Unlock(p);
}

TEST_F(PictureTest, MaskAndTransparent) {
    ObjectRef p = newPicture(4, 4, 32);
    // With false the service reports an existing mask and makes none; with true it makes one,
    // black all over as far as the pixel below shows.
    EXPECT_EQ(mask(p, false), nullptr);
    ObjectRef m = mask(p, true);
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(PictureImageOf(m)->Rgb(3, 3), 0x000000u);
    EXPECT_EQ(PictureMaskOf(p), m);
    EXPECT_EQ(Host::Get().LockCount(m), 2);  // the picture's and ours
    // Asking again adds a lock, so the count goes from 2 to 3. The two unlocks leave 1, the
    // picture's own, and the mask goes when the picture does.
    ObjectRef again = mask(p, false);
    EXPECT_EQ(again, m);
    Host::Get().Unlock(again);
    Host::Get().Unlock(m);

    // Starts at -1 so that a call which leaves the output untouched is noticed.
    int32_t v = -1;
    EXPECT_TRUE(propInt(p, "Transparent", &v));
    EXPECT_EQ(v, 0);
    // Any nonzero number counts as on: 5 is read back as 1.
    ASSERT_TRUE(Host::Get().SetProperty(p, "Transparent", Value::Int(5)).ok);
    EXPECT_TRUE(propInt(p, "Transparent", &v));
    EXPECT_EQ(v, 1);
    EXPECT_TRUE(propInt(p, "Width", &v));
    EXPECT_EQ(v, 4);
    Host::Get().Unlock(p);
    EXPECT_FALSE(Host::Get().IsLive(m));
}

TEST_F(PictureTest, PngRoundTrip) {
    std::string path = TempPath("round.png");
    // Pixel (1, 0) is never set and must come back white, the colour a new picture starts with.
    // The path is pasted between single quotes, so it must contain no quote or backslash.
    EXPECT_EQ(Run("local p = Picture.new(3, 2)\n"
                  "p:SetPixel(0, 0, 0x112233); p:SetPixel(2, 1, 0xA0B0C0)\n"
                  "assert(p:Save('" + path + "'))\n"
                  "local q = assert(Picture.load('" + path + "'))\n"
                  "assert(q.Width == 3 and q.Height == 2)\n"
                  "assert(q:Pixel(0, 0) == 0x112233 and q:Pixel(2, 1) == 0xA0B0C0 and q:Pixel(1, 0) == 0xFFFFFF)\n"),
              "");
}

// Grey and palette files are expanded to colour.
TEST_F(PictureTest, PngGreyAndPaletteExpand) {
    std::string grey = TempPath("grey.png"), palette = TempPath("palette.png");
    png_image img;
    // libpng wants this structure cleared and its version set before use, and the same again for
    // the second file.
    std::memset(&img, 0, sizeof img);
    img.version = PNG_IMAGE_VERSION;
    img.width = 2;
    img.height = 1;
    img.format = PNG_FORMAT_GRAY;
    const uint8_t greyPixels[] = {0x40, 0xC0};
    ASSERT_TRUE(png_image_write_to_file(&img, grey.c_str(), 0, greyPixels, 2, nullptr));
    std::memset(&img, 0, sizeof img);
    img.version = PNG_IMAGE_VERSION;
    img.width = 2;
    img.height = 1;
    img.format = PNG_FORMAT_RGB_COLORMAP;
    img.colormap_entries = 2;
    const uint8_t colormap[] = {255, 0, 0, 0, 0, 255};
    // The first pixel uses entry 1, blue, and the second entry 0, red, so a loader that ignored
    // the indices would swap the colours.
    const uint8_t indices[] = {1, 0};
    ASSERT_TRUE(png_image_write_to_file(&img, palette.c_str(), 0, indices, 2, colormap));
    EXPECT_EQ(Run("local g = assert(Picture.load('" + grey + "'))\n"
                  "assert(g:Pixel(0, 0) == 0x404040 and g:Pixel(1, 0) == 0xC0C0C0)\n"
                  "local c = assert(Picture.load('" + palette + "'))\n"
                  "assert(c:Pixel(0, 0) == 0x0000FF and c:Pixel(1, 0) == 0xFF0000)\n"),
              "");
}

// Writes a width-1 PNG of one row with libpng's row interface (no gamma
// chunk): samples are 8 or 16 bits, big-endian, as the file stores them.
bool WriteRowPng(const std::string& path, int depth, int colorType, const std::vector<uint8_t>& row) {
    std::FILE* f = std::fopen(path.c_str(), "wb");
    if (f == nullptr) return false;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    // libpng reports errors by jumping back to this point. The file and both structures are set
    // before it and not changed until cleanup, so they are still valid here.
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        std::fclose(f);
        return false;
    }
    png_init_io(png, f);
    png_set_IHDR(png, info, 1, 1, depth, colorType, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                 PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    // The row must hold samples times depth / 8 bytes, for example 4 x 2 = 8 for 16-bit colour
    // with alpha; libpng cannot check the length.
    png_write_row(png, row.data());
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    std::fclose(f);
    return true;
}

// 16-bit samples are the same colour as their high byte in an 8-bit file,
// not linear light.
TEST_F(PictureTest, PngDepthsOfOneColourLoadAlike) {
    struct Case {
        const char* name;
        int depth, colorType;
        std::vector<uint8_t> row;
        uint32_t rgb;
    };
    // 0x8080 / 257 is exactly 0x80. In "grey16low" 0x00FF is 255 of 65535, which scales to 0.99
    // and rounds to 1; merely dropping the low byte would give 0.
    const Case cases[] = {
        {"rgb8", 8, PNG_COLOR_TYPE_RGB, {0x80, 0x40, 0xC0}, 0x8040C0},
        {"rgb16", 16, PNG_COLOR_TYPE_RGB, {0x80, 0x80, 0x40, 0x40, 0xC0, 0xC0}, 0x8040C0},
        {"rgba16", 16, PNG_COLOR_TYPE_RGB_ALPHA, {0x80, 0x80, 0x40, 0x40, 0xC0, 0xC0, 0xFF, 0xFF}, 0x8040C0},
        {"grey8", 8, PNG_COLOR_TYPE_GRAY, {0x80}, 0x808080},
        {"grey16", 16, PNG_COLOR_TYPE_GRAY, {0x80, 0x80}, 0x808080},
        {"grey16low", 16, PNG_COLOR_TYPE_GRAY, {0x00, 0xFF}, 0x010101},
    };
    for (const Case& c : cases) {
        std::string path = TempPath(std::string(c.name) + ".png");
        ASSERT_TRUE(WriteRowPng(path, c.depth, c.colorType, c.row)) << c.name;
        char check[64];
        // The colour is written as a Lua number, so 0x010101 keeps its leading zero, and a failed
        // assert prints the loaded colour in the same form.
        std::snprintf(check, sizeof check, "0x%06X", c.rgb);
        EXPECT_EQ(Run("local p = assert(Picture.load('" + path + "'))\n"
                      "assert(p:Pixel(0, 0) == " + check + ", string.format('%06X', p:Pixel(0, 0)))\n"),
                  "")
            << c.name;
    }
}

TEST_F(PictureTest, LuaPictureApi) {
    // The path is named but no file is written there, so loading it must fail on opening.
    std::string missing = TempPath("missing.png");
    std::string notPng = TempPath("not.png");
    FILE* f = std::fopen(notPng.c_str(), "wb");
    std::fputs("not a png", f);
    std::fclose(f);
    // 20000 is above the 16384 limit. A mask that would close a circle, or a picture as its own
    // mask, is ignored without an error and the old mask stays, whereas an object of another class
    // raises one. With width 2 the valid x are 0 and 1, so Pixel(2, 0) is the first one outside.
    // The caught error is a host exception object, which is why ClassName can be read from it.
    EXPECT_EQ(Run(R"lua(
        assert(Picture.new(0, 0) == nil and Picture.new(20000, 1) == nil)
        local p = Picture.new(2, 3)
        assert(p.Width == 2 and p.Height == 3 and p.Transparent == 0 and p.Mask == nil)
        p.Transparent = 1; assert(p.Transparent == 1)
        local m = Picture.new(2, 3)
        p.Mask = m; assert(p.Mask == m)
        p.Mask = nil; assert(p.Mask == nil)
        p.Mask = m; m.Mask = p  -- a cycle is refused
        assert(m.Mask == nil and p.Mask == m)
        p.Mask = p; assert(p.Mask == m)
        assert(not pcall(function() p.Mask = Thing.new() end))
        local ok, e = pcall(p.Pixel, p, 2, 0)
        assert(not ok and e.ClassName == "OutOfBoundsException")
        ok, e = pcall(p.SetPixel, p, 0, -1, 0)
        assert(not ok and e.ClassName == "OutOfBoundsException")
        assert(not pcall(function() p.Width = 3 end))
    )lua"), "");
    // File trouble is returned, not raised: load gives nil and a reason, and Save gives false.
    EXPECT_EQ(Run("local p, err = Picture.load('" + missing + "'); assert(p == nil and err:find('cannot read'))\n"
                  "p, err = Picture.load('" + notPng + "'); assert(p == nil and err)\n"
                  "assert(Picture.new(1, 1):Save('/nonexistent-dir/x.png') == false)\n"),
              "");
}

TEST_F(PictureTest, DrawPicturePrimitiveScalesAndHonoursTransparency) {
    nimb_service::drawPicturePrimitive* draw = ServiceFn<nimb_service::drawPicturePrimitive*>("drawPicturePrimitive");
    HWND window = OsWindow_New(8, 4);
    HDC dc = GetDC(window);
    ObjectRef p = newPicture(2, 1, 32);
    PictureImageOf(p)->SetRgb(0, 0, 0xFF0000);  // the second pixel stays white
    // The 2 x 1 picture is stretched to 4 x 2, so each source pixel covers a 2 x 2 square: red at
    // x 0 and 1, white at x 2 and 3.
    NIMBRect rect{0, 0, 2, 4};                    // top, left, bottom, right: 4 x 2
    draw(dc, p, &rect, 0);
    OsSurface* s = OsWindow_Surface(window);
    auto at = [&](int x, int y) {
        // The surface keeps blue, green, red in that order, and its rows are rowBytes apart, so
        // the bytes are put back together as 0xRRGGBB.
        const uint8_t* px = s->pixels + y * s->rowBytes + x * 4;
        return (uint32_t(px[2]) << 16) | (uint32_t(px[1]) << 8) | px[0];
    };
    EXPECT_EQ(at(1, 1), 0xFF0000u);
    EXPECT_EQ(at(2, 0), 0xFFFFFFu);
    EXPECT_EQ(at(5, 0), 0x000000u);  // outside the rectangle
    Host::Get().SetProperty(p, "Transparent", Value::Int(1));
    // Covers x 4 to 7 and y 2 to 3, an area not drawn on before. The red pixel lands on x 4 and 5,
    // and the white one on x 6 and 7, where the black background must show through.
    NIMBRect moved{2, 4, 4, 8};
    draw(dc, p, &moved, 0);
    EXPECT_EQ(at(4, 2), 0xFF0000u);
    EXPECT_EQ(at(7, 3), 0x000000u);  // white was clear
    // A missing rectangle, device or picture must be tolerated; returning at all is the whole
    // check.
    draw(dc, p, nullptr, 0);
    draw(nullptr, p, &rect, 0);
    draw(dc, nullptr, &rect, 0);
    Host::Get().Unlock(p);
    // The device context belongs to the window, so it is given back before the window goes.
    ReleaseDC(window, dc);
    OsWindow_Dispose(window);
}

}  // namespace
}  // namespace orvex::host::testing
