// TriangleList: a mesh's triangles, three unsigned 32-bit vertex indices
// each. Scripts see them as signed Integers with the same 32 bits, so -1
// stores the index with every bit set and reads back as -1.
#include <cstdint>

#include "mesh/MeshList.h"
#include "plugin/DefinitionRows.h"

namespace orvex {
namespace {

using List = ListOf<TQ3TriMeshTriangleData, gTriangleListDefinition>;

// Both casts keep all 32 bits, so an index survives the round trip unchanged: 2147483648 reads as
// -2147483648 and AsIndex turns that back into 2147483648.
int32_t AsInteger(TQ3Uns32 index) { return static_cast<int32_t>(index); }
TQ3Uns32 AsIndex(int32_t value) { return static_cast<TQ3Uns32>(value); }

// Corner is fixed at compile time and unchecked at run time; kMethods instantiates 0, 1 and 2, the
// three slots of pointIndices.
template <int Corner>
int32_t GetCorner(NIMBObject self, int32_t index) {
    const TQ3TriMeshTriangleData* triangle = List::At(self, index);
    // The 0 given for a null triangle looks the same to a script as a stored index of 0.
    return triangle != nullptr ? AsInteger(triangle->pointIndices[Corner]) : 0;
}

template <int Corner>
void SetCorner(NIMBObject self, int32_t index, int32_t value) {
    if (TQ3TriMeshTriangleData* triangle = List::At(self, index)) triangle->pointIndices[Corner] = AsIndex(value);
}

void GetABC(NIMBObject self, int32_t index, int32_t* a, int32_t* b, int32_t* c) {
    const TQ3TriMeshTriangleData* triangle = List::At(self, index);
    // Everything is tested before the first write, so a, b and c are either all set or all left as
    // they were.
    if (triangle == nullptr || a == nullptr || b == nullptr || c == nullptr) return;
    *a = AsInteger(triangle->pointIndices[0]);
    *b = AsInteger(triangle->pointIndices[1]);
    *c = AsInteger(triangle->pointIndices[2]);
}

void SetABC(NIMBObject self, int32_t index, int32_t a, int32_t b, int32_t c) {
    if (TQ3TriMeshTriangleData* triangle = List::At(self, index))
        *triangle = TQ3TriMeshTriangleData{{AsIndex(a), AsIndex(b), AsIndex(c)}};
}

// Each text must match its function: a ByRef parameter is a pointer, and a setter takes the
// declared parameters plus the assigned value, so SetCorner has one int32_t more than GetCorner.
// Change both together.
const MethodRow kMethods[] = {
    Method(&GetCorner<0>, &SetCorner<0>, "A(index as Integer) as Integer"),
    Method(&GetCorner<1>, &SetCorner<1>, "B(index as Integer) as Integer"),
    Method(&GetCorner<2>, &SetCorner<2>, "C(index as Integer) as Integer"),
    Method(&GetABC, "GetABC(index as Integer, ByRef a as Integer, ByRef b as Integer, ByRef c as Integer)"),
    Method(&SetABC, "SetABC(index as Integer, a as Integer, b as Integer, c as Integer)"),
    Method(&List::Copy, "Copy(otherList as TriangleList)"),
};

const MemberRows gRows(gTriangleListMembers, kMethods);

}  // namespace

constinit ClassMembers gTriangleListMembers;

NIMBClassDefinition gTriangleListDefinition = {
    NIMB_PLUGIN_VERSION, "TriangleList", nullptr, sizeof(MeshListData), 0, &ConstructList<gTriangleListDefinition>,
    nullptr, nullptr, 0, nullptr, 0, nullptr, 0, nullptr, 0, {},
};

}  // namespace orvex
