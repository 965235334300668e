// Engine pixmaps to host picture buffers, and texture shaders of every kind
// to pictures.
#include "mesh/PictureTextures.h"

#include <dlfcn.h>

#include <ostream>
#include <vector>

#include "PictureHostFixture.h"

namespace {

// The engine makes only pixmap and mipmap textures; this one texture is
// reported as a kind of its own, as a newer engine's could be.
TQ3TextureObject gForeignTexture = 0;
constexpr TQ3ObjectType kForeignKind = Q3_OBJECT_TYPE('t', 'x', 'c', 'p');

}  // namespace

// Defined with C linkage under the engine function's own name, so calls that bind to this
// definition can get a different answer for one texture, while other textures keep the engine's
// answer.
extern "C" TQ3ObjectType Q3Texture_GetType(TQ3TextureObject texture) {
    using Function = TQ3ObjectType (*)(TQ3TextureObject);
    // RTLD_NEXT finds the next definition after this one in the search order; calling the function
    // by name here would recurse. The static makes the lookup happen once, on the first call.
    static const auto engine = reinterpret_cast<Function>(dlsym(RTLD_NEXT, "Q3Texture_GetType"));
    // gForeignTexture is 0 except while a test sets it. Without the test against 0, a null texture
    // would equal it and be reported as the foreign kind.
    if (texture != 0 && texture == gForeignTexture) return kForeignKind;
    return engine(texture);
}

