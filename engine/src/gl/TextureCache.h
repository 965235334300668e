// GL textures for texture shaders, cached per texture object. A texture is
// decoded and uploaded when it is first drawn and again only once it, or its
// storage, was edited (the engine's edit stamps) or its handle names another
// texture. Pixels read in place from a caller's buffer can change behind the
// engine's back: those alone are hashed, once a pass, to see whether they did.
#pragma once

#include <cstdint>
#include <unordered_map>
#include <vector>

#include "Q3Engine.h"
#include "gl/GlApi.h"

namespace q3::gl {

// One level of a texture decoded to R, G, B, A rows, row 0 first.
struct TextureLevel {
    uint32_t width = 0, height = 0;
    std::vector<uint8_t> rgba;
};

// Decodes a pixmap or mipmap texture into levels (one for a pixmap; every
// level for a mipmap that asks for mipmapping). False, with the engine error
// set, for a texture whose description or pixels are not usable.
bool DecodeTexture(TQ3TextureObject texture, std::vector<TextureLevel>* levels, uint64_t* signature);

// Gives every fully transparent texel the colour of the nearest texels that
// show, keeping its alpha of 0. Filtering and smaller levels then blend a
// picture's edge with its own colours instead of with black.
void BleedIntoClear(TextureLevel& level);

class TextureCache {
public:
    explicit TextureCache(const GlApi& api) : api_(api) {}
    // Binds the texture of a texture shader to the current unit with the
    // shader's wrapping, and gives its UV transform; false when the shader
    // has no usable texture (the geometry is drawn untextured).
    bool Bind(TQ3ShaderObject shader, uint64_t passSerial, TQ3Matrix3x3* uvTransform);
    // Drops the textures whose texture object is gone, and those unused for a while.
    void Prune(uint64_t passSerial);
    void Release();
    // GL textures held (for tests of what is freed).
    size_t Count() const { return entries_.size(); }

private:
    struct Entry {
        GLuint id = 0;
        uint64_t made = 0;           // the texture's identity (Texture::made)
        uint64_t textureEdit = 0;    // its edit stamp and its storage's when decoded
        uint64_t storageEdit = 0;
        uint64_t inPlaceHash = 0;    // of the storage's bytes, for storages read in place
        uint64_t checkedPass = 0;
        GLint wrapS = -1, wrapT = -1;   // the wrapping last set on it (-1: none)
        bool decoded = false;        // the fields above describe what was last decoded
        bool usable = false;
    };
    // Whether what the entry holds is the texture as it is now.
    bool Current(const Entry& entry, TQ3TextureObject texture) const;
    void Upload(Entry& entry, TQ3TextureObject texture);
    const GlApi& api_;
    std::unordered_map<TQ3Object, Entry> entries_;
};

}  // namespace q3::gl
