// Shared fixture of the material and picture-shape tests: the scene fixture
// (module loaded, nothing left alive at the end) plus pictures made through
// the host's picture services and a look at engine textures by handle.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

#include "../scene/SceneFixture.h"

namespace orvex::mesh_test {

using host::CallResult;
using host::ObjectRef;
using host::Value;

// Engine texels are four bytes A, R, G, B.
using Texel = std::array<uint8_t, 4>;

struct TextureImage {
    uint32_t width = 0, height = 0, rowBytes = 0;
    TQ3PixelType type = kQ3PixelTypeRGB32;
    std::vector<uint8_t> bytes;
    Texel At(uint32_t x, uint32_t y) const;
};

// The pixmap of the texture shader held as surface shader by the set;
// nullopt when the set holds none.
std::optional<TextureImage> SurfaceTexture(TQ3AttributeSet set);

// A pixmap texture shader over a copy of the bytes (the caller's reference).
TQ3ShaderObject PixmapShader(uint32_t width, uint32_t height, uint32_t rowBytes, TQ3PixelType type,
                             TQ3Endian byteOrder, const std::vector<uint8_t>& bytes);

class TextureTest : public scene_test::SceneTest {
protected:
    // A picture whose pixels are rgb(x, y) as 0xRRGGBB; the fixture holds its lock.
    ObjectRef NewPicture(int32_t width, int32_t height, const std::function<uint32_t(int32_t, int32_t)>& rgb);
    ObjectRef NewPicture(int32_t width, int32_t height, uint32_t rgb) {
        return NewPicture(width, height, [rgb](int32_t, int32_t) { return rgb; });
    }
    uint32_t PixelOf(ObjectRef picture, int32_t x, int32_t y);
    // The picture's own alpha byte, read from its bitmap as a module would.
    uint8_t AlphaOf(ObjectRef picture, int32_t x, int32_t y);
    void SetMask(ObjectRef picture, ObjectRef mask) { Set(picture, "Mask", Value::Obj(mask)); }
};

}  // namespace orvex::mesh_test
