// Object3D: the shape list, the Shape rules, removal, handles, cloning and
// the Render handler that draws the current shape. Loading is in
// ShapeLoading.cpp, materials and meshes in ObjectMaterials.cpp, pictures in
// PictureShapes.cpp, each with its rows.
#include "scene/Object3D.h"

#include <cstring>

#include "plugin/DefinitionRows.h"
#include "plugin/EngineUse.h"
#include "plugin/HostServices.h"
#include "scene/Element3D.h"

namespace orvex {
namespace {

void Construct(NIMBObject self) {
    // Every Object3D is an engine user twice: once as an element, once itself.
    AcquireEngine();
    Object3DData* object = ObjectRecord(self);
    if (object == nullptr) return;
    static const SimpleVector<TQ3Object> kEmpty{};
    object->Shapes = kEmpty;  // reports an assertion when the storage cannot be had
    object->Shape = 0;
    object->Box = ShapeBox{};
}

void Destruct(NIMBObject self) {
    if (Object3DData* object = ObjectRecord(self)) {
        for (TQ3Object shape : object->Shapes) Q3Object_Dispose(shape);
        object->Shapes.Release();
    }
    ReleaseEngine();
}

void SetShape(NIMBObject self, int32_t, int32_t value) {
    Object3DData* object = ObjectRecord(self);
    if (object == nullptr) return;
    const int64_t count = object->Shapes.count;
    if (value < 0) {
        object->Shape = 0;
    } else if (value >= count) {
        object->Shape = static_cast<int32_t>(count - 1);
    } else {
        object->Shape = value;
    }
}

int32_t GetShapeCount(NIMBObject self, int32_t) {
    const Object3DData* object = ObjectRecord(self);
    return object != nullptr ? static_cast<int32_t>(object->Shapes.count) : 0;
}

int32_t GetShapeHandle(NIMBObject self, int32_t index) {
    const Object3DData* object = ObjectRecord(self);
    if (object == nullptr) return 0;
    if (!object->Shapes.HasIndex(index)) {
        RaiseException("OutOfBoundsException");
        return 0;
    }
    // The new reference belongs to the caller.
    return static_cast<int32_t>(Q3Shared_GetReference(object->Shapes.items[index]));
}

void RemoveShape(NIMBObject self, int32_t index) {
    Object3DData* object = ObjectRecord(self);
    if (object == nullptr) return;
    if (!object->Shapes.HasIndex(index)) {
        RaiseException("OutOfBoundsException");
        return;
    }
    Q3Object_Dispose(object->Shapes.RemoveAt(static_cast<uint32_t>(index)));
    object->Box = ShapeBox{};  // its handle may come back on another shape
    const uint32_t count = object->Shapes.count;
    if (static_cast<uint32_t>(object->Shape) >= count) object->Shape = static_cast<int32_t>(count) - 1;
}

// A new object of the same (script) class sharing the same engine shapes;
// its placement and everything else are those of a new element.
NIMBObject Clone(NIMBObject self) {
    const Object3DData* object = ObjectRecord(self);
    if (object == nullptr) return nullptr;
    NIMBObject clone = nimb::PluginNewOfSameClass(self);
    Object3DData* copy = ObjectRecord(clone);
    if (copy == nullptr) return clone;
    // Room for exactly the shared shapes; shapes a constructor may already
    // have given the clone are kept (a smaller size would drop them unreleased).
    if (copy->Shapes.count == 0) copy->Shapes.Resize(object->Shapes.count);
    for (TQ3Object shape : object->Shapes) {
        TQ3Object reference = Q3Shared_GetReference(shape);
        if (!copy->Shapes.Append(reference)) Q3Object_Dispose(reference);
    }
    return clone;
}

}  // namespace

// Runs inside the element's push and pop, with its transform, pick identity and styles.
void RenderCurrentShape(NIMBObject self, int32_t view) {
    const Object3DData* object = ObjectRecord(self);
    if (object == nullptr) return;
    if (TQ3Object shape = CurrentShape(*object)) Q3Object_Submit(shape, static_cast<TQ3ViewObject>(view));
}

namespace {

// The shape list's rows; loading (ShapeLoading.cpp), pictures
// (PictureShapes.cpp) and materials and meshes (ObjectMaterials.cpp) declare
// theirs beside their functions, each row with its place in the listing.
const PropertyRow kProperties[] = {
    Property(nullptr, "Shape", "Integer", 0, kStandardAccessor, &SetShape, offsetof(Object3DData, Shape)).At(1),
    Property(nullptr, "ShapeCount", "Integer", 0, &GetShapeCount, kNoAccessor).At(2),
};

const MethodRow kMethods[] = {
    Method(&GetShapeHandle, "GetShapeHandle(index as Integer) as Integer").At(6),
    Method(&RemoveShape, "RemoveShape(index as Integer)").At(7),
    Method(&Clone, "Clone() as Object3D").At(8),
};

const MemberRows gRows(gObject3DMembers, kProperties, kMethods);

NIMBEventInstance gEventInstances[] = {
    Handles<RenderHandler>("Render", &RenderCurrentShape),
};

}  // namespace

constinit ClassMembers gObject3DMembers;

NIMBClassDefinition gObject3DDefinition = {
    NIMB_PLUGIN_VERSION, "Object3D", "Element3D", sizeof(Object3DData), 0, &Construct, &Destruct,
    nullptr, 0, nullptr, 0, nullptr, 0,
    gEventInstances, RowCount(gEventInstances), {},
};

Object3DData* ObjectRecord(NIMBObject object) { return InstanceData<Object3DData>(object, gObject3DDefinition); }

TQ3Object CurrentShape(const Object3DData& object) {
    return static_cast<uint32_t>(object.Shape) < object.Shapes.count ? object.Shapes.items[object.Shape] : 0;
}

bool CheckInsertPosition(const Object3DData& object, int32_t insertPos) {
    if (insertPos >= -1 && static_cast<int64_t>(insertPos) <= static_cast<int64_t>(object.Shapes.count)) return true;
    RaiseException("OutOfBoundsException");
    return false;
}

bool InsertShape(Object3DData& object, TQ3Object shape, int32_t insertPos) {
    SimpleVector<TQ3Object>& shapes = object.Shapes;
    object.Box = ShapeBox{};
    if (!shapes.Append(shape)) {
        Q3Object_Dispose(shape);
        return false;
    }
    if (insertPos >= 0 && static_cast<uint32_t>(insertPos) < shapes.count - 1) {
        std::memmove(shapes.items + insertPos + 1, shapes.items + insertPos,
                     (shapes.count - 1 - static_cast<uint32_t>(insertPos)) * sizeof(TQ3Object));
        shapes.items[insertPos] = shape;
    }
    return true;
}

}  // namespace orvex
