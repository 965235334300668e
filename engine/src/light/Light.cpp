/*
 * Creates light objects and gives scripts checked access to their fields through a C interface.
 * The creation calls validate the whole description, build a Light, fill in the fields its kind
 * needs and hand it to Register, whose handle the later calls take. Those calls turn the handle
 * back into a Light, through LightOf for the fields all lights share and LightOfType for the ones
 * that belong to directional or point lights. Every failure is answered with kQ3Failure, 0 or an
 * invalid type, and a refused setter leaves the light as it was.
 */
#include "light/Light.h"

#include <cmath>
#include <memory>

#include "core/Engine.h"

namespace q3 {

// Matches a light of any kind, because the Light constructor puts kQ3ShapeTypeLight in the class
// chain ahead of the leaf type.
Light* LightOf(TQ3LightObject handle) { return Get<Light>(handle, kQ3ShapeTypeLight); }

namespace {

// Brightness and colour come from scripts: anything that is not a finite
// number would poison every lit pixel, so it is refused.
bool ValidLightData(const TQ3LightData& data) {
    // Brightness and colour need only be finite, so negative values and values above 1 pass. The
    // switch must be exactly kQ3False or kQ3True here, whereas Q3Light_SetState accepts any value
    // and folds it.
    return std::isfinite(data.brightness) && std::isfinite(data.color.r) && std::isfinite(data.color.g) &&
           std::isfinite(data.color.b) && (RawEnum(data.isOn) == kQ3False || RawEnum(data.isOn) == kQ3True);
}

bool Finite(const TQ3Vector3D& v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }
bool Finite(const TQ3Point3D& p) { return std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z); }

// The comparison is made on the raw integer, since a caller in C can pass a number that is no
// enumerator. It relies on the attenuation types being numbered without gaps from
// kQ3AttenuationTypeNone to kQ3AttenuationTypeInverseDistanceSquared.
bool ValidAttenuation(const TQ3AttenuationType& attenuation) {
    const int64_t raw = RawEnum(attenuation);
    return raw >= kQ3AttenuationTypeNone && raw <= kQ3AttenuationTypeInverseDistanceSquared;
}

// Narrower than LightOf: the leaf type must match, so a point light's handle gives null in a
// directional call and its unused direction field can't be read or set by mistake.
Light* LightOfType(TQ3LightObject handle, TQ3ObjectType type) { return Get<Light>(handle, type); }

// Callers test the light first and this second. The || stops at a null light, so a call with both
// a bad handle and a null pointer reports only the handle's error.
template <typename T>
bool NotNull(const T* pointer) {
    if (pointer) return true;
    PostError(kQ3ErrorNULLParameter);
    return false;
}

// Ownership of the light moves into Register; callers keep just the handle.
TQ3LightObject RegisterLight(std::unique_ptr<Light> light) { return Register(std::move(light)); }

}  // namespace
}  // namespace q3

using namespace q3;

