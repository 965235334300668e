// Pixmap and mipmap textures. Creation checks that the storage holds every
// row the record describes, so readers of the pixels never run past it.
#include "core/Engine.h"
#include "shader/Shader.h"

namespace q3 {

// The 0 for an unknown type makes ImageFits refuse the image, so a new pixel type needs a case
// here before either texture constructor accepts it.
TQ3Uns32 BytesPerPixel(int32_t type) {
    switch (type) {
    case kQ3PixelTypeRGB32:
    case kQ3PixelTypeARGB32: return 4;
    case kQ3PixelTypeRGB16:
    case kQ3PixelTypeARGB16:
    case kQ3PixelTypeRGB16_565: return 2;
    case kQ3PixelTypeRGB24: return 3;
    default: return 0;
    }
}

// The leaf type decides which of the two records was filled in at creation. A mipmap texture
// answers with level 0, its largest image.
TQ3Uns32 Texture::Width() const {
    return LeafType() == kQ3TextureTypePixmap ? pixmap.width : mipmap.mipmaps[0].width;
}

TQ3Uns32 Texture::Height() const {
    return LeafType() == kQ3TextureTypePixmap ? pixmap.height : mipmap.mipmaps[0].height;
}

}  // namespace q3

using namespace q3;

namespace {

// A side of exactly 65536 is still accepted. The limit also keeps the 64-bit sums in ImageFits
// from overflowing, whatever rowBytes and offset hold.
constexpr TQ3Uns32 kMaxTextureSide = 1u << 16;

// The storage's size, when image is a live storage object.
bool StorageSize(TQ3StorageObject image, TQ3Uns32* size) {
    if (!Get<Object>(image, kQ3SharedTypeStorage)) return false;
    return Q3Storage_GetSize(image, size) == kQ3Success;
}

// One image of width x height at offset with rowBytes fits in size bytes.
bool ImageFits(TQ3Uns32 width, TQ3Uns32 height, TQ3Uns32 rowBytes, TQ3Uns32 offset, TQ3Uns32 bpp, TQ3Uns32 size) {
    // A height of 0 has to be refused before the sum below, where the unsigned height - 1 would
    // wrap around.
    if (width == 0 || height == 0 || width > kMaxTextureSide || height > kMaxTextureSide || bpp == 0) return false;
    uint64_t rowNeeded = uint64_t(width) * bpp;
    if (rowBytes < rowNeeded) return false;
    // The last row needs only its pixels, not its padding. For 3 x 2 pixels at 3 bytes with
    // rowBytes 12 and offset 0, rowNeeded is 9 and the end is 12 + 9 = 21, so 21 bytes of storage
    // are enough, not 24.
    uint64_t end = uint64_t(offset) + uint64_t(rowBytes) * (height - 1) + rowNeeded;
    return end <= size;
}

Texture* TextureOf(TQ3TextureObject texture) { return Get<Texture>(texture, kQ3SharedTypeTexture); }

// Registers a checked texture; it takes its own reference to the storage.
TQ3TextureObject RegisterTexture(std::unique_ptr<Texture> texture, TQ3StorageObject image) {
    // Kept because Register takes over the unique_ptr, while the image can be filled in only once
    // a handle is known to exist.
    Texture* raw = texture.get();
    MarkEdited(*raw);
    raw->made = raw->editStamp;
    TQ3TextureObject handle = Register(std::move(texture));
    // The reference is taken only after registration succeeded, so a failure leaves the storage's
    // count alone. The texture's destructor gives it back.
    if (handle) raw->image = AddReference(image);
    return handle;
}

// The record of a texture of the given kind with a new storage reference.
template <typename Record>
TQ3Status ExportTexture(TQ3TextureObject texture, TQ3ObjectType kind, Record Texture::*record, Record* out) {
    Texture* t = Get<Texture>(texture, kind);
    if (!t || !NotNull(out)) return kQ3Failure;
    // Taken before anything is written, so that a failure leaves the caller's record untouched. On
    // success the reference belongs to the caller, who has to release it.
    TQ3StorageObject image = AddReference(t->image);
    if (!image) return kQ3Failure;
    *out = t->*record;
    // Must follow the copy, because the stored record's own image field is 0.
    out->image = image;
    return kQ3Success;
}

}  // namespace

