// Texture shaders and their pixmap and mipmap textures.
#include <vector>

#include "core/Object.h"
#include "io/Keywords.h"
#include "io/MemoryStorage.h"
#include "io/Reader.h"

namespace q3::io {
namespace {

// Types not named here count as 16 bits, so the result divides by 8 without a remainder. An
// unknown type would also give 16, so both readers below refuse types above kQ3PixelTypeRGB24
// before they call this.
uint32_t BitsOfPixelType(uint32_t type) {
    switch (type) {
        case kQ3PixelTypeRGB32:
        case kQ3PixelTypeARGB32: return 32;
        case kQ3PixelTypeRGB24: return 24;
        default: return 16;
    }
}

// The image of rowBytes x height bytes that ends a texture's data.
TQ3StorageObject ReadImage(Fields& fields, uint32_t width, uint32_t height, uint32_t rowBytes, uint32_t bits) {
    // A row may be longer than its pixels but not shorter: 10 pixels of 24 bits need 30 bytes, so
    // a rowBytes of 32 passes and 28 does not. The product is taken in 64 bits because a large
    // width could wrap in 32.
    if (width == 0 || height == 0 || rowBytes < uint64_t(width) * (bits / 8)) return 0;
    uint64_t size = uint64_t(rowBytes) * height;
    // The size is checked against the data left before the vector is allocated, so a header with
    // huge dimensions fails without claiming the memory.
    if (size > UINT32_MAX || !fields.Fits(size, 1, 1)) return 0;
    std::vector<uint8_t> image(size);
    if (!fields.Bytes(image.data(), image.size())) return 0;
    return NewMemoryStorage(std::move(image));
}

}  // namespace

// Reads the fixed fields, then the image that follows them. pixmap.image is the handle held by
// image, so the caller must keep image alive while it uses pixmap. On failure pixmap may be partly
// filled.
bool ReadStoragePixmap(Fields& fields, TQ3StoragePixmap& pixmap, Owned& image) {
    pixmap = {};
    uint32_t type, bitOrder, byteOrder;
    if (!fields.U32(pixmap.width) || !fields.U32(pixmap.height) || !fields.U32(pixmap.rowBytes) ||
        !fields.U32(pixmap.pixelSize) || !fields.Enum(names::kPixelType, type) ||
        !fields.Enum(names::kEndian, bitOrder) || !fields.Enum(names::kEndian, byteOrder) || type > kQ3PixelTypeRGB24)
        return false;
    // The pixel type decides the layout; a size that disagrees is the file's mistake.
    pixmap.pixelSize = BitsOfPixelType(type);
    pixmap.pixelType = static_cast<TQ3PixelType>(type);
    pixmap.bitOrder = bitOrder ? kQ3EndianLittle : kQ3EndianBig;
    pixmap.byteOrder = byteOrder ? kQ3EndianLittle : kQ3EndianBig;
    image.Reset(ReadImage(fields, pixmap.width, pixmap.height, pixmap.rowBytes, pixmap.pixelSize));
    pixmap.image = image.Get();
    return bool(image);
}

TQ3Object Reader::MakeTexture(const Node& node) {
    auto fields = form_->Data(node);
    if (node.type == cls::kPixmap) {
        TQ3StoragePixmap pixmap;
        Owned image;
        if (!ReadStoragePixmap(*fields, pixmap, image)) {
            PostError(kQ3ErrorInvalidMetafile);
            return 0;
        }
        return Q3PixmapTexture_New(&pixmap);
    }
    TQ3Mipmap mipmap{};
    uint32_t useMipmapping, type, bitOrder, byteOrder;
    TQ3MipmapImage& level = mipmap.mipmaps[0];
    if (!fields->Enum(names::kBoolean, useMipmapping) || !fields->Enum(names::kPixelType, type) ||
        !fields->Enum(names::kEndian, bitOrder) || !fields->Enum(names::kEndian, byteOrder) ||
        !fields->U32(level.width) || !fields->U32(level.height) || !fields->U32(level.rowBytes) ||
        !fields->U32(level.offset) || type > kQ3PixelTypeRGB24) {
        PostError(kQ3ErrorInvalidMetafile);
        return 0;
    }
    // Only single images occur in files; the one level is used as it is.
    mipmap.useMipmapping = kQ3False;
    // The file's offset is read just to step past it: ReadImage makes storage that begins with the
    // first byte of this level.
    level.offset = 0;
    mipmap.pixelType = static_cast<TQ3PixelType>(type);
    mipmap.bitOrder = bitOrder ? kQ3EndianLittle : kQ3EndianBig;
    mipmap.byteOrder = byteOrder ? kQ3EndianLittle : kQ3EndianBig;
    Owned image(ReadImage(*fields, level.width, level.height, level.rowBytes, BitsOfPixelType(type)));
    if (!image) {
        PostError(kQ3ErrorInvalidMetafile);
        return 0;
    }
    mipmap.image = image.Get();
    return Q3MipmapTexture_New(&mipmap);
}

TQ3Object Reader::MakeTextureShader(Members members, int depth) {
    Owned texture;
    uint32_t boundary[2] = {kQ3ShaderUVBoundaryWrap, kQ3ShaderUVBoundaryWrap};
    bool hasTransform = false;
    TQ3Matrix3x3 transform{};
    // Members come in any order: dispatch on their class.
    ForEach(members, [&](const Node& member) {
        if (member.type == cls::kShaderData) {
            auto fields = form_->Data(member);
            // The values are U, then V. One that cannot be read or is out of range falls back to
            // wrap on its own, without failing the shader.
            for (uint32_t& b : boundary)
                if (!fields->Enum(names::kBoundary, b) || b > kQ3ShaderUVBoundaryClamp) b = kQ3ShaderUVBoundaryWrap;
        } else if (member.type == cls::kUVTransform) {
            // A later transform that is cut short sets the flag back to false, so a partly filled
            // matrix is not applied.
            hasTransform = form_->Data(member)->Floats(&transform.value[0][0], 9);
        } else if (!texture && (member.type == cls::kPixmap || member.type == cls::kMipmap ||
                                member.type == cls::kReference || member.type == cls::kContainer)) {
            // The first member that builds into a texture is kept and later candidates are not
            // built. The type check is needed because a reference or container may yield some
            // other object.
            Owned object(Build(member, depth + 1));
            if (object && Q3Object_IsType(object.Get(), kQ3SharedTypeTexture)) texture = std::move(object);
        }
    });
    if (!texture) {
        PostError(kQ3ErrorInvalidMetafile);
        return 0;
    }
    TQ3ShaderObject shader = Q3TextureShader_New(texture.Get());
    if (!shader) return 0;
    Q3Shader_SetUBoundary(shader, static_cast<TQ3ShaderUVBoundary>(boundary[0]));
    Q3Shader_SetVBoundary(shader, static_cast<TQ3ShaderUVBoundary>(boundary[1]));
    if (hasTransform) Q3Shader_SetUVTransform(shader, &transform);
    return shader;
}

}  // namespace q3::io