namespace orvex::linked_test {
namespace {

// One conversion: the fields down to storage describe the engine's pixmap, the last three what
// must come out. With format 0 the last two are not looked at, because the test returns first.
struct PixmapCase {
    const char* name;
    TQ3PixelType type;
    TQ3Endian byteOrder;
    uint32_t width, height, rowBytes;
    std::vector<uint8_t> storage;
    // In the cases below, 3 goes with four bytes a pixel, and 1 and 2 with three; 2 is for
    // little-endian 24-bit pixels, whose bytes stay in their stored order.
    int32_t format;  // 0: no buffer
    int32_t bufferRowBytes;
    std::vector<uint8_t> buffer;
};

void PrintTo(const PixmapCase& c, std::ostream* os) { *os << c.name; }

class PixmapBufferTest : public ::testing::TestWithParam<PixmapCase> {
protected:
    void SetUp() override { ASSERT_EQ(Q3Initialize(), kQ3Success); }
    // The count is read after Q3Exit because it tells what the exit itself had to dispose of. A
    // reference that the conversion took and did not give back fails the case here.
    void TearDown() override {
        Q3Exit();
        EXPECT_EQ(Q3Object_GetExitDisposedCount(), 0u) << "engine objects left alive";
    }
};

TEST_P(PixmapBufferTest, PixelsComeInTheHostsFormats) {
    const PixmapCase& c = GetParam();
    TQ3StorageObject storage = Q3MemoryStorage_New(c.storage.data(), TQ3Uns32(c.storage.size()));
    // The pixel size is given as 0 and the bit order as big-endian in every case, so the results
    // can depend only on the pixel type, the byte order and the dimensions.
    const TQ3StoragePixmap pixmap{storage, c.width, c.height, c.rowBytes, 0, c.type, kQ3EndianBig, c.byteOrder};
    PictureBuffer buffer = PixmapToPictureBuffer(pixmap);
    // Disposed of before the checks, so the buffer read below has to hold up without the test's
    // reference to the storage.
    Q3Object_Dispose(storage);
    ASSERT_EQ(bool(buffer), c.format != 0);
    if (!buffer) return;
    EXPECT_EQ(buffer.format, c.format);
    EXPECT_EQ(buffer.rowBytes, c.bufferRowBytes);
    // As many bytes are compared as the case lists, padding between rows included.
    EXPECT_EQ(std::vector<uint8_t>(buffer.bytes.get(), buffer.bytes.get() + c.buffer.size()), c.buffer);
}

// 5-bit components (r << 10 | g << 5 | b) as words in either byte order.
constexpr uint16_t Word(uint32_t r, uint32_t g, uint32_t b, bool top = false) {
    // Word(31, 30, 16, true) is 0x8000 | 0x7C00 | 0x03C0 | 0x0010 = 0xFFD0.
    return uint16_t((top ? 0x8000 : 0) | (r << 10) | (g << 5) | b);
}
// The casts keep the low eight bits: 0x0421 becomes 04 21 when big, 21 04 when little.
std::vector<uint8_t> Words(std::initializer_list<uint16_t> words, bool big) {
    std::vector<uint8_t> bytes;
    for (uint16_t w : words) {
        bytes.push_back(uint8_t(big ? w >> 8 : w));
        bytes.push_back(uint8_t(big ? w : w >> 8));
    }
    return bytes;
}

// The last row may end at its last pixel: "argb32" has two rows of 8 bytes but only 8 + 4 = 12 in
// storage, and converts. "storageShorterThanItsRows" has 8 bytes, nothing for its second row, and
// gives no buffer. Source padding survives only where pixels keep their size: "rgb16padded" skips
// its 0xEE bytes and comes out with rows of 3.
INSTANTIATE_TEST_SUITE_P(
    Pixmaps, PixmapBufferTest,
    ::testing::Values(
        // Big-endian 32-bit words are A, R, G, B already; rows keep their padding.
        PixmapCase{"argb32", kQ3PixelTypeARGB32, kQ3EndianBig, 1, 2, 8, {1, 2, 3, 4, 9, 9, 9, 9, 5, 6, 7, 8},
                   3, 8, {1, 2, 3, 4, 9, 9, 9, 9, 5, 6, 7, 8}},
        PixmapCase{"rgb32little", kQ3PixelTypeRGB32, kQ3EndianLittle, 2, 1, 8, {4, 3, 2, 1, 8, 7, 6, 5},
                   3, 8, {1, 2, 3, 4, 5, 6, 7, 8}},
        PixmapCase{"rgb24", kQ3PixelTypeRGB24, kQ3EndianBig, 1, 1, 3, {10, 20, 30}, 1, 3, {10, 20, 30}},
        PixmapCase{"rgb24little", kQ3PixelTypeRGB24, kQ3EndianLittle, 1, 1, 3, {30, 20, 10}, 2, 3, {30, 20, 10}},
        PixmapCase{"rgb16", kQ3PixelTypeRGB16, kQ3EndianLittle, 2, 1, 4, Words({0x7FFF, 0x0421}, false),
                   1, 6, {255, 255, 255, 8, 8, 8}},
        // 8.258 a step: 31 255, 30 247, 16 132, 15 123, 1 8, 0 0; the top bit is dropped.
        PixmapCase{"argb16big", kQ3PixelTypeARGB16, kQ3EndianBig, 2, 1, 4,
                   Words({Word(31, 30, 16, true), Word(15, 1, 0)}, true), 1, 6, {255, 247, 132, 123, 8, 0}},
        PixmapCase{"rgb16padded", kQ3PixelTypeRGB16, kQ3EndianBig, 1, 2, 4,
                   {0x7F, 0xFF, 0xEE, 0xEE, 0x04, 0x21}, 1, 3, {255, 255, 255, 8, 8, 8}},
        PixmapCase{"rgb565", kQ3PixelTypeRGB16_565, kQ3EndianBig, 1, 1, 2, {0xFF, 0xFF}, 0, 0, {}},
        PixmapCase{"emptyStorage", kQ3PixelTypeARGB32, kQ3EndianBig, 1, 1, 4, {}, 0, 0, {}},
        PixmapCase{"storageShorterThanItsRows", kQ3PixelTypeARGB32, kQ3EndianBig, 2, 2, 8, {1, 2, 3, 4, 5, 6, 7, 8},
                   0, 0, {}}),
    [](const auto& info) { return std::string(info.param.name); });

class ShaderToPictureTest : public PictureHostTest {
protected:
    // Holds the storage of one pixmap until TearDown. A second call of Pixmap in the same test
    // would overwrite it and lose the first reference.
    TQ3StorageObject storage_ = 0;
    TQ3TextureObject Pixmap(uint32_t width, uint32_t height) {
        // Every byte is 0x40, so a picture filled from these pixels could not be mistaken for a
        // white one.
        const std::vector<uint8_t> bytes(size_t(width) * height * 4, 0x40);
        storage_ = Q3MemoryStorage_New(bytes.data(), TQ3Uns32(bytes.size()));
        const TQ3StoragePixmap pixmap{storage_, width, height, width * 4, 32, kQ3PixelTypeARGB32, kQ3EndianBig,
                                      kQ3EndianBig};
        return Q3PixmapTexture_New(&pixmap);
    }
    void TearDown() override {
        // Cleared here as well, so that a test left early cannot make a later texture with the
        // same handle look foreign.
        gForeignTexture = 0;
        if (storage_ != 0) Q3Object_Dispose(storage_);
        PictureHostTest::TearDown();
    }
};

TEST_F(ShaderToPictureTest, ATextureOfAnotherKindGivesABlankPictureOfItsSize) {
    // The test body does not initialize the engine itself, so a host object is made first and held
    // through the engine calls.
    ObjectRef engineUser = Hold(H().New("Material"));
    ASSERT_NE(engineUser, nullptr);
    TQ3TextureObject texture = Pixmap(3, 2);
    TQ3ShaderObject shader = Q3TextureShader_New(texture);
    // Set only around the conversion: the shader is made, and both objects are disposed of, while
    // the texture still reports its real kind.
    gForeignTexture = texture;
    ObjectRef picture = Hold(TextureShaderToPicture(shader));
    gForeignTexture = 0;
    Q3Object_Dispose(shader);
    Q3Object_Dispose(texture);
    ASSERT_NE(picture, nullptr);
    EXPECT_EQ(H().GetProperty(picture, "Width").result.integer, 3);
    EXPECT_EQ(H().GetProperty(picture, "Height").result.integer, 2);
    // (2, 1) is the last pixel of the 3 by 2 picture. White, not the texture's 0x40 bytes, shows
    // that the size was taken over but the pixels were not.
    EXPECT_EQ(H().Call(picture, "Pixel", {Value::Int(2), Value::Int(1)}).result.integer, 0xFFFFFF);
}

TEST_F(ShaderToPictureTest, NoTextureOrNoShaderGivesNil) {
    ObjectRef engineUser = Hold(H().New("Material"));
    ASSERT_NE(engineUser, nullptr);
    TQ3ShaderObject empty = Q3TextureShader_New(0);
    ASSERT_NE(empty, 0u);
    EXPECT_EQ(TextureShaderToPicture(empty), nullptr);
    Q3Object_Dispose(empty);
    // An attribute set is a live engine object, so checking that the handle is valid is not
    // enough; its type has to be checked too.
    TQ3AttributeSet notAShader = Q3AttributeSet_New();
    EXPECT_EQ(TextureShaderToPicture(notAShader), nullptr);
    Q3Object_Dispose(notAShader);
    EXPECT_EQ(TextureShaderToPicture(0x7777), nullptr);
}

}  // namespace
}  // namespace orvex::linked_test
