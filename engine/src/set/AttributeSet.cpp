/*
 * Keeps attribute values by type, hands them back to C callers and folds them into the view's draw
 * state. The exported functions resolve a handle to an AttributeSet and pass the work to its
 * methods, so a bad handle fails before any value is touched. A presence flag decides whether a
 * value slot counts, and changes to the set advance its stamp through Touch. Submitting a set runs
 * FoldAttributes on the view's state and then has the view hold the surface shader, which folding
 * merely borrows.
 */
#include "set/AttributeSet.h"

#include "core/Engine.h"
#include "view/View.h"

namespace q3 {

// These byte counts drive the plain copies in Add and Get and the size check in Read, so a new
// type needs an entry here and must fit in kMaxValueSize. A type outside the list gives 0.
TQ3Uns32 AttributeSet::Size(TQ3AttributeType type) {
    switch (type) {
    case kQ3AttributeTypeSurfaceUV:
    case kQ3AttributeTypeShadingUV: return sizeof(TQ3Param2D);
    case kQ3AttributeTypeNormal: return sizeof(TQ3Vector3D);
    case kQ3AttributeTypeAmbientCoefficient:
    case kQ3AttributeTypeSpecularControl: return sizeof(float);
    case kQ3AttributeTypeDiffuseColor:
    case kQ3AttributeTypeSpecularColor:
    case kQ3AttributeTypeTransparencyColor: return sizeof(TQ3ColorRGB);
    case kQ3AttributeTypeSurfaceTangent: return sizeof(TQ3Tangent2D);
    case kQ3AttributeTypeHighlightState: return sizeof(TQ3Switch);
    case kQ3AttributeTypeSurfaceShader: return sizeof(TQ3SurfaceShaderObject);
    default: return 0;
    }
}

TQ3Status AttributeSet::Add(TQ3AttributeType type, const void* data) {
    if (!Valid(type)) {
        PostError(kQ3ErrorInvalidParameter);
        return kQ3Failure;
    }
    if (!NotNull(data)) return kQ3Failure;
    if (type == kQ3AttributeTypeSurfaceShader) {
        TQ3ShaderObject shader;
        std::memcpy(&shader, data, sizeof shader);
        // The q3:: qualifier is needed because the member Get hides the free template. The check
        // runs before anything changes, so a rejected handle leaves the old shader in place.
        if (!q3::Get<Object>(shader, kQ3ShaderTypeSurface)) return kQ3Failure;
        // Take the new reference before dropping the old one: they may be the same.
        AddReference(shader);
        // Does nothing when no shader was stored. Adding the shader already held takes its count
        // from 1 to 2 above and back to 1 here.
        Clear(type);
        std::memcpy(values_[type].data(), &shader, sizeof shader);
    } else {
        std::memcpy(values_[type].data(), data, Size(type));
    }
    // Clear has dropped the flag of a replaced shader, so it must be set after that call.
    present_[type] = true;
    Touch();
    return kQ3Success;
}

TQ3Status AttributeSet::Get(TQ3AttributeType type, void* data) const {
    if (!Valid(type)) {
        PostError(kQ3ErrorInvalidParameter);
        return kQ3Failure;
    }
    if (!NotNull(data)) return kQ3Failure;
    if (!present_[type]) {
        PostError(kQ3ErrorInvalidParameter);
        return kQ3Failure;
    }
    if (type == kQ3AttributeTypeSurfaceShader) {
        TQ3ShaderObject shader;
        std::memcpy(&shader, values_[type].data(), sizeof shader);
        // The caller owns this extra reference. It is taken before data is written, so a failure
        // leaves the caller's buffer unchanged.
        shader = AddReference(shader);
        if (!shader) return kQ3Failure;
        std::memcpy(data, &shader, sizeof shader);
    } else {
        std::memcpy(data, values_[type].data(), Size(type));
    }
    return kQ3Success;
}

// An absent or invalid type returns early and keeps the stamp, so geometry built from this set
// does not become stale for nothing.
void AttributeSet::Clear(TQ3AttributeType type) {
    if (!Contains(type)) return;
    present_[type] = false;
    Touch();
    if (type == kQ3AttributeTypeSurfaceShader) {
        TQ3ShaderObject shader;
        std::memcpy(&shader, values_[type].data(), sizeof shader);
        std::memset(values_[type].data(), 0, sizeof shader);
        // Released last, once the flag and the slot no longer refer to the shader.
        Release(shader);
    }
}

// Valid types start at 1. The destructor relies on this loop to give back the shader reference.
void AttributeSet::Empty() {
    for (TQ3AttributeType type = 1; type < kQ3AttributeTypeNumTypes; ++type) Clear(type);
}

TQ3AttributeType AttributeSet::NextType(TQ3AttributeType after) const {
    // Past the last type nothing follows (and after + 1 could overflow).
    if (after >= kQ3AttributeTypeNumTypes) return kQ3AttributeTypeNone;
    // With types 1 and 5 present, 0 gives 1, 1 gives 5 and 5 gives kQ3AttributeTypeNone. Negative
    // input starts from 1 as well.
    for (TQ3AttributeType type = after < 0 ? 1 : after + 1; type < kQ3AttributeTypeNumTypes; ++type)
        if (present_[type]) return type;
    return kQ3AttributeTypeNone;
}

TQ3Status AttributeSet::Submit(TQ3ViewObject view) {
    View* v = ViewInPass(view);
    if (!v) return kQ3Failure;
    FoldAttributes(handle, v->State());
    // This tests the state, not the set, so a shader left there by an earlier submit is held again
    // even if this set has none.
    if (v->State().surfaceShader) v->Hold(v->State().surfaceShader);
    return kQ3Success;
}

// Attributes the set lacks leave their state fields alone, which is how values submitted earlier
// carry through.
bool FoldAttributes(TQ3AttributeSet set, DrawState& state) {
    Object* object = Peek(set);
    if (!object || !object->IsType(kQ3SetTypeAttribute)) return false;
    const AttributeSet& attributes = *static_cast<AttributeSet*>(object);
    TQ3ColorRGB color;
    if (attributes.Read(kQ3AttributeTypeDiffuseColor, &color)) state.diffuse = color;
    // A transparency colour of (1.0, 0.5, 0.0) gives an alpha of 0.5.
    if (attributes.Read(kQ3AttributeTypeTransparencyColor, &color)) state.alpha = (color.r + color.g + color.b) / 3.0f;
    TQ3ShaderObject shader;
    if (attributes.Read(kQ3AttributeTypeSurfaceShader, &shader)) state.surfaceShader = shader;
    // Read as its stored bits: a caller may have stored any value there.
    int32_t highlight;
    // Read returns false when the sizes differ, so a mismatch would silently drop the highlight
    // state; this turns it into a build error.
    static_assert(sizeof highlight == sizeof(TQ3Switch));
    if (attributes.Read(kQ3AttributeTypeHighlightState, &highlight)) state.highlightState = highlight == kQ3On;
    return true;
}

}  // namespace q3

