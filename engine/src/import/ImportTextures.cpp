#include "import/ImportTextures.h"

#include <climits>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

#include <assimp/scene.h>
#include <stb_image.h>

namespace q3::import {
namespace {

bool SizeFits(uint64_t width, uint64_t height) {
    return width > 0 && height > 0 && width <= kMaxTextureSide && height <= kMaxTextureSide &&
           width * height <= kMaxTexturePixels;
}

// The texture owns a storage holding its pixels, big-endian ARGB32 (bytes A, R, G, B).
TQ3TextureObject MakeTexture(const std::vector<uint8_t>& argb, uint32_t width, uint32_t height) {
    TQ3StorageObject storage = Q3MemoryStorage_New(argb.data(), TQ3Uns32(argb.size()));
    if (storage == 0) return 0;
    TQ3StoragePixmap pixmap{storage, width, height, width * 4, 32, kQ3PixelTypeARGB32, kQ3EndianBig, kQ3EndianBig};
    TQ3TextureObject texture = Q3PixmapTexture_New(&pixmap);
    Q3Object_Dispose(storage);
    return texture;
}

}  // namespace

TQ3TextureObject DecodePicture(const uint8_t* bytes, size_t size) {
    if (bytes == nullptr || size == 0 || size > size_t(INT_MAX)) return 0;
    int width = 0, height = 0, channels = 0;
    // The size is read from the header before anything is decoded, so a
    // picture claiming to be vast costs nothing.
    if (stbi_info_from_memory(bytes, int(size), &width, &height, &channels) == 0 || !SizeFits(width, height)) return 0;
    std::unique_ptr<stbi_uc, void (*)(void*)> rgba(stbi_load_from_memory(bytes, int(size), &width, &height, &channels, 4),
                                                   &stbi_image_free);
    if (!rgba || !SizeFits(width, height)) return 0;
    std::vector<uint8_t> argb;
    try {
        argb.resize(size_t(width) * size_t(height) * 4);
    } catch (const std::bad_alloc&) {
        return 0;
    }
    const stbi_uc* from = rgba.get();
    for (size_t i = 0; i < argb.size(); i += 4) {
        argb[i] = from[i + 3];
        argb[i + 1] = from[i];
        argb[i + 2] = from[i + 1];
        argb[i + 3] = from[i + 2];
    }
    return MakeTexture(argb, uint32_t(width), uint32_t(height));
}

TQ3TextureObject TexelTexture(const aiTexture& texture) {
    if (texture.pcData == nullptr || !SizeFits(texture.mWidth, texture.mHeight)) return 0;
    std::vector<uint8_t> argb;
    try {
        argb.resize(size_t(texture.mWidth) * texture.mHeight * 4);
    } catch (const std::bad_alloc&) {
        return 0;
    }
    for (size_t i = 0, n = size_t(texture.mWidth) * texture.mHeight; i < n; ++i) {
        const aiTexel& t = texture.pcData[i];
        argb[4 * i] = t.a;
        argb[4 * i + 1] = t.r;
        argb[4 * i + 2] = t.g;
        argb[4 * i + 3] = t.b;
    }
    return MakeTexture(argb, texture.mWidth, texture.mHeight);
}

ImportTextures::~ImportTextures() {
    for (auto& [name, shader] : shaders_)
        if (shader != 0) Q3Object_Dispose(shader);
}

TQ3TextureObject ImportTextures::Decode(const std::string& name) {
    const aiTexture* embedded = nullptr;
    if (!name.empty() && name[0] == '*') {
        // "*N" names the scene's Nth embedded texture; one it lacks is missing, never a file.
        uint64_t index = 0;
        for (size_t i = 1; i < name.size() && index <= scene_.mNumTextures; ++i) {
            if (name[i] < '0' || name[i] > '9') return 0;
            index = index * 10 + uint64_t(name[i] - '0');
        }
        if (name.size() < 2 || index >= scene_.mNumTextures || scene_.mTextures == nullptr) return 0;
        embedded = scene_.mTextures[index];
        if (embedded == nullptr) return 0;
    } else {
        embedded = scene_.GetEmbeddedTexture(name.c_str());
    }
    if (embedded != nullptr) {
        if (embedded->mHeight != 0) return TexelTexture(*embedded);
        return DecodePicture(reinterpret_cast<const uint8_t*>(embedded->pcData), embedded->mWidth);
    }
    std::vector<uint8_t> bytes;
    if (!files_.ReadReferenced(name, bytes)) return 0;
    return DecodePicture(bytes.data(), bytes.size());
}

TQ3ShaderObject ImportTextures::ShaderFor(const std::string& name) {
    if (auto found = shaders_.find(name); found != shaders_.end()) return found->second;
    TQ3ShaderObject shader = 0;
    TQ3TextureObject texture = pixels_ < kMaxModelTexturePixels ? Decode(name) : 0;
    if (texture != 0) {
        TQ3Uns32 width = 0, height = 0;
        Q3Texture_GetWidth(texture, &width);
        Q3Texture_GetHeight(texture, &height);
        pixels_ += uint64_t(width) * height;
        shader = Q3TextureShader_New(texture);
        Q3Object_Dispose(texture);
        if (shader != 0) ++made_;
    }
    shaders_.emplace(name, shader);
    return shader;
}

}  // namespace q3::import
