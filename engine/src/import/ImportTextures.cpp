/*
 * Turns a texture name into an index in the dump's texture table, decoding the picture the first
 * time the name is asked for. IndexFor answers from its map or calls Decode, which finds an
 * embedded texture or a file and hands it to TexelPicture or DecodePicture. Both take room through
 * Pixels and write straight into the dump buffer, so the table holds only sizes and offsets.
 */
#include "import/ImportTextures.h"

#include <climits>
#include <cstdlib>
#include <cstring>
#include <memory>

#include <assimp/scene.h>
#include <stb_image.h>

namespace q3::import {
namespace {

// Room in the dump for the texture's pixels; null when there is none.
uint8_t* Pixels(dump::Buffer& out, uint32_t width, uint32_t height, dump::Texture& texture) {
    const size_t bytes = size_t(width) * height * 4;
    const size_t at = out.Append(bytes);
    if (at == SIZE_MAX) return nullptr;
    texture = {width, height, {at, bytes}};
    // The pointer is taken after Append, as growing the buffer may move it; the table keeps the
    // offset for the same reason.
    return out.Data() + at;
}

}  // namespace

bool DecodePicture(const uint8_t* bytes, size_t size, dump::Buffer& out, dump::Texture& texture) {
    if (bytes == nullptr || size == 0 || size > size_t(INT_MAX)) return false;
    int width = 0, height = 0, channels = 0;
    // The size is read from the header before anything is decoded, so a
    // picture claiming to be vast costs nothing.
    if (stbi_info_from_memory(bytes, int(size), &width, &height, &channels) == 0 || !TextureSizeFits(width, height))
        return false;
    // The final 4 makes stb_image give four channels whatever the file holds, so the loop below
    // can step by 4.
    std::unique_ptr<stbi_uc, void (*)(void*)> rgba(stbi_load_from_memory(bytes, int(size), &width, &height, &channels, 4),
                                                   &stbi_image_free);
    if (!rgba || !TextureSizeFits(width, height)) return false;
    uint8_t* argb = Pixels(out, uint32_t(width), uint32_t(height), texture);
    if (argb == nullptr) return false;
    const stbi_uc* from = rgba.get();
    // From R, G, B, A to A, R, G, B: bytes 10 20 30 255 become 255 10 20 30.
    for (size_t i = 0, n = size_t(width) * size_t(height) * 4; i < n; i += 4) {
        argb[i] = from[i + 3];
        argb[i + 1] = from[i];
        argb[i + 2] = from[i + 1];
        argb[i + 3] = from[i + 2];
    }
    return true;
}

bool TexelPicture(const aiTexture& from, dump::Buffer& out, dump::Texture& texture) {
    if (from.pcData == nullptr || !TextureSizeFits(from.mWidth, from.mHeight)) return false;
    uint8_t* argb = Pixels(out, from.mWidth, from.mHeight, texture);
    if (argb == nullptr) return false;
    for (size_t i = 0, n = size_t(from.mWidth) * from.mHeight; i < n; ++i) {
        const aiTexel& t = from.pcData[i];
        argb[4 * i] = t.a;
        argb[4 * i + 1] = t.r;
        argb[4 * i + 2] = t.g;
        argb[4 * i + 3] = t.b;
    }
    return true;
}

bool ImportTextures::Decode(const std::string& name, dump::Texture& texture) {
    const aiTexture* embedded = nullptr;
    if (!name.empty() && name[0] == '*') {
        // "*N" names the scene's Nth embedded texture; one it lacks is missing, never a file.
        uint64_t index = 0;
        // Stopping once the index passes the count keeps a long number from overflowing: with 3
        // textures, "*12345" stops at 12 and is refused below.
        for (size_t i = 1; i < name.size() && index <= scene_.mNumTextures; ++i) {
            if (name[i] < '0' || name[i] > '9') return false;
            index = index * 10 + uint64_t(name[i] - '0');
        }
        // A bare "*" would otherwise leave index 0 and pass for the first texture.
        if (name.size() < 2 || index >= scene_.mNumTextures || scene_.mTextures == nullptr) return false;
        embedded = scene_.mTextures[index];
        if (embedded == nullptr) return false;
    } else {
        embedded = scene_.GetEmbeddedTexture(name.c_str());
    }
    if (embedded != nullptr) {
        // A height of 0 marks a compressed picture, whose mWidth is its length in bytes.
        if (embedded->mHeight != 0) return TexelPicture(*embedded, out_, texture);
        return DecodePicture(reinterpret_cast<const uint8_t*>(embedded->pcData), embedded->mWidth, out_, texture);
    }
    std::vector<uint8_t> bytes;
    if (!files_.ReadReferenced(name, bytes)) return false;
    return DecodePicture(bytes.data(), bytes.size(), out_, texture);
}

uint32_t ImportTextures::IndexFor(const std::string& name) {
    if (auto found = indices_.find(name); found != indices_.end()) return found->second;
    uint32_t index = dump::kNone;
    dump::Texture texture{};
    // The total is tested before decoding, so the last picture taken may carry it past the limit,
    // by less than kMaxTexturePixels.
    if (pixels_ < kMaxModelTexturePixels && Decode(name, texture)) {
        pixels_ += uint64_t(texture.width) * texture.height;
        index = uint32_t(table_.size());
        table_.push_back(texture);
    }
    indices_.emplace(name, index);
    return index;
}

}  // namespace q3::import
