// Material: the diffuse colour (remembered while switched off) and the
// picture texture of one engine attribute set.
#include "mesh/Material.h"

#include <cstddef>
#include <cstring>

#include "mesh/PackedColor.h"
#include "mesh/PicturePixels.h"
#include "mesh/PictureTextures.h"
#include "plugin/DefinitionRows.h"
#include "plugin/EngineUse.h"
#include "plugin/HostServices.h"

namespace orvex {
namespace {

constexpr int32_t kWhite = 0xFFFFFF;

void Construct(NIMBObject self) {
    // Comes before the record check because Destruct calls ReleaseEngine whether or not there is a
    // record; the two calls must stay paired. The engine is also needed by Q3AttributeSet_New.
    AcquireEngine();
    MaterialData* material = MaterialRecord(self);
    if (material == nullptr) return;
    material->AttributeSet = Q3AttributeSet_New();
    material->DiffuseColor = kWhite;
}

void Destruct(NIMBObject self) {
    if (MaterialData* material = MaterialRecord(self)) {
        // The set has to go before ReleaseEngine, while this material's hold on the engine still
        // stands.
        if (material->AttributeSet != 0) Q3Object_Dispose(material->AttributeSet);
        material->AttributeSet = 0;
    }
    ReleaseEngine();
}

// The set of a material that has one, else nullptr.
MaterialData* WithSet(NIMBObject self) {
    // Callers can test one pointer for both a nil material and an engine that gave no set.
    MaterialData* material = MaterialRecord(self);
    return material != nullptr && material->AttributeSet != 0 ? material : nullptr;
}

// The colour rows name the attribute type they work on; only a colour type
// may be read into a colour.
bool IsColorType(int32_t type) { return Q3Attribute_GetSize(type) == sizeof(TQ3ColorRGB); }

NIMBObject GetTexture(NIMBObject self, int32_t) {
    MaterialData* material = WithSet(self);
    if (material == nullptr) return nullptr;
    TQ3ShaderObject shader = 0;
    if (Q3AttributeSet_Get(material->AttributeSet, kQ3AttributeTypeSurfaceShader, &shader) != kQ3Success ||
        shader == 0) {
        return nullptr;
    }
    // Builds a new host picture from the texture at every read, so the result is a copy and not
    // the picture that was assigned. The shader reference from Get is ours and is disposed once
    // the pixels have been converted.
    NIMBObject picture = TextureShaderToPicture(shader);
    Q3Object_Dispose(shader);
    return picture;
}

void SetTexture(NIMBObject self, int32_t, NIMBObject picture) {
    MaterialData* material = WithSet(self);
    if (material == nullptr) return;
    if (picture == nullptr) {
        // Assigning nil removes the texture; the diffuse colour is a separate attribute and stays.
        Q3AttributeSet_Clear(material->AttributeSet, kQ3AttributeTypeSurfaceShader);
        return;
    }
    NIMBObject mask = nimb::NIMBGetPictureMask(picture, false);
    // A mask decides the transparency; only without one may white be clear.
    bool whiteIsClear = false;
    if (mask == nullptr) {
        int32_t transparent = 0;
        whiteIsClear = nimb::NIMBGetPropValueInt(picture, "Transparent", &transparent) && transparent == 1;
    }
    // The texture gets exactly the picture's size. A picture that cannot be described gives 0 x 0,
    // for which no shader is made, and the material then keeps the texture it had.
    const PictureSize size = PictureSizeOf(picture);
    TQ3ShaderObject shader = PictureToTextureShader(picture, mask, whiteIsClear, size.width, size.height);
    if (shader != 0) {
        Q3AttributeSet_Add(material->AttributeSet, kQ3AttributeTypeSurfaceShader, &shader);
        // The set took its own reference in Add, so the one from the conversion is given back
        // here.
        Q3Object_Dispose(shader);
    }
    // The mask stays locked until here because the conversion reads its pixels.
    nimb::NIMBUnlockObject(mask);
}

// The row passes the attribute type as its parameter. While the colour is switched on, the set's
// value wins and also refreshes the remembered one, which matters when the set is shared with a
// mesh or shape and was changed there. While it is off, Get fails and the remembered colour is
// answered.
int32_t GetDiffuseColor(NIMBObject self, int32_t type) {
    MaterialData* material = MaterialRecord(self);
    if (material == nullptr) return 0;
    TQ3ColorRGB color{};
    if (material->AttributeSet != 0 && IsColorType(type) &&
        Q3AttributeSet_Get(material->AttributeSet, type, &color) == kQ3Success) {
        material->DiffuseColor = PackColor(color);
    }
    return material->DiffuseColor;
}

void SetDiffuseColor(NIMBObject self, int32_t type, int32_t value) {
    MaterialData* material = MaterialRecord(self);
    if (material == nullptr) return;
    // Stored even while the colour is off, so that a later switch-on uses the latest value set.
    material->DiffuseColor = value;
    // Setting a colour does not switch it on.
    if (material->AttributeSet != 0 && IsColorType(type) &&
        Q3AttributeSet_Contains(material->AttributeSet, type) == kQ3True) {
        const TQ3ColorRGB color = UnpackColor(value);
        Q3AttributeSet_Add(material->AttributeSet, type, &color);
    }
}

bool GetHasDiffuseColor(NIMBObject self, int32_t type) {
    const MaterialData* material = MaterialRecord(self);
    return material != nullptr && material->AttributeSet != 0 &&
           Q3AttributeSet_Contains(material->AttributeSet, type) == kQ3True;
}

void SetHasDiffuseColor(NIMBObject self, int32_t type, bool on) {
    MaterialData* material = WithSet(self);
    // Leaving when nothing changes also protects the set: switching on a colour that is already on
    // would overwrite it with the remembered one, which may be older.
    if (material == nullptr || !IsColorType(type) || on == GetHasDiffuseColor(self, type)) return;
    if (!on) {
        // Remember the set's colour, so that switching on again restores it.
        GetDiffuseColor(self, type);
        Q3AttributeSet_Clear(material->AttributeSet, type);
        return;
    }
    // A new material remembers 0xFFFFFF, so switching on without setting a colour first adds white
    // (1, 1, 1).
    const TQ3ColorRGB color = UnpackColor(material->DiffuseColor);
    Q3AttributeSet_Add(material->AttributeSet, type, &color);
}

// Handle is read by the host itself: a 32-bit Integer at the set's offset.
static_assert(sizeof(MaterialData::AttributeSet) == sizeof(int32_t), "the engine handle is an Integer");

// The last argument reaches the custom accessors as their parameter, here an attribute type; for
// Handle, with the standard accessor, it is a field offset. Handle has no setter, so scripts
// cannot swap the set and upset its reference count.
const PropertyRow kProperties[] = {
    Property(nullptr, "Texture", "Picture", 0, &GetTexture, &SetTexture),
    Property(nullptr, "DiffuseColor", "Color", 0, &GetDiffuseColor, &SetDiffuseColor, kQ3AttributeTypeDiffuseColor),
    Property(nullptr, "HasDiffuseColor", "Boolean", 0, &GetHasDiffuseColor, &SetHasDiffuseColor,
             kQ3AttributeTypeDiffuseColor),
    Property(nullptr, "Handle", "Integer", 0, kStandardAccessor, kNoAccessor, offsetof(MaterialData, AttributeSet)),
};

const MemberRows gRows(gMaterialMembers, kProperties);

}  // namespace

constinit ClassMembers gMaterialMembers;

NIMBClassDefinition gMaterialDefinition = {
    NIMB_PLUGIN_VERSION, "Material", nullptr, sizeof(MaterialData), 0, &Construct, &Destruct,
    nullptr, 0, nullptr, 0, nullptr, 0, nullptr, 0, {},
};

MaterialData* MaterialRecord(NIMBObject material) { return InstanceData<MaterialData>(material, gMaterialDefinition); }

// Takes over the reference to set on both paths, so the caller must not dispose it even when nil
// comes back.
NIMBObject NewMaterialOver(TQ3AttributeSet set) {
    NIMBObject material = nimb::PluginNewInstance("Material");
    MaterialData* record = MaterialRecord(material);
    if (record == nullptr) {
        if (set != 0) Q3Object_Dispose(set);
        return nullptr;
    }
    // Construct has already given the new instance a set of its own, which would leak if it were
    // merely overwritten. The remembered colour is still white here; the first read of
    // DiffuseColor takes up the adopted set's colour, if it has one.
    if (record->AttributeSet != 0) Q3Object_Dispose(record->AttributeSet);
    record->AttributeSet = set;
    return material;
}

TQ3AttributeSet CopyAttributeSet(TQ3AttributeSet set) {
    if (set == 0) return 0;
    TQ3AttributeSet copy = Q3AttributeSet_New();
    if (copy == 0) return 0;
    // Passing kQ3AttributeTypeNone starts the walk at the first attribute, and getting it back
    // marks the end.
    TQ3AttributeType type = kQ3AttributeTypeNone;
    while (Q3AttributeSet_GetNextAttributeType(set, &type) == kQ3Success && type != kQ3AttributeTypeNone) {
        // Room for the largest value; Get hands out a new reference for a shader, Add takes its own.
        alignas(8) unsigned char value[64];
        // The size is tested before Get, which would otherwise write past the 64-byte buffer. A
        // skipped attribute does not end the walk.
        if (Q3Attribute_GetSize(type) > sizeof value || Q3AttributeSet_Get(set, type, value) != kQ3Success) continue;
        Q3AttributeSet_Add(copy, type, value);
        if (type == kQ3AttributeTypeSurfaceShader) {
            TQ3Object shader;
            // The buffer is raw bytes, so the handle is copied out and not read through a cast
            // pointer. Disposing it drops the reference from Get, while the one that copy took in
            // Add keeps the shader alive.
            std::memcpy(&shader, value, sizeof shader);
            if (shader != 0) Q3Object_Dispose(shader);
        }
    }
    return copy;
}

}  // namespace orvex
