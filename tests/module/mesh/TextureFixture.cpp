/*
 * Moves pixels between the tests, the engine and the host. Surface textures are read out of an
 * attribute set into plain bytes, and pixmap shaders are built from bytes the other way round.
 * Pictures are made from a colour function and read back through the host's own functions. Engine
 * getters hand out references, so each object fetched or created on the way is disposed once the
 * next one has been obtained from it.
 */
#include "TextureFixture.h"

#include "OsWindows.h"

namespace orvex::mesh_test {

Texel TextureImage::At(uint32_t x, uint32_t y) const {
    // Assumes 4 bytes per texel and does not check bounds, so x and y must lie inside the texture.
    // Rows are rowBytes apart: with 16 bytes per row, (2, 1) starts at 16 + 8 = 24.
    const uint8_t* p = bytes.data() + size_t(y) * rowBytes + size_t(x) * 4;
    return Texel{p[0], p[1], p[2], p[3]};
}

std::optional<TextureImage> SurfaceTexture(TQ3AttributeSet set) {
    TQ3ShaderObject shader = 0;
    if (Q3AttributeSet_Get(set, kQ3AttributeTypeSurfaceShader, &shader) != kQ3Success) return std::nullopt;
    TQ3TextureObject texture = 0;
    Q3TextureShader_GetTexture(shader, &texture);
    // The texture obtained above is a reference of its own, so the shader can go first.
    Q3Object_Dispose(shader);
    TQ3StoragePixmap pixmap{};
    const bool ok = Q3PixmapTexture_GetPixmap(texture, &pixmap) == kQ3Success;
    Q3Object_Dispose(texture);
    if (!ok) return std::nullopt;
    TextureImage image;
    image.width = pixmap.width;
    image.height = pixmap.height;
    image.rowBytes = pixmap.rowBytes;
    image.type = pixmap.pixelType;
    TQ3Uns32 size = 0, read = 0;
    Q3Storage_GetSize(pixmap.image, &size);
    // The buffer must have its full size before the storage is copied into it; afterwards the
    // image no longer depends on the engine object.
    image.bytes.resize(size);
    Q3Storage_GetData(pixmap.image, 0, size, image.bytes.data(), &read);
    Q3Object_Dispose(pixmap.image);
    // TextureImage::At returns bytes in memory order, so alpha comes first only if the pixmap is
    // big-endian.
    EXPECT_EQ(pixmap.byteOrder, kQ3EndianBig);
    EXPECT_EQ(size, image.rowBytes * image.height);
    return image;
}

TQ3ShaderObject PixmapShader(uint32_t width, uint32_t height, uint32_t rowBytes, TQ3PixelType type,
                             TQ3Endian byteOrder, const std::vector<uint8_t>& bytes) {
    // Relies on RGB32 and ARGB32 being the two lowest enum values. RGB24 lies above them and is
    // picked out first; what remains counts as 16 bits.
    const TQ3Uns32 bits = type == kQ3PixelTypeRGB24 ? 24 : type <= kQ3PixelTypeARGB32 ? 32 : 16;
    TQ3StorageObject storage = Q3MemoryStorage_New(bytes.data(), TQ3Uns32(bytes.size()));
    const TQ3StoragePixmap pixmap{storage, width, height, rowBytes, bits, type, kQ3EndianBig, byteOrder};
    TQ3TextureObject texture = Q3PixmapTexture_New(&pixmap);
    // The texture keeps its own reference to the storage, and the shader its own to the texture.
    // Only the shader's reference is left, and the caller has to dispose it.
    Q3Object_Dispose(storage);
    TQ3ShaderObject shader = Q3TextureShader_New(texture);
    Q3Object_Dispose(texture);
    return shader;
}

ObjectRef TextureTest::NewPicture(int32_t width, int32_t height,
                                  const std::function<uint32_t(int32_t, int32_t)>& rgb) {
    using Build = NIMBObject (*)(int32_t, int32_t, int32_t, const void*, int32_t);
    auto build = reinterpret_cast<Build>(host::Host::Resolve("NIMBBuildPictureFromBuffer"));
    std::vector<uint8_t> bytes(size_t(width) * size_t(height) * 3);
    for (int32_t y = 0; y < height; ++y) {
        for (int32_t x = 0; x < width; ++x) {
            const uint32_t c = rgb(x, y);
            // Rows are packed without padding, matching the stride of width * 3 passed below.
            // 0x203040 is stored as 0x20, 0x30, 0x40.
            uint8_t* p = bytes.data() + (size_t(y) * width + x) * 3;
            p[0] = uint8_t(c >> 16), p[1] = uint8_t(c >> 8), p[2] = uint8_t(c);
        }
    }
    ObjectRef picture = build(width, height, kNIMBBufferRGB, bytes.data(), width * 3);
    EXPECT_NE(picture, nullptr) << width << " x " << height;
    // Keep takes a call's result, so the picture, which came from a plain function, is wrapped as
    // one.
    CallResult kept;
    kept.result = Value::Obj(picture);
    return Keep(kept);
}

uint32_t TextureTest::PixelOf(ObjectRef picture, int32_t x, int32_t y) {
    return uint32_t(Call(picture, "Pixel", {Value::Int(x), Value::Int(y)}).result.integer);
}

uint8_t TextureTest::AlphaOf(ObjectRef picture, int32_t x, int32_t y) {
    using Lock = bool (*)(NIMBObject, NIMBPictureDescription*);
    using Unlock = void (*)(NIMBObject);
    auto lock = reinterpret_cast<Lock>(host::Host::Resolve("lockPictureDescription"));
    auto unlock = reinterpret_cast<Unlock>(host::Host::Resolve("unlockPictureDescription"));
    NIMBPictureDescription description{};
    // A failed lock must return before the unlock, and the recorded failure tells its 0 from a
    // real alpha of 0.
    if (!lock(picture, &description)) {
        ADD_FAILURE() << "picture cannot be described";
        return 0;
    }
    BITMAP bitmap{};
    uint8_t alpha = 0;
    // GetObjectA returns the structure's size when it has filled it. In a 32-bit bitmap the bytes
    // are blue, green, red, alpha, hence the + 3. The bits are read before the picture is
    // unlocked.
    if (GetObjectA(OsHandle_FromWord(description.bitmapHandle), sizeof bitmap, &bitmap) == int(sizeof bitmap))
        alpha = static_cast<const uint8_t*>(bitmap.bmBits)[size_t(y) * bitmap.bmWidthBytes + size_t(x) * 4 + 3];
    unlock(picture);
    return alpha;
}

}  // namespace orvex::mesh_test