using namespace q3;

namespace {

AttributeSet* SetOf(TQ3AttributeSet set) { return Get<AttributeSet>(set, kQ3SetTypeAttribute); }

}  // namespace

extern "C" {

Q3_EXTERN TQ3AttributeSet Q3AttributeSet_New(void) { return Register(std::make_unique<AttributeSet>()); }

Q3_EXTERN TQ3Status Q3AttributeSet_Add(TQ3AttributeSet set, TQ3AttributeType type, const void* data) {
    AttributeSet* s = SetOf(set);
    return s ? s->Add(type, data) : kQ3Failure;
}

Q3_EXTERN TQ3Boolean Q3AttributeSet_Contains(TQ3AttributeSet set, TQ3AttributeType type) {
    AttributeSet* s = SetOf(set);
    return s && s->Contains(type) ? kQ3True : kQ3False;
}

Q3_EXTERN TQ3Status Q3AttributeSet_Get(TQ3AttributeSet set, TQ3AttributeType type, void* data) {
    AttributeSet* s = SetOf(set);
    return s ? s->Get(type, data) : kQ3Failure;
}

Q3_EXTERN TQ3Status Q3AttributeSet_Clear(TQ3AttributeSet set, TQ3AttributeType type) {
    AttributeSet* s = SetOf(set);
    if (!s) return kQ3Failure;
    // The method ignores a bad type without an error, so it is reported here. Clearing a valid
    // type that is absent still succeeds.
    if (!AttributeSet::Valid(type)) {
        PostError(kQ3ErrorInvalidParameter);
        return kQ3Failure;
    }
    s->Clear(type);
    return kQ3Success;
}

Q3_EXTERN TQ3Status Q3AttributeSet_Empty(TQ3AttributeSet set) {
    AttributeSet* s = SetOf(set);
    if (!s) return kQ3Failure;
    s->Empty();
    return kQ3Success;
}

// The type argument is both input and output: the caller passes the last type seen and gets the
// next one, so 0 starts the walk.
Q3_EXTERN TQ3Status Q3AttributeSet_GetNextAttributeType(TQ3AttributeSet set, TQ3AttributeType* type) {
    AttributeSet* s = SetOf(set);
    if (!s || !NotNull(type)) return kQ3Failure;
    *type = s->NextType(*type);
    return kQ3Success;
}

Q3_EXTERN TQ3Status Q3AttributeSet_Submit(TQ3AttributeSet set, TQ3ViewObject view) {
    AttributeSet* s = SetOf(set);
    return s ? s->Submit(view) : kQ3Failure;
}

Q3_EXTERN TQ3Uns32 Q3Attribute_GetSize(TQ3AttributeType type) { return AttributeSet::Size(type); }

}  // extern "C"