extern "C" {

Q3_EXTERN TQ3TextureObject Q3PixmapTexture_New(const TQ3StoragePixmap* pixmap) {
    if (!NotNull(pixmap)) return 0;
    TQ3Uns32 size = 0;
    if (!StorageSize(pixmap->image, &size)) return 0;
    TQ3Uns32 bpp = BytesPerPixel(RawEnum(pixmap->pixelType));
    // pixelSize counts bits, so RGB24 must say 24. An unknown type with pixelSize 0 passes this
    // comparison, but ImageFits then refuses it for its bpp of 0.
    if (pixmap->pixelSize != bpp * 8 ||
        !ImageFits(pixmap->width, pixmap->height, pixmap->rowBytes, 0, bpp, size)) {
        PostError(kQ3ErrorInvalidParameter);
        return 0;
    }
    auto texture = std::make_unique<Texture>(kQ3TextureTypePixmap);
    texture->pixmap = *pixmap;
    // The copied record must not keep a handle it holds no reference for; the counted one goes
    // into Texture::image.
    texture->pixmap.image = 0;
    return RegisterTexture(std::move(texture), pixmap->image);
}

Q3_EXTERN TQ3Status Q3PixmapTexture_GetPixmap(TQ3TextureObject texture, TQ3StoragePixmap* pixmap) {
    return ExportTexture(texture, kQ3TextureTypePixmap, &Texture::pixmap, pixmap);
}

Q3_EXTERN TQ3TextureObject Q3MipmapTexture_New(const TQ3Mipmap* mipmap) {
    if (!NotNull(mipmap)) return 0;
    TQ3Uns32 size = 0;
    if (!StorageSize(mipmap->image, &size)) return 0;
    TQ3Uns32 bpp = BytesPerPixel(RawEnum(mipmap->pixelType));
    // Without mipmapping only level 0 is used; with it, levels halve down to 1 x 1.
    bool ok = ImageFits(mipmap->mipmaps[0].width, mipmap->mipmaps[0].height, mipmap->mipmaps[0].rowBytes,
                        mipmap->mipmaps[0].offset, bpp, size);
    const bool levels = RawEnum(mipmap->useMipmapping) != 0;
    if (ok && levels) {
        TQ3Uns32 w = mipmap->mipmaps[0].width, h = mipmap->mipmaps[0].height;
        // Each side halves, rounding down, and stays at 1 once there: 8 x 2 is followed by 4 x 1,
        // 2 x 1 and 1 x 1, so levels 1 to 3 are checked. Level 0 has already passed ImageFits, so
        // even a side of 65536 reaches 1 at level 16, well inside the 32 entries.
        for (int level = 1; level < 32 && (w > 1 || h > 1); ++level) {
            w = w > 1 ? w / 2 : 1;
            h = h > 1 ? h / 2 : 1;
            const TQ3MipmapImage& image = mipmap->mipmaps[level];
            if (image.width != w || image.height != h ||
                !ImageFits(image.width, image.height, image.rowBytes, image.offset, bpp, size)) {
                ok = false;
                break;
            }
        }
    }
    if (!ok) {
        PostError(kQ3ErrorInvalidParameter);
        return 0;
    }
    auto texture = std::make_unique<Texture>(kQ3TextureTypeMipmap);
    // The whole record is copied, including levels that were not checked when mipmapping is off,
    // so code reading a level above 0 has to look at useMipmapping first.
    texture->mipmap = *mipmap;
    texture->mipmap.image = 0;
    // Any nonzero value counted as true above; storing plain kQ3True or kQ3False lets later
    // comparisons with either constant work.
    texture->mipmap.useMipmapping = levels ? kQ3True : kQ3False;
    return RegisterTexture(std::move(texture), mipmap->image);
}

Q3_EXTERN TQ3Status Q3MipmapTexture_GetMipmap(TQ3TextureObject texture, TQ3Mipmap* mipmap) {
    return ExportTexture(texture, kQ3TextureTypeMipmap, &Texture::mipmap, mipmap);
}

Q3_EXTERN TQ3ObjectType Q3Texture_GetType(TQ3TextureObject texture) {
    Texture* t = TextureOf(texture);
    return t ? t->LeafType() : kQ3ObjectTypeInvalid;
}

Q3_EXTERN TQ3Status Q3Texture_GetWidth(TQ3TextureObject texture, TQ3Uns32* width) {
    Texture* t = TextureOf(texture);
    if (!t || !NotNull(width)) return kQ3Failure;
    *width = t->Width();
    return kQ3Success;
}

Q3_EXTERN TQ3Status Q3Texture_GetHeight(TQ3TextureObject texture, TQ3Uns32* height) {
    Texture* t = TextureOf(texture);
    if (!t || !NotNull(height)) return kQ3Failure;
    *height = t->Height();
    return kQ3Success;
}

}  // extern "C"
