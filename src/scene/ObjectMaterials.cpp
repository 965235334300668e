// Materials and meshes found inside an Object3D's current shape, numbered in
// a fixed walk order. Material(i) hands out a slot's attribute set as a
// Material that edits it in place; assigning a Material puts its set in the
// slot, shared from then on, and assigning nil empties the slot. Trimesh(i)
// copies a triangle mesh out as an independent Trimesh element. Without a
// current shape the counts are 0, the reads nil and the assignment changes
// nothing.
//
// The walks over a shape's engine object tree. Attribute-set slots, in
// order: each entry of a group that is an attribute set, everything inside
// its other entries in turn; a geometry's own set, then a box's six face
// sets, a cone's face and bottom sets, or a cylinder's face, bottom and top
// sets. Only a slot that holds a set takes an index. Triangle meshes are
// numbered the same way: a mesh itself, or a group's meshes, depth first.
#include <span>

#include "Q3Engine.h"
#include "mesh/Material.h"
#include "mesh/Trimesh.h"
#include "plugin/HostServices.h"
#include "scene/Object3D.h"

namespace orvex {
namespace {

// One walk: counting (target -1), fetching or replacing the slot at target.
struct SetWalk {
    int32_t target = -1;
    bool replacing = false;
    TQ3AttributeSet replacement = 0;  // the caller's; a setter takes its own reference
    int32_t counter = 0;
    TQ3AttributeSet fetched = 0;      // the slot's reference, handed to the caller
};

// Looks at one slot, given the new reference its getter gave (or 0).
// Answers whether the walk stops here.
template <typename Setter>
bool VisitSlot(SetWalk& walk, TQ3AttributeSet set, Setter setter) {
    if (set == 0) return false;
    if (walk.target >= 0 && walk.target == walk.counter) {
        if (walk.replacing) {
            Q3Object_Dispose(set);
            setter(walk.replacement);
        } else {
            walk.fetched = set;
        }
        return true;
    }
    Q3Object_Dispose(set);
    ++walk.counter;
    return false;
}

bool VisitAttributeSets(TQ3Object object, SetWalk& walk);

// A group entry that is an attribute set is a slot of its own. A group takes
// no empty entry, so a set replaced by none leaves the group altogether, as
// every other slot is emptied by none.
bool VisitGroupSets(TQ3GroupObject group, SetWalk& walk) {
    TQ3GroupPosition position = 0;
    Q3Group_GetFirstPosition(group, &position);
    for (; position != 0; Q3Group_GetNextPosition(group, &position)) {
        TQ3Object member = 0;
        if (Q3Group_GetPositionObject(group, position, &member) != kQ3Success || member == 0) continue;
        if (Q3Object_IsType(member, kQ3SetTypeAttribute)) {
            const bool stopped = VisitSlot(walk, member, [&](TQ3AttributeSet replacement) {
                if (replacement != 0) {
                    Q3Group_SetPositionObject(group, position, replacement);
                } else if (TQ3Object removed = Q3Group_RemovePosition(group, position)) {
                    Q3Object_Dispose(removed);
                }
            });
            if (stopped) return true;
            continue;
        }
        const bool stopped = VisitAttributeSets(member, walk);
        Q3Object_Dispose(member);
        if (stopped) return true;
    }
    return false;
}

// A slot reached through a getter and a setter of the engine's shape.
template <typename Get, typename Set>
bool VisitPart(SetWalk& walk, Get get, Set set) {
    TQ3AttributeSet fetched = 0;
    if (get(&fetched) != kQ3Success) fetched = 0;
    return VisitSlot(walk, fetched, set);
}

// The slots of a geometry that the engine names by a getter and a setter each.
struct PartSlot {
    TQ3Status (*get)(TQ3GeometryObject, TQ3AttributeSet*);
    TQ3Status (*set)(TQ3GeometryObject, TQ3AttributeSet);
};
constexpr PartSlot kOwnSet[] = {{&Q3Geometry_GetAttributeSet, &Q3Geometry_SetAttributeSet}};
constexpr PartSlot kConeParts[] = {{&Q3Cone_GetFaceAttributeSet, &Q3Cone_SetFaceAttributeSet},
                                   {&Q3Cone_GetBottomAttributeSet, &Q3Cone_SetBottomAttributeSet}};
constexpr PartSlot kCylinderParts[] = {{&Q3Cylinder_GetFaceAttributeSet, &Q3Cylinder_SetFaceAttributeSet},
                                       {&Q3Cylinder_GetBottomAttributeSet, &Q3Cylinder_SetBottomAttributeSet},
                                       {&Q3Cylinder_GetTopAttributeSet, &Q3Cylinder_SetTopAttributeSet}};

bool VisitParts(SetWalk& walk, TQ3GeometryObject geometry, std::span<const PartSlot> parts) {
    for (const PartSlot& part : parts) {
        if (VisitPart(walk, [&](TQ3AttributeSet* s) { return part.get(geometry, s); },
                      [&](TQ3AttributeSet r) { part.set(geometry, r); }))
            return true;
    }
    return false;
}

bool VisitGeometrySets(TQ3GeometryObject geometry, SetWalk& walk) {
    if (VisitParts(walk, geometry, kOwnSet)) return true;
    if (Q3Object_IsType(geometry, kQ3GeometryTypeBox)) {
        for (TQ3Uns32 face = 0; face < 6; ++face) {
            if (VisitPart(walk, [&](TQ3AttributeSet* s) { return Q3Box_GetFaceAttributeSet(geometry, face, s); },
                          [&](TQ3AttributeSet r) { Q3Box_SetFaceAttributeSet(geometry, face, r); }))
                return true;
        }
    } else if (Q3Object_IsType(geometry, kQ3GeometryTypeCone)) {
        return VisitParts(walk, geometry, kConeParts);
    } else if (Q3Object_IsType(geometry, kQ3GeometryTypeCylinder)) {
        return VisitParts(walk, geometry, kCylinderParts);
    }
    return false;
}

bool VisitAttributeSets(TQ3Object object, SetWalk& walk) {
    if (Q3Object_IsType(object, kQ3ShapeTypeGroup)) return VisitGroupSets(object, walk);
    if (Q3Object_IsType(object, kQ3ShapeTypeGeometry)) return VisitGeometrySets(object, walk);
    return false;
}

// One mesh walk: counting (target -1) or fetching the mesh at target.
struct MeshWalk {
    int32_t target = -1;
    int32_t counter = 0;
    TQ3GeometryObject fetched = 0;  // a reference of the caller's
};

bool VisitTriMeshes(TQ3Object object, MeshWalk& walk, bool owned);

bool VisitGroupMeshes(TQ3GroupObject group, MeshWalk& walk) {
    TQ3GroupPosition position = 0;
    Q3Group_GetFirstPosition(group, &position);
    for (; position != 0; Q3Group_GetNextPosition(group, &position)) {
        TQ3Object member = 0;
        if (Q3Group_GetPositionObject(group, position, &member) != kQ3Success || member == 0) continue;
        if (VisitTriMeshes(member, walk, true)) return true;
    }
    return false;
}

// owned: object is a reference of the walk's, handed out or released here.
bool VisitTriMeshes(TQ3Object object, MeshWalk& walk, bool owned) {
    bool stopped = false;
    if (Q3Object_IsType(object, kQ3GeometryTypeTriMesh)) {
        if (walk.target >= 0 && walk.target == walk.counter) {
            walk.fetched = owned ? object : Q3Shared_GetReference(object);
            return true;
        }
        ++walk.counter;
    } else if (Q3Object_IsType(object, kQ3ShapeTypeGroup)) {
        stopped = VisitGroupMeshes(object, walk);
    }
    if (owned) Q3Object_Dispose(object);
    return stopped;
}

TQ3Object CurrentShapeOf(NIMBObject self) {
    const Object3DData* object = ObjectRecord(self);
    return object != nullptr ? CurrentShape(*object) : 0;
}

}  // namespace

int32_t ObjectMaterialCount(NIMBObject self, int32_t) {
    const TQ3Object shape = CurrentShapeOf(self);
    if (shape == 0) return 0;
    SetWalk walk;
    VisitAttributeSets(shape, walk);
    return walk.counter;
}

NIMBObject ObjectMaterial(NIMBObject self, int32_t index) {
    const TQ3Object shape = CurrentShapeOf(self);
    if (shape == 0 || index < 0) return nullptr;
    SetWalk walk;
    walk.target = index;
    if (!VisitAttributeSets(shape, walk)) return nullptr;
    return NewMaterialOver(walk.fetched);
}

// The slot and the material share the set from now on; nil (or a material
// the engine gave no set) empties the slot.
void SetObjectMaterial(NIMBObject self, int32_t index, NIMBObject material) {
    const TQ3Object shape = CurrentShapeOf(self);
    if (shape == 0 || index < 0) return;
    const MaterialData* record = MaterialRecord(material);
    if (material != nullptr && record == nullptr) return;
    SetWalk walk;
    walk.target = index;
    walk.replacing = true;
    walk.replacement = record != nullptr ? record->AttributeSet : 0;
    VisitAttributeSets(shape, walk);
}

int32_t ObjectTrimeshCount(NIMBObject self, int32_t) {
    const TQ3Object shape = CurrentShapeOf(self);
    if (shape == 0) return 0;
    MeshWalk walk;
    VisitTriMeshes(shape, walk, false);
    return walk.counter;
}

// A copy of the mesh in a new element at the origin; edits of either never
// reach the other.
NIMBObject ObjectTrimesh(NIMBObject self, int32_t index) {
    const TQ3Object shape = CurrentShapeOf(self);
    if (shape == 0 || index < 0) return nullptr;
    MeshWalk walk;
    walk.target = index;
    if (!VisitTriMeshes(shape, walk, false)) return nullptr;
    NIMBObject mesh = nimb::PluginNewInstance("Trimesh");
    if (TrimeshData* record = TrimeshRecord(mesh); record != nullptr &&
                                                   Q3TriMesh_GetData(walk.fetched, &record->Mesh) == kQ3Success) {
        // The data shares the shape's set; the copy gets one of its own.
        TQ3AttributeSet& set = record->Mesh.triMeshAttributeSet;
        const TQ3AttributeSet shared = set;
        set = CopyAttributeSet(shared);
        if (shared != 0) Q3Object_Dispose(shared);
    }
    Q3Object_Dispose(walk.fetched);
    return mesh;
}

namespace {

// Object3D's material and mesh rows.
const PropertyRow kMaterialProperties[] = {
    Property(nullptr, "MaterialCount", "Integer", 0, &ObjectMaterialCount, kNoAccessor).At(3),
    Property(nullptr, "TrimeshCount", "Integer", 0, &ObjectTrimeshCount, kNoAccessor).At(4),
};

const MethodRow kMaterialMethods[] = {
    Method(&ObjectMaterial, &SetObjectMaterial, "Material(index as Integer) as Material").At(9),
    Method(&ObjectTrimesh, "Trimesh(index as Integer) as Trimesh").At(10),
};

const MemberRows gMaterialRows(gObject3DMembers, kMaterialProperties, kMaterialMethods);

}  // namespace

}  // namespace orvex
