/*
 * Implements illumination and texture shaders as one Shader class, told apart by the type chain
 * given at construction. Submitting one changes the view's draw state: an illumination shader
 * switches lighting on or off, and a surface shader becomes the one in effect. The exported
 * functions look a handle up at the level of the chain they need, so the UV setters take either
 * kind while the texture calls take texture shaders. A shader owns a reference to its texture,
 * which its destructor gives back.
 */
#include "shader/Shader.h"

#include "core/Engine.h"
#include "view/View.h"

namespace q3 {

TQ3Status Shader::Submit(TQ3ViewObject view) {
    View* v = ViewInPass(view);
    if (!v) return kQ3Failure;
    if (IsType(kQ3ShaderTypeIllumination)) {
        // Phong and Lambert both set lit to true here; the null illumination alone clears it.
        v->State().lit = LeafType() != kQ3IlluminationTypeNULL;
    } else if (IsType(kQ3ShaderTypeSurface)) {
        // The state stores a bare handle without a reference, so the view is asked to hold the
        // shader first.
        v->Hold(handle);
        v->State().surfaceShader = handle;
    }
    return kQ3Success;
}

}  // namespace q3

using namespace q3;

namespace {

Shader* ShaderOf(TQ3ShaderObject shader) { return Get<Shader>(shader, kQ3ShapeTypeShader); }

Shader* TextureShaderOf(TQ3ShaderObject shader) { return Get<Shader>(shader, kQ3SurfaceShaderTypeTexture); }

// The order of the chain matters: Q3Shader_GetType reads index 3, the illumination entry, and
// LeafType answers with kind.
TQ3ShaderObject NewIllumination(TQ3ObjectType kind) {
    return Register(std::unique_ptr<Shader>(
        new Shader({kQ3ObjectTypeShared, kQ3SharedTypeShape, kQ3ShapeTypeShader, kQ3ShaderTypeIllumination, kind})));
}

// Read as the integer a caller passed: any value may arrive.
bool ValidBoundary(const TQ3ShaderUVBoundary& boundary) {
    const int32_t raw = RawEnum(boundary);
    if (raw == kQ3ShaderUVBoundaryWrap || raw == kQ3ShaderUVBoundaryClamp) return true;
    PostError(kQ3ErrorInvalidParameter);
    return false;
}

// 0 is allowed (no texture); anything else must be a live texture.
bool ValidTexture(TQ3TextureObject texture) {
    return texture == 0 || Get<Object>(texture, kQ3SharedTypeTexture) != nullptr;
}

}  // namespace

extern "C" {

Q3_EXTERN TQ3ObjectType Q3Shader_GetType(TQ3ShaderObject shader) {
    Shader* s = ShaderOf(shader);
    // The kind below kQ3ShapeTypeShader: illumination or surface.
    return s ? s->Types()[3] : kQ3ObjectTypeInvalid;
}

Q3_EXTERN TQ3Status Q3Shader_Submit(TQ3ShaderObject shader, TQ3ViewObject view) {
    Shader* s = ShaderOf(shader);
    return s ? s->Submit(view) : kQ3Failure;
}

Q3_EXTERN TQ3Status Q3Shader_SetUBoundary(TQ3ShaderObject shader, TQ3ShaderUVBoundary boundary) {
    Shader* s = ShaderOf(shader);
    if (!s || !ValidBoundary(boundary)) return kQ3Failure;
    s->uBoundary = boundary;
    return kQ3Success;
}

Q3_EXTERN TQ3Status Q3Shader_SetVBoundary(TQ3ShaderObject shader, TQ3ShaderUVBoundary boundary) {
    Shader* s = ShaderOf(shader);
    if (!s || !ValidBoundary(boundary)) return kQ3Failure;
    s->vBoundary = boundary;
    return kQ3Success;
}

Q3_EXTERN TQ3Status Q3Shader_SetUVTransform(TQ3ShaderObject shader, const TQ3Matrix3x3* uvTransform) {
    Shader* s = ShaderOf(shader);
    if (!s || !NotNull(uvTransform)) return kQ3Failure;
    s->uvTransform = *uvTransform;
    return kQ3Success;
}

Q3_EXTERN TQ3ShaderObject Q3PhongIllumination_New(void) { return NewIllumination(kQ3IlluminationTypePhong); }

Q3_EXTERN TQ3ShaderObject Q3LambertIllumination_New(void) { return NewIllumination(kQ3IlluminationTypeLambert); }

Q3_EXTERN TQ3ShaderObject Q3NULLIllumination_New(void) { return NewIllumination(kQ3IlluminationTypeNULL); }

Q3_EXTERN TQ3ObjectType Q3IlluminationShader_GetType(TQ3ShaderObject shader) {
    Shader* s = Get<Shader>(shader, kQ3ShaderTypeIllumination);
    return s ? s->LeafType() : kQ3ObjectTypeInvalid;
}

Q3_EXTERN TQ3ShaderObject Q3TextureShader_New(TQ3TextureObject texture) {
    if (!ValidTexture(texture)) return 0;
    // A braced type list cannot be forwarded through std::make_unique, hence the explicit new.
    auto shader = std::unique_ptr<Shader>(new Shader(
        {kQ3ObjectTypeShared, kQ3SharedTypeShape, kQ3ShapeTypeShader, kQ3ShaderTypeSurface, kQ3SurfaceShaderTypeTexture}));
    // Register takes over the unique_ptr, so this pointer is the way back to the object. It may be
    // used only if a handle came back.
    Shader* raw = shader.get();
    TQ3ShaderObject handle = Register(std::move(shader));
    // Taking the reference after registration means a failed Register leaves no texture reference
    // to undo.
    if (handle && texture) raw->texture = AddReference(texture);
    return handle;
}

// A shader without a texture succeeds and yields 0. Otherwise the caller receives a new reference
// and must release it.
Q3_EXTERN TQ3Status Q3TextureShader_GetTexture(TQ3ShaderObject shader, TQ3TextureObject* texture) {
    Shader* s = TextureShaderOf(shader);
    if (!s || !NotNull(texture)) return kQ3Failure;
    *texture = s->texture ? AddReference(s->texture) : 0;
    return kQ3Success;
}

Q3_EXTERN TQ3Status Q3TextureShader_SetTexture(TQ3ShaderObject shader, TQ3TextureObject texture) {
    Shader* s = TextureShaderOf(shader);
    if (!s || !ValidTexture(texture)) return kQ3Failure;
    TQ3TextureObject old = s->texture;
    // The new reference comes before the old one is released. Setting the same texture again takes
    // its count from 1 to 2 and back to 1, where the reverse order could destroy it at 0.
    s->texture = texture ? AddReference(texture) : 0;
    if (old) Release(old);
    return kQ3Success;
}

}  // extern "C"
