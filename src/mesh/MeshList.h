// The list classes VectorList, TriangleList, ColorList and UVList are one
// family: windows onto the arrays of a Trimesh's engine record, edited in
// place. They share one record, one rule for how many elements a list has
// (which both the index check and every bulk loop follow), and the bind,
// re-point and detach operations by which the mesh alone sets the record.
// They differ only in their element and their arithmetic (one unit each).
#pragma once

#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <span>

#include "Q3Engine.h"
#include "nimb_plugin.h"
#include "plugin/DefinitionRows.h"
#include "values/SinglePrecision.h"

namespace orvex {

struct MeshListData {
    NIMBObject owner;   // the Trimesh bound to, not locked; nil once detached
    void* items;        // first element of the viewed array; none once detached
    int32_t lastIndex;  // element count - 1; -1 when empty, detached or made by a script
};
static_assert(offsetof(MeshListData, items) == sizeof(NIMBObject) &&
                  offsetof(MeshListData, lastIndex) == 2 * sizeof(void*),
              "owner, items, lastIndex, in this order");

// Each list class and its rows, given by the units that implement its members.
extern NIMBClassDefinition gVectorListDefinition;
extern ClassMembers gVectorListMembers;
extern NIMBClassDefinition gTriangleListDefinition;
extern ClassMembers gTriangleListMembers;
extern NIMBClassDefinition gColorListDefinition;
extern ClassMembers gColorListMembers;
extern NIMBClassDefinition gUVListDefinition;
extern ClassMembers gUVListMembers;

// A list's record by the definition of its class; nullptr for nil.
MeshListData* ListRecord(NIMBObject list, const NIMBClassDefinition& definition);

// How many elements a list views: none for nil, for a detached list, and for
// a record that has no array (a zero-filled one included), whatever its
// lastIndex says.
uint32_t ElementCount(const MeshListData* list);

// The elements that every given list has: the smallest count among them.
uint32_t CommonCount(std::initializer_list<const MeshListData*> lists);

// The constructor of all four classes: a list a script makes itself is bound
// to no mesh and behaves as detached.
template <const NIMBClassDefinition& Definition>
void ConstructList(NIMBObject self) {
    if (MeshListData* list = ListRecord(self, Definition)) list->lastIndex = -1;
}

// A new list of the class, one lock for the caller, bound to count elements
// at items of owner's record; nil when the host makes none.
NIMBObject NewBoundList(const NIMBClassDefinition& definition, NIMBObject owner, void* items, uint32_t count);
// The same list object over a new array of its mesh.
void RepointList(NIMBObject list, const NIMBClassDefinition& definition, void* items, uint32_t count);
// The array is gone: the list keeps no mesh and no array, and has no elements.
void DetachList(NIMBObject list, const NIMBClassDefinition& definition);

// One class of the family: its record and its elements.
template <typename Element, const NIMBClassDefinition& Definition>
struct ListOf {
    static MeshListData* Record(NIMBObject list) { return ListRecord(list, Definition); }

    // Every element, for bulk operations (empty for nil and detached lists).
    static std::span<Element> All(const MeshListData* list) {
        return {static_cast<Element*>(ElementCount(list) != 0 ? list->items : nullptr), ElementCount(list)};
    }

    // The element at a script's index; outside 0..count-1 (a detached list
    // has none) raises OutOfBoundsException and answers nullptr.
    static Element* At(NIMBObject list, int32_t index);

    // Copy(otherList) of every member: the elements both lists have, bit for
    // bit, in ascending order (a list may be copied into itself). A nil
    // argument raises NilObjectException.
    static void Copy(NIMBObject self, NIMBObject other);

    // A float member of the element at a script's index, read as a Double (0
    // outside the list) and set from one, rounded to single precision.
    template <float Element::*Member>
    static double GetComponent(NIMBObject list, int32_t index) {
        const Element* element = At(list, index);
        return element != nullptr ? element->*Member : 0.0;
    }
    template <float Element::*Member>
    static void SetComponent(NIMBObject list, int32_t index, double value) {
        if (Element* element = At(list, index)) element->*Member = Round(value);
    }
};

// Raises OutOfBoundsException; what every index check does when it fails.
void RaiseIndexOutOfBounds();
// Raises NilObjectException for a nil list argument.
void RaiseNilList();

template <typename Element, const NIMBClassDefinition& Definition>
Element* ListOf<Element, Definition>::At(NIMBObject list, int32_t index) {
    const MeshListData* record = Record(list);
    if (index < 0 || static_cast<uint32_t>(index) >= ElementCount(record)) {
        if (record != nullptr) RaiseIndexOutOfBounds();
        return nullptr;
    }
    return static_cast<Element*>(record->items) + index;
}

template <typename Element, const NIMBClassDefinition& Definition>
void ListOf<Element, Definition>::Copy(NIMBObject self, NIMBObject other) {
    if (other == nullptr) {
        RaiseNilList();
        return;
    }
    const MeshListData* target = Record(self);
    const MeshListData* source = Record(other);
    const uint32_t n = CommonCount({target, source});
    Element* out = All(target).data();
    const Element* in = All(source).data();
    for (uint32_t i = 0; i < n; ++i) out[i] = in[i];
}

}  // namespace orvex
