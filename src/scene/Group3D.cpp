// Group3D: the member list and the carrying over of placement changes.
//
// A group never holds nil, and never holds itself, directly or through
// nested groups: Append and the Item assignment ignore such elements, so the
// update, submission and bounds walks can read every member and always end.
#include "scene/Group3D.h"

#include <cmath>
#include <cstdlib>
#include <unordered_set>
#include <vector>

#include "plugin/DefinitionRows.h"
#include "plugin/HostServices.h"
#include "scene/Element3D.h"

namespace orvex {

bool Reaches(NIMBObject from, NIMBObject target) {
    std::vector<NIMBObject> pending{from};
    std::unordered_set<NIMBObject> seen;
    while (!pending.empty()) {
        NIMBObject element = pending.back();
        pending.pop_back();
        if (element == target) return true;
        if (!seen.insert(element).second) continue;
        const Element3DData* data = ElementRecord(element);
        if (data == nullptr || !data->IsGroup) continue;
        for (NIMBObject member : GroupRecord(element)->Members) pending.push_back(member);
    }
    return false;
}

namespace {

constexpr uint32_t kMembersGrowthStep = 16;

bool Admissible(NIMBObject group, NIMBObject element) {
    return element != nullptr && !Reaches(element, group);
}

void Construct(NIMBObject self) {
    Group3DData* group = GroupRecord(self);
    if (group == nullptr) return;
    group->Members.growthStep = kMembersGrowthStep;
    group->LastOrientation = TQ3Quaternion{1, 0, 0, 0};
    if (Element3DData* element = ElementRecord(self)) element->IsGroup = 1;
}

void Destruct(NIMBObject self) {
    Group3DData* group = GroupRecord(self);
    if (group == nullptr) return;
    // Detached first: a member that goes with its last lock never sees a half-emptied list.
    NIMBObject* members = group->Members.items;
    const uint32_t count = group->Members.count;
    group->Members.items = nullptr;
    group->Members.count = group->Members.capacity = 0;
    for (uint32_t i = 0; i < count; ++i) nimb::NIMBUnlockObject(members[i]);
    std::free(members);
}

int32_t Count(NIMBObject self) {
    const Group3DData* group = GroupRecord(self);
    return group != nullptr ? static_cast<int32_t>(group->Members.count) : 0;
}

NIMBObject Item(NIMBObject self, int32_t index) {
    const Group3DData* group = GroupRecord(self);
    if (group == nullptr || !group->Members.HasIndex(index)) return nullptr;
    NIMBObject member = group->Members.items[index];
    nimb::NIMBLockObject(member);
    return member;
}

void SetItem(NIMBObject self, int32_t index, NIMBObject element) {
    Group3DData* group = GroupRecord(self);
    if (group == nullptr || !group->Members.HasIndex(index)) return;
    if (!Admissible(self, element)) return;
    NIMBObject previous = group->Members.items[index];
    nimb::NIMBLockObject(element);  // before the unlock, in case both are the same object
    group->Members.items[index] = element;
    nimb::NIMBUnlockObject(previous);
}

void Append(NIMBObject self, NIMBObject element) {
    Group3DData* group = GroupRecord(self);
    if (group == nullptr || !Admissible(self, element)) return;
    if (group->Members.Append(element)) nimb::NIMBLockObject(element);
}

void RemoveIndex(NIMBObject self, int32_t index) {
    Group3DData* group = GroupRecord(self);
    if (group == nullptr || !group->Members.HasIndex(index)) return;
    nimb::NIMBUnlockObject(group->Members.RemoveAt(static_cast<uint32_t>(index)));
}

void RemoveElement(NIMBObject self, NIMBObject element) {
    Group3DData* group = GroupRecord(self);
    if (group == nullptr || element == nullptr) return;
    if (group->Members.RemoveValue(element)) nimb::NIMBUnlockObject(element);
}

void Update(NIMBObject self) { UpdateGroup(self); }

// Submission flattens a group into its members and never raises its event;
// this handler only occupies it.
void Render(NIMBObject, int32_t) {}

bool operator!=(const TQ3Point3D& a, const TQ3Point3D& b) { return a.x != b.x || a.y != b.y || a.z != b.z; }

bool operator==(const TQ3Quaternion& a, const TQ3Quaternion& b) {
    return a.w == b.w && a.x == b.x && a.y == b.y && a.z == b.z;
}

NIMBMethodDefinition gMethods[] = {
    {FunctionWord(&Count), nullptr, "Count() as Integer", 0},
    {FunctionWord(&Item), FunctionWord(&SetItem), "Item(idx as Integer) as Element3D", 0},
    {FunctionWord(&Append), nullptr, "Append(elem as Element3D)", 0},
    {FunctionWord(&RemoveIndex), nullptr, "Remove(idx as Integer)", 0},
    {FunctionWord(&RemoveElement), nullptr, "Remove(elem as Element3D)", 0},
    {FunctionWord(&Update), nullptr, "Update", 0},
};

NIMBEventInstance gEventInstances[] = {
    {"Render", FunctionWord(&Render)},
};

}  // namespace

NIMBClassDefinition gGroup3DDefinition = {
    NIMB_PLUGIN_VERSION, "Group3D", "Element3D", sizeof(Group3DData), 0, &Construct, &Destruct,
    nullptr, 0, gMethods, RowCount(gMethods), nullptr, 0, gEventInstances, RowCount(gEventInstances), {},
};

Group3DData* GroupRecord(NIMBObject group) { return InstanceData<Group3DData>(group, gGroup3DDefinition); }

uint32_t GroupMemberCount(NIMBObject group) {
    const Group3DData* data = GroupRecord(group);
    return data != nullptr ? data->Members.count : 0;
}

NIMBObject GroupMember(NIMBObject group, uint32_t index) {
    const Group3DData* data = GroupRecord(group);
    return data != nullptr ? data->Members.Get(index) : nullptr;
}

void UpdateGroup(NIMBObject self) {
    Group3DData* group = GroupRecord(self);
    Element3DData* element = ElementRecord(self);
    if (group == nullptr || element == nullptr) return;

    // A position that is not finite is not carried over: the members keep
    // theirs, and the next finite position moves them from the last one.
    const TQ3Point3D position = ToPoint3D(ElementPosition(*element));
    const bool finite = std::isfinite(position.x) && std::isfinite(position.y) && std::isfinite(position.z);
    if (finite && position != group->LastPosition) {
        TQ3Vector3D delta;
        Q3Point3D_Subtract(&position, &group->LastPosition, &delta);
        for (NIMBObject member : group->Members)
            if (Element3DData* m = ElementRecord(member)) TranslateBy(*m, delta);
        group->LastPosition = position;
    }
    const TQ3Point3D pivot = group->LastPosition;

    // A value that is no rotation turns the group as the identity does, and
    // never reaches the members' orientations, which it would wipe out.
    TQ3Quaternion orientation = ElementOrientation(*element);
    if (!IsRotation(orientation)) Q3Quaternion_SetIdentity(&orientation);
    if (orientation == group->LastOrientation) return;
    // Undo the last orientation, then apply the current one.
    TQ3Quaternion change;
    Q3Quaternion_Invert(&group->LastOrientation, &change);
    Q3Quaternion_Multiply(&change, &orientation, &change);
    Q3Quaternion_Normalize(&change, &change);
    for (NIMBObject member : group->Members) {
        Element3DData* m = ElementRecord(member);
        if (m == nullptr) continue;
        QuaternionData& own = ElementOrientation(*m);
        if (!IsRotation(own)) Q3Quaternion_SetIdentity(&own);
        Q3Quaternion_Multiply(&own, &change, &own);
        // The member swings about the group's (new) position.
        Vector3DData& memberPosition = ElementPosition(*m);
        const TQ3Point3D p = ToPoint3D(memberPosition);
        TQ3Vector3D offset;
        Q3Point3D_Subtract(&p, &pivot, &offset);
        TQ3Point3D swung{offset.x, offset.y, offset.z};
        Q3Point3D_TransformQuaternion(&swung, &change, &swung);
        const TQ3Vector3D swungOffset{swung.x, swung.y, swung.z};
        TQ3Point3D placed;
        Q3Point3D_Vector3D_Add(&pivot, &swungOffset, &placed);
        memberPosition = FromPoint3D(placed);
    }
    group->LastOrientation = orientation;
}

}  // namespace orvex
