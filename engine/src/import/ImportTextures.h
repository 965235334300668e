// Textures of an imported model: embedded ones (compressed, or raw texels)
// and files beside the model, decoded by stb_image into pixmap textures.
// Each image becomes one texture, shared by every material that uses it.
#pragma once

#include <map>
#include <string>

#include "Q3Engine.h"
#include "import/ModelFiles.h"

struct aiScene;
struct aiTexture;

namespace q3::import {

// Pictures larger than this on a side, or holding more pixels in all, are refused.
constexpr uint32_t kMaxTextureSide = 16384;
constexpr uint64_t kMaxTexturePixels = uint64_t(1) << 26;
// A model's pictures together stop being decoded past this many pixels.
constexpr uint64_t kMaxModelTexturePixels = uint64_t(1) << 28;

class ImportTextures {
public:
    ImportTextures(const aiScene& scene, const ModelFiles& files) : scene_(scene), files_(files) {}
    ~ImportTextures();
    ImportTextures(const ImportTextures&) = delete;
    ImportTextures& operator=(const ImportTextures&) = delete;

    // A texture shader for the texture a material names (a file name, or
    // "*N" for the scene's Nth embedded texture); 0 when it cannot be had.
    // The shader stays owned here: the caller takes its own reference.
    TQ3ShaderObject ShaderFor(const std::string& name);
    uint32_t Count() const { return made_; }

private:
    TQ3TextureObject Decode(const std::string& name);

    const aiScene& scene_;
    const ModelFiles& files_;
    std::map<std::string, TQ3ShaderObject> shaders_;  // 0 for a name that failed
    uint32_t made_ = 0;
    uint64_t pixels_ = 0;
};

// A pixmap texture (ARGB32, rows top-down) of an encoded picture (PNG, JPEG, ...); 0 when refused.
TQ3TextureObject DecodePicture(const uint8_t* bytes, size_t size);
// A pixmap texture of the library's raw texels (B, G, R, A bytes); 0 when refused.
TQ3TextureObject TexelTexture(const aiTexture& texture);

}  // namespace q3::import
