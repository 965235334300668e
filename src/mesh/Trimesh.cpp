// Trimesh: the counts and vertex attributes of the engine record, the lists
// over its arrays, the Material that shares its attribute set, and the
// Render handler.
//
// Triangle indices are stored as scripts give them, and a new vertex count
// keeps them. The engine refuses to submit a record with an index at or
// beyond its vertex count (Q3TriMesh_Submit draws, picks and bounds nothing
// then), so such a mesh is skipped while it is wrong, and nothing ever reads
// outside the positions.
#include "mesh/Trimesh.h"

#include <cstdint>
#include <utility>

#include "mesh/Material.h"
#include "mesh/MeshList.h"
#include "plugin/DefinitionRows.h"
#include "plugin/EngineUse.h"
#include "plugin/HostServices.h"

namespace orvex {
namespace {

// A zero-filled engine block for count elements of size bytes. The size is
// worked out in 64 bits; one that the engine's 32-bit sizes cannot hold gets
// no block, as when the engine has no memory.
void* NewEngineArray(uint64_t count, uint64_t size) {
    const uint64_t bytes = count * size;
    if (bytes > UINT32_MAX) return nullptr;
    return Q3Memory_AllocateClear(static_cast<TQ3Uns32>(bytes));
}

void FreeEngineArray(void* block) { Q3Memory_Free_(&block); }

// Bytes per vertex of the attribute types a Trimesh adds, views and removes; 0 for the rest.
uint64_t VertexElementSize(TQ3AttributeType type) {
    switch (type) {
        case kQ3AttributeTypeSurfaceUV:
        case kQ3AttributeTypeShadingUV: return sizeof(TQ3Param2D);
        case kQ3AttributeTypeNormal: return sizeof(TQ3Vector3D);
        case kQ3AttributeTypeDiffuseColor: return sizeof(TQ3ColorRGB);
        default: return 0;
    }
}

bool IsUVType(TQ3AttributeType type) {
    return type == kQ3AttributeTypeSurfaceUV || type == kQ3AttributeTypeShadingUV;
}

// The first vertex attribute entry that matches, or nullptr.
template <typename Match>
TQ3TriMeshAttributeData* FindVertexAttributeWhere(TQ3TriMeshData& mesh, Match match) {
    if (mesh.vertexAttributeTypes == nullptr) return nullptr;
    for (TQ3Uns32 i = 0; i < mesh.numVertexAttributeTypes; ++i)
        if (match(mesh.vertexAttributeTypes[i].attributeType)) return &mesh.vertexAttributeTypes[i];
    return nullptr;
}

TQ3TriMeshAttributeData* FindVertexAttribute(TQ3TriMeshData& mesh, TQ3AttributeType type) {
    return FindVertexAttributeWhere(mesh, [type](TQ3AttributeType t) { return t == type; });
}

TQ3TriMeshAttributeData* FindUVs(TQ3TriMeshData& mesh) { return FindVertexAttributeWhere(mesh, &IsUVType); }

// Where the mesh caches a list, and the list's class.
struct ListSlot {
    NIMBObject TrimeshData::*field;
    const NIMBClassDefinition* definition;
};

const ListSlot kPositions{&TrimeshData::PositionList, &gVectorListDefinition};
const ListSlot kNormals{&TrimeshData::NormalList, &gVectorListDefinition};
const ListSlot kColors{&TrimeshData::ColorList, &gColorListDefinition};
const ListSlot kUVs{&TrimeshData::UVList, &gUVListDefinition};
const ListSlot kTriangles{&TrimeshData::TriangleList, &gTriangleListDefinition};

// The list that views a vertex attribute type's array.
const ListSlot* ListViewing(TQ3AttributeType type) {
    if (type == kQ3AttributeTypeNormal) return &kNormals;
    if (type == kQ3AttributeTypeDiffuseColor) return &kColors;
    if (IsUVType(type)) return &kUVs;
    return nullptr;
}

// Detaches a cached list and lets the mesh forget it; the next list method makes a new one.
void ForgetList(TrimeshData& mesh, const ListSlot& slot) {
    NIMBObject list = mesh.*slot.field;
    if (list == nullptr) return;
    mesh.*slot.field = nullptr;
    DetachList(list, *slot.definition);
    nimb::NIMBUnlockObject(list);
}

// The engine frees each family of arrays its own way (surface-shader
// attributes hold references); this hands it one family at a time (its
// count, its array, and its attribute entries) and leaves the mesh without it.
template <auto Count, auto Items, auto AttributeCount, auto Attributes>
void FreeFamily(TQ3TriMeshData& mesh) {
    TQ3TriMeshData gone{};
    gone.*Count = std::exchange(mesh.*Count, 0);
    gone.*Items = std::exchange(mesh.*Items, nullptr);
    gone.*AttributeCount = std::exchange(mesh.*AttributeCount, 0);
    gone.*Attributes = std::exchange(mesh.*Attributes, nullptr);
    Q3TriMesh_EmptyData(&gone);
}

using Record = TQ3TriMeshData;

void FreeVertices(Record& mesh) {
    FreeFamily<&Record::numPoints, &Record::points, &Record::numVertexAttributeTypes,
               &Record::vertexAttributeTypes>(mesh);
}

void FreeTriangles(Record& mesh) {
    FreeFamily<&Record::numTriangles, &Record::triangles, &Record::numTriangleAttributeTypes,
               &Record::triangleAttributeTypes>(mesh);
}

// Edges of a copied mesh name vertices and triangles; once either count is
// set anew they describe geometry that is gone, and an edge naming a vertex
// beyond the new count would keep the engine from ever drawing the mesh.
void FreeEdges(Record& mesh) {
    FreeFamily<&Record::numEdges, &Record::edges, &Record::numEdgeAttributeTypes,
               &Record::edgeAttributeTypes>(mesh);
}

void Construct(NIMBObject) {
    // Every Trimesh is an engine user twice: once as an element, once itself.
    AcquireEngine();
}

void Destruct(NIMBObject self) {
    if (TrimeshData* mesh = TrimeshRecord(self)) {
        Q3TriMesh_EmptyData(&mesh->Mesh);
        for (const ListSlot* slot : {&kPositions, &kNormals, &kTriangles, &kColors, &kUVs}) ForgetList(*mesh, *slot);
    }
    ReleaseEngine();
}

// The record a new count goes into; nullptr for nil, and for a negative
// count, which raises OutOfBoundsException.
TrimeshData* RecordForCount(NIMBObject self, int32_t count) {
    TrimeshData* mesh = TrimeshRecord(self);
    if (mesh == nullptr) return nullptr;
    if (count < 0) {
        RaiseException("OutOfBoundsException");
        return nullptr;
    }
    return mesh;
}

// A zero-filled engine array of count elements in items; answers the count
// it holds, 0 when none could be had.
template <typename Element>
TQ3Uns32 NewArray(Element*& items, int32_t count) {
    items = static_cast<Element*>(NewEngineArray(static_cast<uint64_t>(count), sizeof(Element)));
    return items != nullptr ? static_cast<TQ3Uns32>(count) : 0;
}

// A cached list follows its array to the new memory.
void RepointCached(TrimeshData& mesh, const ListSlot& slot, void* items, uint32_t count) {
    if (NIMBObject list = mesh.*slot.field) RepointList(list, *slot.definition, items, count);
}

void SetVertexCount(NIMBObject self, int32_t, int32_t count) {
    TrimeshData* mesh = RecordForCount(self, count);
    if (mesh == nullptr) return;
    // Every vertex attribute goes with the positions, so none is ever shorter than them.
    FreeVertices(mesh->Mesh);
    FreeEdges(mesh->Mesh);
    for (const ListSlot* slot : {&kNormals, &kColors, &kUVs}) ForgetList(*mesh, *slot);
    TQ3TriMeshData& m = mesh->Mesh;
    m.numPoints = NewArray(m.points, count);
    RepointCached(*mesh, kPositions, m.points, m.numPoints);
}

void SetTriangleCount(NIMBObject self, int32_t, int32_t count) {
    TrimeshData* mesh = RecordForCount(self, count);
    if (mesh == nullptr) return;
    FreeTriangles(mesh->Mesh);
    FreeEdges(mesh->Mesh);
    TQ3TriMeshData& m = mesh->Mesh;
    m.numTriangles = NewArray(m.triangles, count);
    RepointCached(*mesh, kTriangles, m.triangles, m.numTriangles);
}

// Each read is a new Material over the mesh's one attribute set, made first when the mesh has none.
NIMBObject GetMaterial(NIMBObject self, int32_t) {
    TrimeshData* mesh = TrimeshRecord(self);
    if (mesh == nullptr) return nullptr;
    TQ3AttributeSet& set = mesh->Mesh.triMeshAttributeSet;
    if (set == 0) set = Q3AttributeSet_New();
    if (set == 0) return nullptr;
    return NewMaterialOver(Q3Shared_GetReference(set));
}

// From now on the mesh shares the material's set; nil leaves it without one.
void SetMaterial(NIMBObject self, int32_t, NIMBObject material) {
    TrimeshData* mesh = TrimeshRecord(self);
    if (mesh == nullptr) return;
    const MaterialData* record = MaterialRecord(material);
    if (material != nullptr && record == nullptr) return;
    const TQ3AttributeSet replacement =
        record != nullptr && record->AttributeSet != 0 ? Q3Shared_GetReference(record->AttributeSet) : 0;
    TQ3AttributeSet& set = mesh->Mesh.triMeshAttributeSet;
    if (set != 0) Q3Object_Dispose(set);
    set = replacement;
}

bool HasVertexAttribute(NIMBObject self, int32_t type) {
    TrimeshData* mesh = TrimeshRecord(self);
    return mesh != nullptr && FindVertexAttribute(mesh->Mesh, type) != nullptr;
}

// One entry more, of one element per vertex, all zero. An entry whose data
// the engine could not give is there all the same; no list views it.
void AddVertexAttribute(TQ3TriMeshData& mesh, TQ3AttributeType type) {
    const uint64_t size = VertexElementSize(type);
    if (size == 0 || FindVertexAttribute(mesh, type) != nullptr) return;
    const uint64_t bytes = (uint64_t{mesh.numVertexAttributeTypes} + 1) * sizeof(TQ3TriMeshAttributeData);
    void* entries = mesh.vertexAttributeTypes;
    if (bytes > UINT32_MAX || Q3Memory_Reallocate_(&entries, static_cast<TQ3Uns32>(bytes)) != kQ3Success) return;
    mesh.vertexAttributeTypes = static_cast<TQ3TriMeshAttributeData*>(entries);
    mesh.vertexAttributeTypes[mesh.numVertexAttributeTypes++] =
        TQ3TriMeshAttributeData{type, NewEngineArray(mesh.numPoints, size), nullptr};
}

// The last entry takes the removed one's place; the entry array keeps its size.
void RemoveVertexAttribute(TrimeshData& mesh, TQ3AttributeType type) {
    TQ3TriMeshData& m = mesh.Mesh;
    TQ3TriMeshAttributeData* entry = VertexElementSize(type) != 0 ? FindVertexAttribute(m, type) : nullptr;
    if (entry == nullptr) return;
    FreeEngineArray(entry->data);
    FreeEngineArray(entry->attributeUseArray);
    *entry = m.vertexAttributeTypes[--m.numVertexAttributeTypes];
    ForgetList(mesh, *ListViewing(type));
}

void SetVertexAttribute(NIMBObject self, int32_t type, bool on) {
    TrimeshData* mesh = TrimeshRecord(self);
    if (mesh == nullptr) return;
    if (on) {
        AddVertexAttribute(mesh->Mesh, type);
    } else {
        RemoveVertexAttribute(*mesh, type);
    }
}

bool HasVertexUVs(NIMBObject self, int32_t) {
    TrimeshData* mesh = TrimeshRecord(self);
    return mesh != nullptr && FindUVs(mesh->Mesh) != nullptr;
}

// Surface coordinates are added only to a mesh that has none of either kind:
// the engine draws surface coordinates before shading ones, so adding them
// beside a copied mesh's shading coordinates would hide those behind zeros.
void SetHasVertexUVs(NIMBObject self, int32_t, bool on) {
    TrimeshData* mesh = TrimeshRecord(self);
    if (mesh == nullptr) return;
    if (on) {
        if (FindUVs(mesh->Mesh) == nullptr) AddVertexAttribute(mesh->Mesh, kQ3AttributeTypeSurfaceUV);
        return;
    }
    RemoveVertexAttribute(*mesh, kQ3AttributeTypeSurfaceUV);
    RemoveVertexAttribute(*mesh, kQ3AttributeTypeShadingUV);
}

// The cached list in the slot, made and bound over items first when there is
// none, with one lock more for the caller; nil when the host makes no list.
NIMBObject ListFor(NIMBObject self, TrimeshData& mesh, const ListSlot& slot, void* items, uint32_t count) {
    NIMBObject& list = mesh.*slot.field;
    if (list == nullptr) list = NewBoundList(*slot.definition, self, items, count);
    if (list != nullptr) nimb::NIMBLockObject(list);
    return list;
}

// A list over a vertex attribute's array; nil when the mesh has no such
// attribute or no array for it. A cached list is handed out as it is bound.
NIMBObject AttributeListFor(NIMBObject self, const ListSlot& slot, TQ3TriMeshAttributeData* (*find)(TQ3TriMeshData&)) {
    TrimeshData* mesh = TrimeshRecord(self);
    if (mesh == nullptr) return nullptr;
    void* items = nullptr;
    if (mesh->*slot.field == nullptr) {
        const TQ3TriMeshAttributeData* entry = find(mesh->Mesh);
        if (entry == nullptr || entry->data == nullptr) return nullptr;
        items = entry->data;
    }
    return ListFor(self, *mesh, slot, items, mesh->Mesh.numPoints);
}

NIMBObject VertexPositions(NIMBObject self) {
    TrimeshData* mesh = TrimeshRecord(self);
    return mesh != nullptr ? ListFor(self, *mesh, kPositions, mesh->Mesh.points, mesh->Mesh.numPoints) : nullptr;
}

NIMBObject Triangles(NIMBObject self) {
    TrimeshData* mesh = TrimeshRecord(self);
    return mesh != nullptr ? ListFor(self, *mesh, kTriangles, mesh->Mesh.triangles, mesh->Mesh.numTriangles) : nullptr;
}

NIMBObject VertexNormals(NIMBObject self) {
    return AttributeListFor(self, kNormals, [](TQ3TriMeshData& m) { return FindVertexAttribute(m, kQ3AttributeTypeNormal); });
}

NIMBObject VertexColors(NIMBObject self) {
    return AttributeListFor(self, kColors,
                            [](TQ3TriMeshData& m) { return FindVertexAttribute(m, kQ3AttributeTypeDiffuseColor); });
}

NIMBObject VertexUVs(NIMBObject self) { return AttributeListFor(self, kUVs, &FindUVs); }

}  // namespace

// Runs inside the element's push and pop. The box is taken from the
// positions at every pass, so edits through the lists never leave it stale.
void RenderMesh(NIMBObject self, int32_t view) {
    TrimeshData* mesh = TrimeshRecord(self);
    if (mesh == nullptr) return;
    TQ3TriMeshData& m = mesh->Mesh;
    Q3BoundingBox_SetFromPoints3D(&m.bBox, m.points, m.numPoints, sizeof(TQ3Point3D));
    Q3TriMesh_Submit(&m, static_cast<TQ3ViewObject>(view));
}

namespace {

const PropertyRow kProperties[] = {
    Property(nullptr, "VertexCount", "Integer", 0, kStandardAccessor, &SetVertexCount,
             offsetof(TrimeshData, Mesh.numPoints)),
    Property(nullptr, "TriangleCount", "Integer", 0, kStandardAccessor, &SetTriangleCount,
             offsetof(TrimeshData, Mesh.numTriangles)),
    Property(nullptr, "Material", "Material", 0, &GetMaterial, &SetMaterial),
    Property(nullptr, "HasVertexColors", "Boolean", 0, &HasVertexAttribute, &SetVertexAttribute,
             kQ3AttributeTypeDiffuseColor),
    Property(nullptr, "HasVertexUVs", "Boolean", 0, &HasVertexUVs, &SetHasVertexUVs),
    Property(nullptr, "HasVertexNormals", "Boolean", 0, &HasVertexAttribute, &SetVertexAttribute,
             kQ3AttributeTypeNormal),
};

const MethodRow kMethods[] = {
    Method(&VertexPositions, "VertexPositions() as VectorList"),
    Method(&VertexNormals, "VertexNormals() as VectorList"),
    Method(&VertexColors, "VertexColors() as ColorList"),
    Method(&VertexUVs, "VertexUVs() as UVList"),
    Method(&Triangles, "Triangles() as TriangleList"),
};

const MemberRows gRows(gTrimeshMembers, kProperties, kMethods);

// Element3D (a layer above) raises Render with the element and the engine view.
using RenderHandler = void (*)(NIMBObject element, int32_t view);

NIMBEventInstance gEventInstances[] = {
    Handles<RenderHandler>("Render", &RenderMesh),
};

}  // namespace

constinit ClassMembers gTrimeshMembers;

NIMBClassDefinition gTrimeshDefinition = {
    NIMB_PLUGIN_VERSION, "Trimesh", "Element3D", sizeof(TrimeshData), 0, &Construct, &Destruct,
    nullptr, 0, nullptr, 0, nullptr, 0,
    gEventInstances, RowCount(gEventInstances), {},
};

TrimeshData* TrimeshRecord(NIMBObject mesh) { return InstanceData<TrimeshData>(mesh, gTrimeshDefinition); }

}  // namespace orvex