extern "C" {

Q3_EXTERN TQ3ObjectType Q3Light_GetType(TQ3LightObject light) {
    Light* object = LightOf(light);
    return object ? object->LeafType() : kQ3ObjectTypeInvalid;
}

Q3_EXTERN TQ3Status Q3Light_GetState(TQ3LightObject light, TQ3Boolean* isOn) {
    Light* object = LightOf(light);
    if (!object || !NotNull(isOn)) return kQ3Failure;
    *isOn = object->data.isOn;
    return kQ3Success;
}

Q3_EXTERN TQ3Status Q3Light_SetState(TQ3LightObject light, TQ3Boolean isOn) {
    Light* object = LightOf(light);
    if (!object) return kQ3Failure;
    // Any nonzero value is stored as kQ3True, so a script passing 5 reads back kQ3True and the
    // stored switch keeps to the two values ValidLightData allows.
    object->data.isOn = RawEnum(isOn) ? kQ3True : kQ3False;
    return kQ3Success;
}

Q3_EXTERN TQ3Status Q3Light_GetBrightness(TQ3LightObject light, float* brightness) {
    Light* object = LightOf(light);
    if (!object || !NotNull(brightness)) return kQ3Failure;
    *brightness = object->data.brightness;
    return kQ3Success;
}

Q3_EXTERN TQ3Status Q3Light_SetBrightness(TQ3LightObject light, float brightness) {
    Light* object = LightOf(light);
    if (!object) return kQ3Failure;
    // Tested before the store, so a NaN or infinity leaves the previous brightness in place.
    if (!std::isfinite(brightness)) {
        PostError(kQ3ErrorInvalidParameter);
        return kQ3Failure;
    }
    object->data.brightness = brightness;
    return kQ3Success;
}

Q3_EXTERN TQ3Status Q3Light_GetColor(TQ3LightObject light, TQ3ColorRGB* color) {
    Light* object = LightOf(light);
    if (!object || !NotNull(color)) return kQ3Failure;
    *color = object->data.color;
    return kQ3Success;
}

Q3_EXTERN TQ3Status Q3Light_SetColor(TQ3LightObject light, const TQ3ColorRGB* color) {
    Light* object = LightOf(light);
    if (!object || !NotNull(color)) return kQ3Failure;
    // All three channels are checked before any is written, so a colour with one bad channel
    // changes nothing.
    if (!std::isfinite(color->r) || !std::isfinite(color->g) || !std::isfinite(color->b)) {
        PostError(kQ3ErrorInvalidParameter);
        return kQ3Failure;
    }
    object->data.color = *color;
    return kQ3Success;
}

// Copies only the part common to all lights. Direction, location and attenuation have getters of
// their own, and castsShadows is not included.
Q3_EXTERN TQ3Status Q3Light_GetData(TQ3LightObject light, TQ3LightData* data) {
    Light* object = LightOf(light);
    if (!object || !NotNull(data)) return kQ3Failure;
    *data = object->data;
    return kQ3Success;
}

Q3_EXTERN TQ3LightObject Q3AmbientLight_New(const TQ3LightData* data) {
    if (!NotNull(data)) return 0;
    // Must follow the null test, as it dereferences data.
    if (!ValidLightData(*data)) {
        PostError(kQ3ErrorInvalidParameter);
        return 0;
    }
    return RegisterLight(std::make_unique<Light>(kQ3LightTypeAmbient, *data));
}

Q3_EXTERN TQ3LightObject Q3DirectionalLight_New(const TQ3DirectionalLightData* data) {
    if (!NotNull(data)) return 0;
    // Checked before the light is allocated, so a refused description never reaches Register and
    // leaves no object behind.
    if (!ValidLightData(data->lightData) || !Finite(data->direction)) {
        PostError(kQ3ErrorInvalidParameter);
        return 0;
    }
    auto light = std::make_unique<Light>(kQ3LightTypeDirectional, data->lightData);
    // Unlike isOn, an odd shadow flag is not refused: any nonzero value becomes kQ3True.
    light->castsShadows = RawEnum(data->castsShadows) ? kQ3True : kQ3False;
    // Kept at the length given, zero included; code that needs a unit vector has to normalise it.
    light->direction = data->direction;
    return RegisterLight(std::move(light));
}

Q3_EXTERN TQ3Status Q3DirectionalLight_GetDirection(TQ3LightObject light, TQ3Vector3D* direction) {
    Light* object = LightOfType(light, kQ3LightTypeDirectional);
    if (!object || !NotNull(direction)) return kQ3Failure;
    *direction = object->direction;
    return kQ3Success;
}

Q3_EXTERN TQ3Status Q3DirectionalLight_SetDirection(TQ3LightObject light, const TQ3Vector3D* direction) {
    Light* object = LightOfType(light, kQ3LightTypeDirectional);
    if (!object || !NotNull(direction)) return kQ3Failure;
    if (!Finite(*direction)) {
        PostError(kQ3ErrorInvalidParameter);
        return kQ3Failure;
    }
    object->direction = *direction;
    return kQ3Success;
}

Q3_EXTERN TQ3LightObject Q3PointLight_New(const TQ3PointLightData* data) {
    if (!NotNull(data)) return 0;
    // The attenuation is checked here as well as in its setter, but a bad one posts
    // kQ3ErrorInvalidParameter here and kQ3ErrorParameterOutOfRange there.
    if (!ValidLightData(data->lightData) || !Finite(data->location) || !ValidAttenuation(data->attenuation)) {
        PostError(kQ3ErrorInvalidParameter);
        return 0;
    }
    auto light = std::make_unique<Light>(kQ3LightTypePoint, data->lightData);
    light->castsShadows = RawEnum(data->castsShadows) ? kQ3True : kQ3False;
    light->attenuation = data->attenuation;
    light->location = data->location;
    return RegisterLight(std::move(light));
}

Q3_EXTERN TQ3Status Q3PointLight_GetLocation(TQ3LightObject light, TQ3Point3D* location) {
    Light* object = LightOfType(light, kQ3LightTypePoint);
    if (!object || !NotNull(location)) return kQ3Failure;
    *location = object->location;
    return kQ3Success;
}

Q3_EXTERN TQ3Status Q3PointLight_SetLocation(TQ3LightObject light, const TQ3Point3D* location) {
    Light* object = LightOfType(light, kQ3LightTypePoint);
    if (!object || !NotNull(location)) return kQ3Failure;
    // One non-finite coordinate refuses the whole point, and the old location stays.
    if (!Finite(*location)) {
        PostError(kQ3ErrorInvalidParameter);
        return kQ3Failure;
    }
    object->location = *location;
    return kQ3Success;
}

Q3_EXTERN TQ3Status Q3PointLight_GetAttenuation(TQ3LightObject light, TQ3AttenuationType* attenuation) {
    Light* object = LightOfType(light, kQ3LightTypePoint);
    if (!object || !NotNull(attenuation)) return kQ3Failure;
    *attenuation = object->attenuation;
    return kQ3Success;
}

Q3_EXTERN TQ3Status Q3PointLight_SetAttenuation(TQ3LightObject light, TQ3AttenuationType attenuation) {
    Light* object = LightOfType(light, kQ3LightTypePoint);
    if (!object) return kQ3Failure;
    // Takes its argument by value, so a range test stands where the other setters test for null.
    if (!ValidAttenuation(attenuation)) {
        PostError(kQ3ErrorParameterOutOfRange);
        return kQ3Failure;
    }
    object->attenuation = attenuation;
    return kQ3Success;
}

}  // extern "C"
