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
#include "scene/GroupHolders.h"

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

bool IsGroupElement(NIMBObject element) {
    const Element3DData* data = ElementRecord(element);
    return data != nullptr && data->IsGroup;
}

struct LinkSpan {
    const NIMBObject* items;
    size_t count;
};

// The members of a group (any other element leads nowhere further)...
LinkSpan MembersOf(NIMBObject element) {
    if (!IsGroupElement(element)) return {nullptr, 0};
    const SimpleVector<NIMBObject>& members = GroupRecord(element)->Members;
    return {members.items, members.count};
}

// ... and the groups that hold it.
LinkSpan HolderSpan(NIMBObject group) {
    const std::vector<NIMBObject>& holders = HoldersOf(group);
    return {holders.data(), holders.size()};
}

// A search for target from start along one kind of link, one link a step.
class Walk {
public:
    Walk(NIMBObject start, NIMBObject target, LinkSpan (*linksOf)(NIMBObject))
        : target_(target), linksOf_(linksOf), pending_{start}, seen_{start} {}

    // Follows one more link; false once nothing is left to follow.
    bool Step() {
        while (next_ == links_.count) {
            if (pending_.empty()) return false;
            links_ = linksOf_(pending_.back());
            pending_.pop_back();
            next_ = 0;
        }
        NIMBObject link = links_.items[next_++];
        if (link == target_) found_ = true;
        else if (seen_.insert(link).second) pending_.push_back(link);
        return true;
    }
    bool Found() const { return found_; }

private:
    NIMBObject target_;
    LinkSpan (*linksOf_)(NIMBObject);
    std::vector<NIMBObject> pending_;
    std::unordered_set<NIMBObject> seen_;
    LinkSpan links_{nullptr, 0};
    size_t next_ = 0;
    bool found_ = false;
};

// Whether element is group or holds it somewhere below. The search runs down
// from element and up from group in step, and whichever side runs out first
// settles it: building a chain from the bottom costs what the receiving
// group's ancestors cost, from the top what the appended group holds.
bool Encloses(NIMBObject element, NIMBObject group) {
    if (element == group) return true;
    if (!IsGroupElement(element)) return false;
    Walk up(group, element, &HolderSpan);
    Walk down(element, group, &MembersOf);
    for (;;) {
        if (!up.Step()) return false;
        if (up.Found()) return true;
        if (!down.Step()) return false;
        if (down.Found()) return true;
    }
}

bool Admissible(NIMBObject group, NIMBObject element) {
    return element != nullptr && !Encloses(element, group);
}

// Links a member that is a group to the group now holding it (once per entry).
void Link(NIMBObject group, NIMBObject member) {
    if (IsGroupElement(member)) AddHolder(member, group);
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
    ForgetGroup(self, members, count);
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
    Link(self, element);
    RemoveHolder(previous, self);
    nimb::NIMBUnlockObject(previous);
}

void Append(NIMBObject self, NIMBObject element) {
    Group3DData* group = GroupRecord(self);
    if (group == nullptr || !Admissible(self, element)) return;
    if (!group->Members.Append(element)) return;
    nimb::NIMBLockObject(element);
    Link(self, element);
}

void RemoveIndex(NIMBObject self, int32_t index) {
    Group3DData* group = GroupRecord(self);
    if (group == nullptr || !group->Members.HasIndex(index)) return;
    NIMBObject removed = group->Members.RemoveAt(static_cast<uint32_t>(index));
    RemoveHolder(removed, self);
    nimb::NIMBUnlockObject(removed);
}

void RemoveElement(NIMBObject self, NIMBObject element) {
    Group3DData* group = GroupRecord(self);
    if (group == nullptr || element == nullptr) return;
    if (!group->Members.RemoveValue(element)) return;
    RemoveHolder(element, self);
    nimb::NIMBUnlockObject(element);
}

void Update(NIMBObject self) { UpdateGroup(self); }

// Submission flattens a group into its members and never raises its event;
// this handler only occupies it.
void Render(NIMBObject, int32_t) {}

bool operator!=(const TQ3Point3D& a, const TQ3Point3D& b) { return a.x != b.x || a.y != b.y || a.z != b.z; }

