// GL textures for texture shaders, cached per texture object. A cached
// texture is checked against its source (layout and a hash of the pixels)
// once per pass, so a texture whose pixels changed, or a handle that names a
// new object after the engine restarted, is uploaded afresh.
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
    // Drops textures unused for a while.
    void Prune(uint64_t passSerial);
    void Release();

private:
    struct Entry {
        GLuint id = 0;
        uint64_t signature = 0;
        uint64_t checkedPass = 0;
        bool usable = false;
    };
    const GlApi& api_;
    std::unordered_map<TQ3Object, Entry> entries_;
};

}  // namespace q3::gl
