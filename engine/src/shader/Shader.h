// Shaders (illumination and texture surface shaders) and textures (pixmap
// and mipmap over a storage object, which the reader's storage provides).
#pragma once

#include "Q3Engine.h"
#include "core/Object.h"

namespace q3 {

class Shader : public Object {
public:
    explicit Shader(std::initializer_list<TQ3ObjectType> types) : Object(types) { uvTransform = IdentityUV(); }
    ~Shader() override { ReleaseAndClear(texture); }
    TQ3Status Submit(TQ3ViewObject view) override;

    static TQ3Matrix3x3 IdentityUV() {
        TQ3Matrix3x3 m{};
        m.value[0][0] = m.value[1][1] = m.value[2][2] = 1.0f;
        return m;
    }

    TQ3ShaderUVBoundary uBoundary = kQ3ShaderUVBoundaryWrap;
    TQ3ShaderUVBoundary vBoundary = kQ3ShaderUVBoundaryWrap;
    TQ3Matrix3x3 uvTransform;
    TQ3TextureObject texture = 0;   // texture shaders: their own reference
};

class Texture : public Object {
public:
    explicit Texture(TQ3ObjectType kind) : Object({kQ3ObjectTypeShared, kQ3SharedTypeTexture, kind}) {}
    ~Texture() override { ReleaseAndClear(image); }

    TQ3StorageObject Image() const { return image; }
    TQ3Uns32 Width() const;
    TQ3Uns32 Height() const;

    TQ3StoragePixmap pixmap{};   // pixmap textures (image cleared: see Image())
    TQ3Mipmap mipmap{};          // mipmap textures (image cleared)
    TQ3StorageObject image = 0;  // the texture's own storage reference
    // Which texture this is: a stamp taken when it was made, never shared
    // with another object, so a cache keyed by handle tells a reused handle
    // from the texture it knew.
    uint64_t made = 0;
};

// Bytes per pixel of a pixel type; 0 for an unknown type.
TQ3Uns32 BytesPerPixel(int32_t type);

}  // namespace q3
