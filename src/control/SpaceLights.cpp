// The view's lights: its own ambient and flood lights (positions 0 and 1 of
// its light group), the script's Light3D list, and the update that brings
// the group in line with both before every rendering.
#include "control/SpaceLights.h"

#include "control/Light3D.h"
#include "plugin/HostServices.h"
#include "values/Magnitude.h"
#include "values/Vector3D.h"

namespace orvex {
namespace {

// A setting of the view's own lights: the ambient light's field and the flood light's.
struct OwnLightSetting {
    int32_t OrvexSpaceData::*ambient;
    int32_t OrvexSpaceData::*flood;
};
constexpr OwnLightSetting kBrightness{&OrvexSpaceData::AmbientLight, &OrvexSpaceData::FloodLight};
constexpr OwnLightSetting kColor{&OrvexSpaceData::AmbientColor, &OrvexSpaceData::FloodColor};

// The setting's field of the light a row's parameter selects; nullptr for
// nil and for any other parameter.
int32_t* OwnLightField(OrvexSpaceData* view, int32_t param, const OwnLightSetting& setting) {
    if (view == nullptr) return nullptr;
    if (param == kAmbientLightPosition) return &(view->*setting.ambient);
    if (param == kFloodLightPosition) return &(view->*setting.flood);
    return nullptr;
}

int32_t ReadOwnLight(NIMBObject control, int32_t param, const OwnLightSetting& setting) {
    const int32_t* field = OwnLightField(SpaceRecord(control), param, setting);
    return field != nullptr ? *field : 0;
}

// The live engine light a listed entry holds now, or 0 (nil entry, none yet,
// or one of a stopped engine run).
TQ3LightObject EngineLightOf(NIMBObject light) {
    Light3DData* record = Light3DRecord(light);
    return record != nullptr ? LiveEngineLight(*record) : 0;
}

// Visits the positions of the light group in order with the object at each
// (a reference the walk disposes after the visit) until visit answers true.
// The next position is fetched first, so a visit may remove its own.
template <typename Visit>
void WalkLightGroup(TQ3GroupObject group, Visit visit) {
    TQ3GroupPosition position = 0;
    Q3Group_GetFirstPosition(group, &position);
    while (position != 0) {
        const TQ3GroupPosition current = position;
        if (Q3Group_GetNextPosition(group, &position) != kQ3Success) position = 0;
        TQ3Object object = 0;
        if (Q3Group_GetPositionObject(group, current, &object) != kQ3Success) continue;
        const bool done = visit(current, object);
        if (object != 0) Q3Object_Dispose(object);
        if (done) return;
    }
}

// A light's new engine light takes the place of its old one in the group,
// so the order of the lights is kept; without one it goes at the end.
void PlaceInLightGroup(OrvexSpaceData& view, TQ3LightObject old, TQ3LightObject fresh) {
    bool placed = false;
    if (old != 0) {
        WalkLightGroup(view.LightGroup, [&](TQ3GroupPosition position, TQ3Object object) {
            if (object != old) return false;
            Q3Group_SetPositionObject(view.LightGroup, position, fresh);
            placed = true;
            return true;
        });
    }
    if (!placed) Q3Group_AddObject(view.LightGroup, fresh);
}

void UpdateFloodDirection(OrvexSpaceData& view) {
    const Vector3DData* flood = Vector3DRecord(view.FloodDirection);
    const TQ3Vector3D& sent = view.AppliedFloodDirection;
    if (flood == nullptr || !DiffersFromSent(*flood, sent.x, sent.y, sent.z)) return;
    view.AppliedFloodDirection = ToVector3D(*flood);
    if (TQ3LightObject light = LightGroupLight(view, kFloodLightPosition)) {
        const TQ3Vector3D unit = UnitVector(view.AppliedFloodDirection);
        Q3DirectionalLight_SetDirection(light, &unit);
        Q3Object_Dispose(light);
    }
}

// Takes every position holding the engine light out of the group and forgets
// it as the placed light of every entry.
void Unplace(OrvexSpaceData& view, TQ3LightObject engineLight) {
    if (engineLight == 0) return;
    RemoveFromLightGroup(view, engineLight);
    for (TQ3LightObject& placed : view.PlacedLights)
        if (placed == engineLight) placed = 0;
}

// Takes what entry i lights the group with out of it: the engine light the
// view placed for it and the one its light holds now.
void LeaveLightGroup(OrvexSpaceData& view, uint32_t i) {
    const TQ3LightObject placed = view.PlacedLights.Get(i);
    const TQ3LightObject current = EngineLightOf(view.Lights.Get(i));
    Unplace(view, placed);
    if (current != placed) Unplace(view, current);
}

// Brings the group in line with entry i: its light's engine light now takes
// the place of the one placed for it, goes at the end when none was, or
// leaves when the light has none. One left from a stopped engine run is made
// anew at the next update instead.
void PlaceEntry(OrvexSpaceData& view, uint32_t i) {
    if (i >= view.PlacedLights.count || view.LightGroup == 0) return;
    const TQ3LightObject placed = view.PlacedLights.items[i];
    const TQ3LightObject current = EngineLightOf(view.Lights.items[i]);
    if (placed == current) return;
    if (current == 0) {
        Unplace(view, placed);
        return;
    }
    PlaceInLightGroup(view, placed, current);
    view.PlacedLights.items[i] = current;
}

// Takes entry i out of the list and gives back the list's lock on it.
void RemoveEntry(OrvexSpaceData& view, uint32_t i) {
    view.PlacedLights.RemoveAt(i);
    NIMBObject light = view.Lights.RemoveAt(i);
    if (light != nullptr) nimb::NIMBUnlockObject(light);
}

}  // namespace

void UpdateLightGroup(OrvexSpaceData& view) {
    UpdateFloodDirection(view);
    // Without a group no engine light is made here; each view with one
    // places its listed lights' engine lights itself.
    if (view.LightGroup == 0) return;
    for (uint32_t i = 0; i < view.Lights.count; ++i) {
        if (Light3DData* light = Light3DRecord(view.Lights.items[i])) ApplyLight(*light);
        PlaceEntry(view, i);
    }
}

TQ3LightObject LightGroupLight(OrvexSpaceData& view, int32_t position) {
    if (view.LightGroup == 0 || position < 0) return 0;
    TQ3GroupPosition at = 0;
    if (Q3Group_GetFirstPosition(view.LightGroup, &at) != kQ3Success) return 0;
    for (int32_t step = 0; step < position && at != 0; ++step)
        if (Q3Group_GetNextPosition(view.LightGroup, &at) != kQ3Success) return 0;
    TQ3Object light = 0;
    if (at == 0 || Q3Group_GetPositionObject(view.LightGroup, at, &light) != kQ3Success) return 0;
    return light;
}

void RemoveFromLightGroup(OrvexSpaceData& view, TQ3LightObject light) {
    if (light == 0 || view.LightGroup == 0) return;
    WalkLightGroup(view.LightGroup, [&](TQ3GroupPosition position, TQ3Object object) {
        if (object == light) {
            if (TQ3Object removed = Q3Group_RemovePosition(view.LightGroup, position)) Q3Object_Dispose(removed);
        }
        return false;
    });
}

int32_t GetLightBrightness(NIMBObject control, int32_t param) { return ReadOwnLight(control, param, kBrightness); }

void SetLightBrightness(NIMBObject control, int32_t param, int32_t value) {
    OrvexSpaceData* view = SpaceRecord(control);
    int32_t* field = OwnLightField(view, param, kBrightness);
    if (field == nullptr) return;
    *field = value < 0 ? 0 : value > 100 ? 100 : value;
    if (TQ3LightObject light = LightGroupLight(*view, param)) {
        const TQ3LightData data = EngineLightData(*field, *OwnLightField(view, param, kColor));
        Q3Light_SetBrightness(light, data.brightness);
        Q3Light_SetState(light, data.isOn);
        Q3Object_Dispose(light);
    }
}

int32_t GetLightColor(NIMBObject control, int32_t param) { return ReadOwnLight(control, param, kColor); }

void SetLightColor(NIMBObject control, int32_t param, int32_t value) {
    OrvexSpaceData* view = SpaceRecord(control);
    int32_t* field = OwnLightField(view, param, kColor);
    if (field == nullptr) return;
    *field = value;
    if (TQ3LightObject light = LightGroupLight(*view, param)) {
        const TQ3ColorRGB color = ViewColor(value);
        Q3Light_SetColor(light, &color);
        Q3Object_Dispose(light);
    }
}

int32_t GetLightCount(NIMBObject control, int32_t) {
    const OrvexSpaceData* view = SpaceRecord(control);
    return view != nullptr ? static_cast<int32_t>(view->Lights.count) : 0;
}

void AddLight(NIMBObject control, NIMBObject light) {
    OrvexSpaceData* view = SpaceRecord(control);
    if (view == nullptr || !view->Lights.Append(light)) return;
    if (!view->PlacedLights.Append(0)) {
        view->Lights.RemoveAt(view->Lights.count - 1);
        return;
    }
    if (light != nullptr) nimb::NIMBLockObject(light);
    PlaceEntry(*view, view->Lights.count - 1);
}

void RemoveLightAt(NIMBObject control, int32_t index) {
    OrvexSpaceData* view = SpaceRecord(control);
    if (view == nullptr || !view->Lights.HasIndex(index)) return;
    const uint32_t i = static_cast<uint32_t>(index);
    LeaveLightGroup(*view, i);
    RemoveEntry(*view, i);
}

// The light leaves the group even when it is not listed here; of several
// entries of it, the last one goes.
void RemoveLight(NIMBObject control, NIMBObject light) {
    OrvexSpaceData* view = SpaceRecord(control);
    if (view == nullptr) return;
    Unplace(*view, EngineLightOf(light));
    for (uint32_t i = 0; i < view->Lights.count; ++i)
        if (view->Lights.items[i] == light) LeaveLightGroup(*view, i);
    for (uint32_t i = view->Lights.count; i-- > 0;) {
        if (view->Lights.items[i] == light) {
            RemoveEntry(*view, i);
            return;
        }
    }
}

NIMBObject GetLight(NIMBObject control, int32_t index) {
    OrvexSpaceData* view = SpaceRecord(control);
    if (view == nullptr || !view->Lights.HasIndex(index)) return nullptr;
    NIMBObject light = view->Lights.items[index];
    if (light != nullptr) nimb::NIMBLockObject(light);
    return light;
}

void SetLight(NIMBObject control, int32_t index, NIMBObject light) {
    OrvexSpaceData* view = SpaceRecord(control);
    if (view == nullptr || !view->Lights.HasIndex(index)) return;
    const uint32_t i = static_cast<uint32_t>(index);
    NIMBObject old = view->Lights.items[i];
    LeaveLightGroup(*view, i);
    if (light != nullptr) nimb::NIMBLockObject(light);
    view->Lights.items[i] = light;
    view->PlacedLights.Set(i, 0);
    PlaceEntry(*view, i);
    if (old != nullptr) nimb::NIMBUnlockObject(old);
}

void ReleaseLights(OrvexSpaceData& view) {
    // Unlocking may end a light; its entry no longer names it by then.
    for (NIMBObject& entry : view.Lights) {
        NIMBObject light = entry;
        entry = nullptr;
        if (light != nullptr) nimb::NIMBUnlockObject(light);
    }
    view.Lights.Release();
    view.PlacedLights.Release();
}

namespace {

// The lights' rows of OrvexSpace (see OrvexSpace.cpp for the others).
const PropertyRow kLightProperties[] = {
    Property(kInitialState, "AmbientLight", "Integer", 0, &GetLightBrightness, &SetLightBrightness,
             kAmbientLightPosition).At(5),
    Property(kInitialState, "AmbientColor", "Color", 0, &GetLightColor, &SetLightColor, kAmbientLightPosition).At(6),
    Property(kInitialState, "FloodLight", "Integer", 0, &GetLightBrightness, &SetLightBrightness, kFloodLightPosition)
        .At(7),
    Property(kInitialState, "FloodColor", "Color", 0, &GetLightColor, &SetLightColor, kFloodLightPosition).At(8),
    Property(kInitialState, "FloodDirection", "Vector3D", 2, kStandardAccessor, kStandardAccessor,
             offsetof(OrvexSpaceData, FloodDirection)).At(9),
    Property(kRuntimeState, "LightCount", "Integer", 2, &GetLightCount, kNoAccessor).At(17),
};

const MethodRow kLightMethods[] = {
    Method(&AddLight, "AddLight(light as Light3D)").At(4),
    Method(&RemoveLightAt, "RemoveLight(index as Integer)").At(5),
    Method(&RemoveLight, "RemoveLight(light as Light3D)").At(6),
    Method(&GetLight, &SetLight, "Light(index as Integer) As Light3D").At(7),
};

const MemberRows gLightRows(gOrvexSpaceMembers, kLightProperties, kLightMethods);

}  // namespace

}  // namespace orvex