bool operator==(const TQ3Quaternion& a, const TQ3Quaternion& b) {
    return a.w == b.w && a.x == b.x && a.y == b.y && a.z == b.z;
}

const MethodRow kMethods[] = {
    Method(&Count, "Count() as Integer"),
    Method(&Item, &SetItem, "Item(idx as Integer) as Element3D"),
    Method(&Append, "Append(elem as Element3D)"),
    Method(&RemoveIndex, "Remove(idx as Integer)"),
    Method(&RemoveElement, "Remove(elem as Element3D)"),
    Method(&Update, "Update"),
};

const MemberRows gRows(gGroup3DMembers, kMethods);

NIMBEventInstance gEventInstances[] = {
    Handles<RenderHandler>("Render", &Render),
};

}  // namespace

constinit ClassMembers gGroup3DMembers;

NIMBClassDefinition gGroup3DDefinition = {
    NIMB_PLUGIN_VERSION, "Group3D", "Element3D", sizeof(Group3DData), 0, &Construct, &Destruct,
    nullptr, 0, nullptr, 0, nullptr, 0, gEventInstances, RowCount(gEventInstances), {},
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

namespace {

// The placement objects of a group and of every group holding it. The script
// alone sets those: a member sharing one already stands (or faces) where the
// script put it, and carrying the change over to it as well would come back
// as a fresh change of that group's placement at the next update, for ever.
struct PinnedPlacements {
    std::unordered_set<NIMBObject> positions;
    std::unordered_set<NIMBObject> orientations;
};

PinnedPlacements PinnedAround(NIMBObject group) {
    PinnedPlacements pinned;
    for (NIMBObject g : GroupAndAncestors(group)) {
        const Element3DData* data = ElementRecord(g);
        if (data == nullptr) continue;
        if (data->Position != nullptr) pinned.positions.insert(data->Position);
        if (data->Orientation != nullptr) pinned.orientations.insert(data->Orientation);
    }
    return pinned;
}

}  // namespace

void UpdateGroup(NIMBObject self) {
    Group3DData* group = GroupRecord(self);
    Element3DData* element = ElementRecord(self);
    if (group == nullptr || element == nullptr) return;

    // A position that is not finite is not carried over: the members keep
    // theirs, and the next finite position moves them from the last one.
    const TQ3Point3D position = ToPoint3D(ElementPosition(*element));
    const bool finite = std::isfinite(position.x) && std::isfinite(position.y) && std::isfinite(position.z);
    const bool moved = finite && position != group->LastPosition;
    // A value that is no rotation turns the group as the identity does, and
    // never reaches the members' orientations, which it would wipe out.
    TQ3Quaternion orientation = ElementOrientation(*element);
    if (!IsRotation(orientation)) Q3Quaternion_SetIdentity(&orientation);
    const bool turned = !(orientation == group->LastOrientation);
    if (!moved && !turned) return;
    const PinnedPlacements pinned = PinnedAround(self);
    auto ownPosition = [&](const Element3DData& m) { return pinned.positions.count(m.Position) == 0; };
    auto ownOrientation = [&](const Element3DData& m) { return pinned.orientations.count(m.Orientation) == 0; };

    if (moved) {
        TQ3Vector3D delta;
        Q3Point3D_Subtract(&position, &group->LastPosition, &delta);
        for (NIMBObject member : group->Members) {
            Element3DData* m = ElementRecord(member);
            if (m != nullptr && ownPosition(*m)) TranslateBy(*m, delta);
        }
        group->LastPosition = position;
    }
    if (!turned) return;
    const TQ3Point3D pivot = group->LastPosition;

    // Undo the last orientation, then apply the current one.
    TQ3Quaternion change;
    Q3Quaternion_Invert(&group->LastOrientation, &change);
    Q3Quaternion_Multiply(&change, &orientation, &change);
    Q3Quaternion_Normalize(&change, &change);
    for (NIMBObject member : group->Members) {
        Element3DData* m = ElementRecord(member);
        if (m == nullptr) continue;
        if (ownOrientation(*m)) {
            QuaternionData& own = ElementOrientation(*m);
            if (!IsRotation(own)) Q3Quaternion_SetIdentity(&own);
            Q3Quaternion_Multiply(&own, &change, &own);
        }
        if (!ownPosition(*m)) continue;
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
