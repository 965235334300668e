/*
 * Turns a texture shader's pixmap or mipmap into a GL texture and binds it for drawing. Bind finds
 * the entry for the shader's texture and, once for each new pass serial, asks Current whether it
 * still matches; if not, Upload decodes the pixels with DecodeTexture, passes each level through
 * BleedIntoClear and sends them to GL. Entries hold a handle but no reference to the texture
 * object, so Prune has to look for textures that have gone or whose handle now names another.
 * Methods that touch GL need the context owning these textures to be current.
 */
#include "gl/TextureCache.h"

#include <algorithm>
#include <limits>

#include "gl/DrawContext.h"
#include "gl/PixelFormat.h"
#include "core/Engine.h"
#include "io/MemoryStorage.h"
#include "shader/Shader.h"

namespace q3::gl {

namespace {

// Textures unused for this many passes leave the cache.
constexpr uint64_t kUnusedPasses = 256;

// The result depends on the order of the calls, so the same values mixed in another order, such as
// width and height swapped, generally give another hash.
uint64_t Mix(uint64_t hash, uint64_t value) {
    hash ^= value + 0x9E3779B97F4A7C15ull + (hash << 6) + (hash >> 2);
    return hash;
}

uint64_t HashBytes(uint64_t hash, const uint8_t* data, size_t size) {
    // FNV-1a over 8-byte words: fast enough to run once a pass over pixels read in place.
    uint64_t h = hash ^ 0xCBF29CE484222325ull;
    size_t i = 0;
    // Whole words go first and the remainder byte by byte: 20 bytes take two words and then four
    // single bytes. The memcpy allows data at any alignment.
    for (; i + 8 <= size; i += 8) {
        uint64_t word;
        __builtin_memcpy(&word, data + i, 8);
        h = (h ^ word) * 0x100000001B3ull;
    }
    for (; i < size; ++i) h = (h ^ data[i]) * 0x100000001B3ull;
    return h;
}

bool ReadStorage(TQ3StorageObject storage, std::vector<uint8_t>* bytes) {
    TQ3Uns32 size = 0;
    if (Q3Storage_GetSize(storage, &size) != kQ3Success) return false;
    bytes->resize(size);
    TQ3Uns32 read = 0;
    // An empty storage succeeds with no bytes and skips the read. Otherwise the buffer shrinks to
    // what was really read, so later bounds checks count only real bytes.
    if (size && Q3Storage_GetData(storage, 0, size, bytes->data(), &read) != kQ3Success) return false;
    bytes->resize(read);
    return true;
}

// One level of width x height pixels at offset, rowBytes apart, inside bytes.
bool DecodeLevel(const std::vector<uint8_t>& bytes, uint64_t offset, uint32_t width, uint32_t height,
                 uint32_t rowBytes, const TQ3PixelType& rawType, const TQ3Endian& rawOrder, TextureLevel* level) {
    // The enums are checked as plain integers first, since the description comes from the caller
    // and may hold values outside the enum.
    const int64_t typeValue = RawEnum(rawType), orderValue = RawEnum(rawOrder);
    if (typeValue < kQ3PixelTypeRGB32 || typeValue > kQ3PixelTypeRGB24) return false;
    if (orderValue != kQ3EndianBig && orderValue != kQ3EndianLittle) return false;
    const TQ3PixelType type = rawType;
    const TQ3Endian order = rawOrder;
    const uint32_t bpp = BytesPerPixel(type);
    if (width == 0 || height == 0 || width > kMaxTargetSide || height > kMaxTargetSide) return false;
    if (uint64_t(rowBytes) < uint64_t(width) * bpp) return false;
    // The last row needs only its pixels, not its padding: 3 x 2 pixels of 4 bytes with rowBytes
    // 16 need 16 + 12 = 28 bytes, not 32. The sum is done in 64 bits so that large rowBytes values
    // do not wrap, and height is known to be at least 1 here.
    const uint64_t end = offset + uint64_t(height - 1) * rowBytes + uint64_t(width) * bpp;
    if (end > bytes.size()) return false;
    level->width = width;
    level->height = height;
    level->rgba.resize(size_t(width) * height * 4);
    for (uint32_t y = 0; y < height; ++y)
        DecodeRow(bytes.data() + offset + uint64_t(y) * rowBytes, type, order, width,
                  level->rgba.data() + size_t(y) * width * 4);
    return true;
}

}  // namespace

void BleedIntoClear(TextureLevel& level) {
    const size_t w = level.width, h = level.height;
    // Also guards the unsigned h - 1 and w - 1 below, which would wrap on an empty level.
    if (w == 0 || h == 0 || level.rgba.size() < w * h * 4) return;
    uint8_t* px = level.rgba.data();
    // filled: the texel shows, or has taken its neighbours' colour.
    std::vector<uint8_t> filled(w * h);
    std::vector<size_t> front, next;
    size_t shown = 0;
    for (size_t i = 0; i < w * h; ++i)
        if (px[i * 4 + 3] != 0) filled[i] = 1, ++shown;
    // With nothing showing there is no colour to spread, and with everything showing there is
    // nothing to fill.
    if (shown == 0 || shown == w * h) return;
    auto neighbours = [&](size_t i, auto&& visit) {
        const size_t x = i % w, y = i / w;
        for (size_t ny = y == 0 ? 0 : y - 1; ny <= std::min(y + 1, h - 1); ++ny)
            for (size_t nx = x == 0 ? 0 : x - 1; nx <= std::min(x + 1, w - 1); ++nx)
                if (nx != x || ny != y) visit(ny * w + nx);
    };
    // Rings outward from what shows: each ring averages the ring inside it.
    std::vector<uint8_t> queued(w * h);
    // The first ring is the clear texels that touch a showing one, diagonals included. The queued
    // flag lets a texel join a ring once, however many filled neighbours it has.
    for (size_t i = 0; i < w * h; ++i)
        if (!filled[i]) neighbours(i, [&](size_t n) {
                if (filled[n] && !queued[i]) {
                    queued[i] = 1;
                    front.push_back(i);
                }
            });
    while (!front.empty()) {
        for (size_t i : front) {
            uint32_t total[3] = {0, 0, 0}, count = 0;
            neighbours(i, [&](size_t n) {
                if (!filled[n]) return;
                for (int c = 0; c < 3; ++c) total[c] += px[n * 4 + c];
                ++count;
            });
            // The count is at least 1, because a texel is queued only when it has a filled
            // neighbour. Neighbours with red 100 and 201 give 301 / 2 = 150; alpha is left alone.
            for (int c = 0; c < 3; ++c) px[i * 4 + c] = static_cast<uint8_t>(total[c] / count);
        }
        // Marked only after the whole ring is coloured, so texels of one ring never feed each
        // other and the result does not depend on their order.
        for (size_t i : front) filled[i] = 1;
        next.clear();
        for (size_t i : front)
            neighbours(i, [&](size_t n) {
                if (!filled[n] && !queued[n]) {
                    queued[n] = 1;
                    next.push_back(n);
                }
            });
        front.swap(next);
    }
}

bool DecodeTexture(TQ3TextureObject texture, std::vector<TextureLevel>* levels, uint64_t* signature) {
    levels->clear();
    std::vector<uint8_t> bytes;
    uint64_t hash = Mix(0, uint32_t(Q3Texture_GetType(texture)));
    bool ok = false;
    if (Q3Object_IsType(texture, kQ3TextureTypePixmap)) {
        TQ3StoragePixmap pixmap{};
        if (Q3PixmapTexture_GetPixmap(texture, &pixmap) != kQ3Success) return false;
        const bool read = ReadStorage(pixmap.image, &bytes);
        // The image reference that came with the description is given back here, whether or not
        // the read worked.
        if (pixmap.image) Q3Object_Dispose(pixmap.image);
        levels->resize(1);
        ok = read && DecodeLevel(bytes, 0, pixmap.width, pixmap.height, pixmap.rowBytes, pixmap.pixelType,
                                 pixmap.byteOrder, &(*levels)[0]);
        for (uint64_t v : {uint64_t(pixmap.width), uint64_t(pixmap.height), uint64_t(pixmap.rowBytes),
                           uint64_t(RawEnum(pixmap.pixelType)), uint64_t(RawEnum(pixmap.byteOrder))})
            hash = Mix(hash, v);
    } else if (Q3Object_IsType(texture, kQ3TextureTypeMipmap)) {
        TQ3Mipmap mipmap{};
        if (Q3MipmapTexture_GetMipmap(texture, &mipmap) != kQ3Success) return false;
        const bool read = ReadStorage(mipmap.image, &bytes);
        if (mipmap.image) Q3Object_Dispose(mipmap.image);
        ok = read;
        const TQ3MipmapImage& base = mipmap.mipmaps[0];
        // A mipmap that asks for mipmapping brings every level down to 1 x 1.
        uint32_t count = 1;
        if (RawEnum(mipmap.useMipmapping) && base.width && base.height) {
            // Counts the halvings of the longer side: 8 x 4 goes 8, 4, 2, 1 and gives 4 levels.
            // The cap of 32 also keeps the shifts by i below the width of a 32-bit value.
            for (uint32_t side = std::max(base.width, base.height); side > 1; side >>= 1) ++count;
            count = std::min<uint32_t>(count, 32);
        }
        levels->resize(count);
        for (uint32_t i = 0; ok && i < count; ++i) {
            const TQ3MipmapImage& m = mipmap.mipmaps[i];
            const uint32_t w = std::max(base.width >> i, 1u), h = std::max(base.height >> i, 1u);
            // Each level must be exactly half the one before, rounded down and at least 1: 8 x 4
            // needs 4 x 2, 2 x 1 and 1 x 1. The first level that fails ends the loop.
            ok = m.width == w && m.height == h &&
                 DecodeLevel(bytes, m.offset, m.width, m.height, m.rowBytes, mipmap.pixelType, mipmap.byteOrder,
                             &(*levels)[i]);
            for (uint64_t v : {uint64_t(m.width), uint64_t(m.height), uint64_t(m.rowBytes), uint64_t(m.offset)})
                hash = Mix(hash, v);
        }
        hash = Mix(Mix(hash, uint64_t(RawEnum(mipmap.pixelType))), uint64_t(RawEnum(mipmap.byteOrder)));
        // A mipmap whose smaller levels do not fit is still drawn from its first level.
        if (!ok && count > 1 && !(*levels)[0].rgba.empty()) {
            levels->resize(1);
            ok = true;
        }
    }
    if (!ok) {
        levels->clear();
        PostError(kQ3ErrorInvalidData);
        return false;
    }
    *signature = HashBytes(hash, bytes.data(), bytes.size());
    return true;
}

namespace {

// A texture's storage, when it is a live memory storage.
const MemoryStorage* StorageOf(const Texture& texture) {
    Object* object = Peek(texture.image);
    return object && object->IsType(kQ3SharedTypeStorage) ? static_cast<const MemoryStorage*>(object) : nullptr;
}

}  // namespace

// The stamps are compared first, so pixels read in place are hashed only when everything else
// matches. The seed of 0 must stay the same as in Upload, or such textures would be uploaded again
// at every check.
bool TextureCache::Current(const Entry& entry, TQ3TextureObject texture) const {
    const Texture* t = Get<Texture>(texture, kQ3SharedTypeTexture);
    const MemoryStorage* storage = t ? StorageOf(*t) : nullptr;
    if (!entry.decoded || !storage || entry.made != t->made || entry.textureEdit != t->editStamp ||
        entry.storageEdit != storage->editStamp)
        return false;
    return !storage->InPlace() || HashBytes(0, storage->Data(), storage->Size()) == entry.inPlaceHash;
}

void TextureCache::Upload(Entry& entry, TQ3TextureObject texture) {
    std::vector<TextureLevel> levels;
    uint64_t signature = 0;
    entry.usable = DecodeTexture(texture, &levels, &signature);
    const Texture* t = Get<Texture>(texture, kQ3SharedTypeTexture);
    const MemoryStorage* storage = t ? StorageOf(*t) : nullptr;
    // The stamps are recorded even when decoding failed, so a bad texture in a live memory storage
    // is not decoded again until something changes. Without such a storage the entry never counts
    // as current and is retried at the next check.
    entry.decoded = storage != nullptr;
    if (storage) {
        entry.made = t->made;
        entry.textureEdit = t->editStamp;
        entry.storageEdit = storage->editStamp;
        entry.inPlaceHash = storage->InPlace() ? HashBytes(0, storage->Data(), storage->Size()) : 0;
    }
    if (!entry.usable) return;
    // A changed texture keeps its GL name and only has its images replaced.
    if (!entry.id) glGenTextures(1, &entry.id);
    entry.wrapS = entry.wrapT = -1;
    glBindTexture(GL_TEXTURE_2D, entry.id);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    // Must come before the upload, because both the generated levels and the linear filter mix
    // neighbouring texels.
    for (TextureLevel& level : levels) BleedIntoClear(level);
    for (size_t i = 0; i < levels.size(); ++i)
        glTexImage2D(GL_TEXTURE_2D, GLint(i), GL_RGBA8, GLsizei(levels[i].width), GLsizei(levels[i].height), 0,
                     GL_RGBA, GL_UNSIGNED_BYTE, levels[i].rgba.data());
    // A plain pixmap gets its smaller levels made here; a mipmap brings its own.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, levels.size() == 1 ? 1000 : GLint(levels.size() - 1));
    if (levels.size() == 1) api_.GenerateMipmap(GL_TEXTURE_2D);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR_MIPMAP_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
}

bool TextureCache::Bind(TQ3ShaderObject shader, uint64_t passSerial, TQ3Matrix3x3* uvTransform) {
    if (!shader || !Q3Object_IsType(shader, kQ3SurfaceShaderTypeTexture)) return false;
    const Shader* object = Get<Shader>(shader, kQ3SurfaceShaderTypeTexture);
    if (!object) return false;
    TQ3TextureObject texture = 0;
    if (Q3TextureShader_GetTexture(shader, &texture) != kQ3Success || !texture) return false;

    Entry& entry = entries_[texture];
    // Later draws in the same pass skip the check, and with it any hashing. A new entry starts at
    // checkedPass 0, so pass serials must start above 0 for its first upload to happen.
    if (entry.checkedPass != passSerial) {
        if (!Current(entry, texture)) Upload(entry, texture);
        entry.checkedPass = passSerial;
    }
    // Gives back the reference from Q3TextureShader_GetTexture; the entry needs only the handle as
    // its key.
    Q3Object_Dispose(texture);
    if (!entry.usable) return false;
    glBindTexture(GL_TEXTURE_2D, entry.id);
    // Wrapping belongs to the shader, so shaders sharing a texture may differ.
    auto wrap = [](const TQ3ShaderUVBoundary& b) {
        return RawEnum(b) == kQ3ShaderUVBoundaryClamp ? GL_CLAMP_TO_EDGE : GL_REPEAT;
    };
    // Set only when it changes: a parameter set anew makes the driver check the texture again.
    const GLint wrapS = wrap(object->uBoundary), wrapT = wrap(object->vBoundary);
    // These calls act on the bound texture, so they must follow the bind above. Upload resets both
    // fields to -1, which makes the next Bind set them again.
    if (entry.wrapS != wrapS) glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, entry.wrapS = wrapS);
    if (entry.wrapT != wrapT) glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, entry.wrapT = wrapT);
    *uvTransform = object->uvTransform;
    return true;
}

void TextureCache::Prune(uint64_t passSerial) {
    for (auto it = entries_.begin(); it != entries_.end();) {
        const Object* texture = Peek(it->first);
        const bool gone = !texture || !texture->IsType(kQ3SharedTypeTexture) ||
                          static_cast<const Texture*>(texture)->made != it->second.made;
        // The subtraction is unsigned, so passSerial must not be lower than a serial already given
        // to Bind. An entry last checked in pass 10 stays at pass 266 and goes at 267.
        if (gone || passSerial - it->second.checkedPass > kUnusedPasses) {
            if (it->second.id) glDeleteTextures(1, &it->second.id);
            it = entries_.erase(it);
        } else {
            ++it;
        }
    }
}

void TextureCache::Release() {
    for (auto& [handle, entry] : entries_)
        if (entry.id) glDeleteTextures(1, &entry.id);
    // Clearing the entries drops the deleted names too, so a later Bind starts from fresh ones.
    entries_.clear();
}

}  // namespace q3::gl
