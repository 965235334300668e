// Light3D: the class rows, the setters that note what changed, and
// ApplyLight, which keeps the light's own engine light in step with them.
#include "control/Light3D.h"

#include <cstddef>
#include <initializer_list>

#include "control/OrvexSpace.h"
#include "plugin/DefinitionRows.h"
#include "plugin/HostServices.h"
#include "values/Magnitude.h"
#include "values/Vector3D.h"

namespace orvex {
namespace {

constexpr int32_t kFullBrightness = 100;
constexpr int32_t kWhite = 0xFFFFFF;

// Wraps instead of overflowing: only inequality with the applied counter counts.
void NoteChange(Light3DData& light) {
    light.ChangeCounter = static_cast<int32_t>(static_cast<uint32_t>(light.ChangeCounter) + 1u);
}

void DisposeEngineLight(Light3DData& light) {
    const TQ3LightObject engineLight = LiveEngineLight(light);
    light.EngineLight = 0;
    if (engineLight != 0) Q3Object_Dispose(engineLight);
}

void Construct(NIMBObject self) {
    Light3DData* light = Light3DRecord(self);
    if (light == nullptr) return;
    light->Brightness = kFullBrightness;
    light->LightColor = kWhite;
    light->Attenuation = kQ3AttenuationTypeInverseDistance;
}

void Destruct(NIMBObject self) {
    Light3DData* light = Light3DRecord(self);
    if (light == nullptr) return;
    DisposeEngineLight(*light);
    for (NIMBObject* slot : {&light->Position, &light->Direction}) {
        NIMBObject vector = *slot;
        *slot = nullptr;
        if (vector != nullptr) nimb::NIMBUnlockObject(vector);
    }
}

// The field a row's parameter (its byte offset) names, or nullptr.
int32_t* CountedField(Light3DData& light, int32_t param) {
    if (param == static_cast<int32_t>(offsetof(Light3DData, Brightness))) return &light.Brightness;
    if (param == static_cast<int32_t>(offsetof(Light3DData, LightColor))) return &light.LightColor;
    if (param == static_cast<int32_t>(offsetof(Light3DData, Attenuation))) return &light.Attenuation;
    return nullptr;
}

// Brightness, LightColor and Attenuation: a new value is noted for the next ApplyLight.
void SetCounted(NIMBObject self, int32_t param, int32_t value) {
    Light3DData* light = Light3DRecord(self);
    if (light == nullptr) return;
    int32_t* field = CountedField(*light, param);
    if (field == nullptr || *field == value) return;
    *field = value;
    NoteChange(*light);
}

void SetAttenuation(NIMBObject self, int32_t param, int32_t value) {
    if (value < kQ3AttenuationTypeNone) value = kQ3AttenuationTypeNone;
    if (value > kQ3AttenuationTypeInverseDistanceSquared) value = kQ3AttenuationTypeInverseDistanceSquared;
    SetCounted(self, param, value);
}

// Position and Direction: a vector appearing or going changes the light's
// kind; replacing one vector by another keeps it.
void SetKindVector(NIMBObject self, int32_t param, NIMBObject value) {
    Light3DData* light = Light3DRecord(self);
    if (light == nullptr) return;
    NIMBObject* slot = param == static_cast<int32_t>(offsetof(Light3DData, Position))    ? &light->Position
                       : param == static_cast<int32_t>(offsetof(Light3DData, Direction)) ? &light->Direction
                                                                                         : nullptr;
    if (slot == nullptr) return;
    if ((value == nullptr) != (*slot == nullptr)) light->KindChanged = 1;
    if (value != nullptr) nimb::NIMBLockObject(value);
    NIMBObject old = *slot;
    *slot = value;
    if (old != nullptr) nimb::NIMBUnlockObject(old);
}

TQ3AttenuationType EngineAttenuation(const Light3DData& light) {
    return static_cast<TQ3AttenuationType>(light.Attenuation);
}

// Makes the engine light of the light's kind; none when it has no kind
// (both vectors or neither) or the engine refuses the settings.
void MakeEngineLight(Light3DData& light, const Vector3DData* position, const Vector3DData* direction) {
    if ((position == nullptr) == (direction == nullptr)) return;
    const TQ3LightData data = EngineLightData(light.Brightness, light.LightColor);
    if (position != nullptr) {
        const TQ3PointLightData point{data, kQ3True, EngineAttenuation(light), ToPoint3D(*position)};
        light.EngineLight = Q3PointLight_New(&point);
        light.AppliedPosition = point.location;
    } else {
        TQ3DirectionalLightData directional{data, kQ3True, {}};
        light.AppliedDirection = ToVector3D(*direction);
        directional.direction = UnitVector(light.AppliedDirection);
        light.EngineLight = Q3DirectionalLight_New(&directional);
    }
    // What a new light was made with is what it has: later changes are
    // measured from it, so a move to any place (the origin too) is sent.
    light.AppliedCounter = light.ChangeCounter;
}

void RefreshEngineLight(Light3DData& light, const Vector3DData* position, const Vector3DData* direction) {
    const TQ3LightObject engineLight = light.EngineLight;
    if (light.ChangeCounter != light.AppliedCounter) {
        const TQ3LightData data = EngineLightData(light.Brightness, light.LightColor);
        Q3Light_SetBrightness(engineLight, data.brightness);
        Q3Light_SetState(engineLight, data.isOn);
        Q3Light_SetColor(engineLight, &data.color);
        if (position != nullptr && direction == nullptr)
            Q3PointLight_SetAttenuation(engineLight, EngineAttenuation(light));
        light.AppliedCounter = light.ChangeCounter;
    }
    const TQ3Point3D& at = light.AppliedPosition;
    if (position != nullptr && DiffersFromSent(*position, at.x, at.y, at.z)) {
        light.AppliedPosition = ToPoint3D(*position);
        Q3PointLight_SetLocation(engineLight, &light.AppliedPosition);
    }
    const TQ3Vector3D& toward = light.AppliedDirection;
    if (direction != nullptr && DiffersFromSent(*direction, toward.x, toward.y, toward.z)) {
        light.AppliedDirection = ToVector3D(*direction);
        const TQ3Vector3D unit = UnitVector(light.AppliedDirection);
        Q3DirectionalLight_SetDirection(engineLight, &unit);
    }
}

const PropertyRow kProperties[] = {
    Property(kInitialState, "Brightness", "Integer", 0, kStandardAccessor, &SetCounted,
             offsetof(Light3DData, Brightness)),
    Property(kInitialState, "LightColor", "Color", 0, kStandardAccessor, &SetCounted,
             offsetof(Light3DData, LightColor)),
    Property(kInitialState, "Position", "Vector3D", 2, kStandardAccessor, &SetKindVector,
             offsetof(Light3DData, Position)),
    Property(kInitialState, "Direction", "Vector3D", 2, kStandardAccessor, &SetKindVector,
             offsetof(Light3DData, Direction)),
    Property(kInitialState, "Attenuation", "Integer", 0, kStandardAccessor, &SetAttenuation,
             offsetof(Light3DData, Attenuation)),
};

const MemberRows gRows(gLight3DMembers, kProperties);

}  // namespace

constinit ClassMembers gLight3DMembers;

NIMBClassDefinition gLight3DDefinition = {
    NIMB_PLUGIN_VERSION, "Light3D", nullptr, sizeof(Light3DData), 0, &Construct, &Destruct,
    nullptr, 0, nullptr, 0, nullptr, 0, nullptr, 0, {},
};

Light3DData* Light3DRecord(NIMBObject light) { return InstanceData<Light3DData>(light, gLight3DDefinition); }

TQ3LightData EngineLightData(int32_t brightness, int32_t color) {
    return TQ3LightData{brightness > 0 ? kQ3True : kQ3False, static_cast<float>(brightness) / 100.0f,
                        ViewColor(color)};
}

TQ3LightObject LiveEngineLight(Light3DData& light) {
    if (light.EngineLight != 0 && Q3Object_IsValid(light.EngineLight) != kQ3True) light.EngineLight = 0;
    return light.EngineLight;
}

void ApplyLight(Light3DData& light) {
    // A light left from a stopped engine run has none: a new one is made for
    // the view that asks.
    LiveEngineLight(light);
    if (light.KindChanged) {
        DisposeEngineLight(light);
        light.KindChanged = 0;
    }
    const Vector3DData* position = Vector3DRecord(light.Position);
    const Vector3DData* direction = Vector3DRecord(light.Direction);
    if (light.EngineLight == 0)
        MakeEngineLight(light, position, direction);
    else
        RefreshEngineLight(light, position, direction);
}

}  // namespace orvex
