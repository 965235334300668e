// What the four list classes share: the element count rule and the binding
// that only their mesh performs.
#include "mesh/MeshList.h"

#include <algorithm>
#include <limits>

#include "plugin/HostServices.h"

namespace orvex {
namespace {

// lastIndex is signed 32-bit: a longer array is viewed up to the last index it can name.
int32_t LastIndexOf(uint32_t count) {
    // The 1 is added after the cast, in unsigned arithmetic, giving 2147483648; in int32_t the sum
    // would overflow.
    constexpr uint32_t kLongest = static_cast<uint32_t>(std::numeric_limits<int32_t>::max()) + 1;
    // A count of 3 gives 2. A count of 0 wraps to the largest unsigned value, which the cast turns
    // into -1, the mark of an empty list.
    return static_cast<int32_t>(std::min(count, kLongest) - 1);
}

void Bind(MeshListData& list, NIMBObject owner, void* items, uint32_t count) {
    list.owner = owner;
    list.items = items;
    // Without an array the list is empty, whatever count says.
    list.lastIndex = items != nullptr ? LastIndexOf(count) : -1;
}

}  // namespace

MeshListData* ListRecord(NIMBObject list, const NIMBClassDefinition& definition) {
    return InstanceData<MeshListData>(list, definition);
}

uint32_t ElementCount(const MeshListData* list) {
    if (list == nullptr || list->items == nullptr || list->lastIndex < 0) return 0;
    // The cast comes before the addition because lastIndex may be the largest int32_t.
    return static_cast<uint32_t>(list->lastIndex) + 1;
}

// The number of indexes valid in all the lists: counts of 5 and 3 give 3, and a null or unbound
// list makes it 0. Pass at least one list, or the starting maximum is returned.
uint32_t CommonCount(std::initializer_list<const MeshListData*> lists) {
    uint32_t common = std::numeric_limits<uint32_t>::max();
    for (const MeshListData* list : lists) common = std::min(common, ElementCount(list));
    return common;
}

NIMBObject NewBoundList(const NIMBClassDefinition& definition, NIMBObject owner, void* items, uint32_t count) {
    NIMBObject list = nimb::PluginNewInstance(definition.name);
    if (MeshListData* record = ListRecord(list, definition)) Bind(*record, owner, items, count);
    return list;
}

void RepointList(NIMBObject list, const NIMBClassDefinition& definition, void* items, uint32_t count) {
    // The owner is kept; only the array and its length change.
    if (MeshListData* record = ListRecord(list, definition)) Bind(*record, record->owner, items, count);
}

void DetachList(NIMBObject list, const NIMBClassDefinition& definition) {
    if (MeshListData* record = ListRecord(list, definition)) Bind(*record, nullptr, nullptr, 0);
}

void RaiseIndexOutOfBounds() { RaiseException("OutOfBoundsException"); }

void RaiseNilList() { RaiseException("NilObjectException"); }

}  // namespace orvex
