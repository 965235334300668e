// Textures of an imported model, in the child that ran the library: embedded
// ones (compressed, or raw texels) and files beside the model, decoded by
// stb_image into the dump's pixels (ARGB32). Each image is decoded once and
// shared by every material that names it.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "import/ModelFiles.h"
#include "import/SceneDump.h"

struct aiScene;
struct aiTexture;

namespace q3::import {

// Pictures larger than this on a side, or holding more pixels in all, are refused.
constexpr uint32_t kMaxTextureSide = 16384;
constexpr uint64_t kMaxTexturePixels = uint64_t(1) << 26;
// A model's pictures together stop being decoded past this many pixels.
constexpr uint64_t kMaxModelTexturePixels = uint64_t(1) << 28;

// Whether a picture of this size is taken.
inline bool TextureSizeFits(uint64_t width, uint64_t height) {
    return width > 0 && height > 0 && width <= kMaxTextureSide && height <= kMaxTextureSide &&
           width * height <= kMaxTexturePixels;
}

class ImportTextures {
public:
    ImportTextures(const aiScene& scene, const ModelFiles& files, dump::Buffer& out)
        : scene_(scene), files_(files), out_(out) {}

    // The dump's index of the texture a material names (a file name, or "*N"
    // for the scene's Nth embedded texture); dump::kNone when it cannot be had.
    uint32_t IndexFor(const std::string& name);
    // The dump's texture table.
    const std::vector<dump::Texture>& Table() const { return table_; }

private:
    bool Decode(const std::string& name, dump::Texture& texture);

    const aiScene& scene_;
    const ModelFiles& files_;
    dump::Buffer& out_;
    std::map<std::string, uint32_t> indices_;  // kNone for a name that failed
    std::vector<dump::Texture> table_;
    uint64_t pixels_ = 0;
};

// An encoded picture (PNG, JPEG, ...) decoded into out; false when refused.
bool DecodePicture(const uint8_t* bytes, size_t size, dump::Buffer& out, dump::Texture& texture);
// The library's raw texels (B, G, R, A bytes) into out; false when refused.
bool TexelPicture(const aiTexture& from, dump::Buffer& out, dump::Texture& texture);

}  // namespace q3::import
