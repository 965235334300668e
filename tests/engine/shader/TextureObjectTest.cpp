/*
 * Checks texture and shader objects: which image records are accepted and who keeps what alive. A
 * texture holds a reference to the storage with its pixels, and a texture shader holds one to its
 * texture, so disposing the last owner releases the whole chain. Records are checked against the
 * size of the storage when the texture is made; a refused one yields 0 and, for pixmaps, a
 * specific error. The getters hand out new references, which the caller must dispose.
 */
#include <cstring>
#include <vector>

#include "EngineFixture.h"

namespace {

using TextureObjectTest = EngineTest;

// Fills a record without checking it, so that tests can describe images that do not fit. The
// record borrows the image handle and takes no reference.
TQ3StoragePixmap Pixmap(TQ3StorageObject image, TQ3Uns32 width, TQ3Uns32 height, TQ3Uns32 rowBytes,
                        int32_t type = kQ3PixelTypeARGB32, TQ3Uns32 pixelSize = 32) {
    TQ3StoragePixmap pixmap{image, width, height, rowBytes, pixelSize, kQ3PixelTypeRGB32, kQ3EndianBig, kQ3EndianBig};
    // Stored as bits: a record read from elsewhere may hold any value.
    std::memcpy(&pixmap.pixelType, &type, sizeof type);
    return pixmap;
}

TEST_F(TextureObjectTest, PixmapTextureHoldsItsStorage) {
    // 4 bytes a pixel, 3 pixels a row and 2 rows: 24 bytes, with rows of 12.
    std::vector<unsigned char> bytes(4 * 3 * 2, 0x7F);
    TQ3StorageObject storage = Q3MemoryStorage_New(bytes.data(), static_cast<TQ3Uns32>(bytes.size()));
    ASSERT_NE(storage, 0u);
    TQ3StoragePixmap pixmap = Pixmap(storage, 3, 2, 12);
    TQ3TextureObject texture = Q3PixmapTexture_New(&pixmap);
    ASSERT_NE(texture, 0u);
    // One reference belongs to this test and one to the texture.
    EXPECT_EQ(Q3Shared_GetReferenceCount(storage), 2u);
    Q3Object_Dispose(storage);  // the texture keeps it alive

    EXPECT_EQ(Q3Texture_GetType(texture), kQ3TextureTypePixmap);
    TQ3Uns32 width = 0, height = 0;
    ASSERT_EQ(Q3Texture_GetWidth(texture, &width), kQ3Success);
    ASSERT_EQ(Q3Texture_GetHeight(texture, &height), kQ3Success);
    EXPECT_EQ(width, 3u);
    EXPECT_EQ(height, 2u);
    TQ3StoragePixmap got{};
    ASSERT_EQ(Q3PixmapTexture_GetPixmap(texture, &got), kQ3Success);
    EXPECT_EQ(got.image, storage);
    EXPECT_EQ(got.rowBytes, 12u);
    EXPECT_EQ(Q3Shared_GetReferenceCount(storage), 2u) << "GetPixmap hands out a new reference";
    Q3Object_Dispose(got.image);

    TQ3ShaderObject shader = Q3TextureShader_New(texture);
    ASSERT_NE(shader, 0u);
    EXPECT_EQ(Q3Shader_GetType(shader), kQ3ShaderTypeSurface);
    EXPECT_EQ(Q3Shared_GetReferenceCount(texture), 2u);
    TQ3TextureObject held = 0;
    ASSERT_EQ(Q3TextureShader_GetTexture(shader, &held), kQ3Success);
    EXPECT_EQ(held, texture);
    Q3Object_Dispose(held);
    // After this the shader holds the only reference to the texture, and the texture the only one
    // to the storage.
    Q3Object_Dispose(texture);
    // Disposing the shader frees the texture and with it the storage.
    Q3Object_Dispose(shader);
    EXPECT_FALSE(Q3Object_IsValid(storage));
}

TEST_F(TextureObjectTest, PixmapsThatDoNotFitTheirStorageAreRefused) {
    // 64 bytes, exactly four rows of four 32-bit pixels.
    std::vector<unsigned char> bytes(4 * 4 * 4);
    TQ3StorageObject storage = Q3MemoryStorage_New(bytes.data(), static_cast<TQ3Uns32>(bytes.size()));
    TQ3ShaderObject notStorage = Q3PhongIllumination_New();
    // Five rows of 16 bytes need 80 of the 64 bytes, and four 4-byte pixels need 16 bytes where
    // the row has 12. In the huge case 0x40000000 * 4 is 2 to the power of 32, which wraps to 0 in
    // 32-bit arithmetic, so the size check must use a wider type or test for overflow.
    struct Case {
        const char* what;
        TQ3StoragePixmap pixmap;
        TQ3Error error;
    } cases[] = {
        {"too many rows", Pixmap(storage, 4, 5, 16), kQ3ErrorInvalidParameter},
        {"rows too short", Pixmap(storage, 4, 4, 12), kQ3ErrorInvalidParameter},
        {"zero width", Pixmap(storage, 0, 4, 16), kQ3ErrorInvalidParameter},
        {"huge", Pixmap(storage, 0x40000000u, 0x40000000u, 0xFFFFFFFFu), kQ3ErrorInvalidParameter},
        {"wrong pixel size", Pixmap(storage, 4, 4, 16, kQ3PixelTypeARGB32, 24), kQ3ErrorInvalidParameter},
        {"unknown pixel type", Pixmap(storage, 4, 4, 16, 77, 32), kQ3ErrorInvalidParameter},
        {"not a storage", Pixmap(notStorage, 4, 4, 16), kQ3ErrorInvalidObjectType},
        {"no storage", Pixmap(0, 4, 4, 16), kQ3ErrorInvalidObject},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(Q3PixmapTexture_New(&c.pixmap), 0u);
        EXPECT_EQ(LastError(), c.error);
    }
    // The exact fit is fine, also with a short last row.
    TQ3StoragePixmap exact = Pixmap(storage, 4, 4, 16), tight = Pixmap(storage, 3, 4, 16, kQ3PixelTypeRGB24, 24);
    // The first record uses all 64 bytes. The second has 9 bytes of pixels in a 16-byte row, so
    // its last pixel ends at 3 * 16 + 9 = 57.
    for (TQ3StoragePixmap* p : {&exact, &tight}) {
        TQ3TextureObject texture = Q3PixmapTexture_New(p);
        EXPECT_NE(texture, 0u);
        Q3Object_Dispose(texture);
    }
    // An illumination shader is a valid object but not a texture, so no texture shader is made
    // from it.
    EXPECT_EQ(Q3TextureShader_New(notStorage), 0u);
    Q3Object_Dispose(notStorage);
    Q3Object_Dispose(storage);
}

TEST_F(TextureObjectTest, MipmapLevelsMustHalve) {
    // 4 x 4, 2 x 2 and 1 x 1 ARGB32 images one after the other.
    std::vector<unsigned char> bytes(4 * (16 + 4 + 1));
    // The storage has 84 bytes. The levels take 64, 16 and 4 of them at offsets 0, 64 and 80, so
    // the last one ends exactly at the end.
    TQ3StorageObject storage = Q3MemoryStorage_New(bytes.data(), static_cast<TQ3Uns32>(bytes.size()));
    TQ3Mipmap mipmap{};
    mipmap.image = storage;
    mipmap.useMipmapping = kQ3True;
    mipmap.pixelType = kQ3PixelTypeARGB32;
    mipmap.mipmaps[0] = {4, 4, 16, 0};
    mipmap.mipmaps[1] = {2, 2, 8, 64};
    mipmap.mipmaps[2] = {1, 1, 4, 80};
    TQ3TextureObject texture = Q3MipmapTexture_New(&mipmap);
    ASSERT_NE(texture, 0u);
    EXPECT_EQ(Q3Texture_GetType(texture), kQ3TextureTypeMipmap);
    TQ3Mipmap got{};
    ASSERT_EQ(Q3MipmapTexture_GetMipmap(texture, &got), kQ3Success);
    EXPECT_EQ(got.mipmaps[1].offset, 64u);
    Q3Object_Dispose(got.image);
    // The test still owns its reference to the storage, so the same record can be changed and
    // tried again below.
    Q3Object_Dispose(texture);
    // 81 + 4 = 85, against 84 bytes.
    mipmap.mipmaps[2].offset = 81;  // runs one byte past the storage
    EXPECT_EQ(Q3MipmapTexture_New(&mipmap), 0u);
    // Halving 2 x 2 gives 1 x 1, so a level of 2 x 1 does not belong here.
    mipmap.mipmaps[2] = {2, 1, 8, 80};
    EXPECT_EQ(Q3MipmapTexture_New(&mipmap), 0u);
    mipmap.useMipmapping = kQ3False;  // level 0 alone
    // The bad level 2 is still in the record; with mipmapping off it is not looked at.
    texture = Q3MipmapTexture_New(&mipmap);
    EXPECT_NE(texture, 0u);
    Q3Object_Dispose(texture);
    Q3Object_Dispose(storage);
}

TEST_F(TextureObjectTest, IlluminationShaderKinds) {
    // Each kind is made through a plain function pointer, since the three constructors take no
    // arguments.
    struct Case {
        TQ3ShaderObject (*make)();
        TQ3ObjectType type;
    } cases[] = {{Q3PhongIllumination_New, kQ3IlluminationTypePhong},
                 {Q3LambertIllumination_New, kQ3IlluminationTypeLambert},
                 {Q3NULLIllumination_New, kQ3IlluminationTypeNULL}};
    for (const Case& c : cases) {
        TQ3ShaderObject shader = c.make();
        EXPECT_EQ(Q3Shader_GetType(shader), kQ3ShaderTypeIllumination);
        EXPECT_EQ(Q3IlluminationShader_GetType(shader), c.type);
        // The boundary setting belongs to shaders in general, so an illumination shader accepts it
        // too.
        EXPECT_EQ(Q3Shader_SetUBoundary(shader, kQ3ShaderUVBoundaryClamp), kQ3Success);
        EXPECT_EQ(Q3TextureShader_GetTexture(shader, nullptr), kQ3Failure);
        Q3Object_Dispose(shader);
    }
    EXPECT_EQ(Q3Shader_GetType(0), kQ3ObjectTypeInvalid);
}

}  // namespace
