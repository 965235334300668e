#include "group/Group.h"

#include <unordered_set>
#include <utility>
#include <vector>

#include "core/Engine.h"
#include "pick/GroupPickPlan.h"
#include "view/View.h"

namespace q3 {

TQ3GroupPosition Group::NewPosition() {
    // Never 0 and never a position in use, even after the counter wraps.
    do {
        ++lastPosition_;
    } while (lastPosition_ == 0 || index_.count(lastPosition_));
    return lastPosition_;
}

bool Group::Reaches(const Group* group, int depth) const {
    // Each group is looked into once, so shared subgroups (a group held
    // twice at every level) cost no more than the groups there are.
    std::vector<std::pair<const Group*, int>> pending{{this, depth}};
    std::unordered_set<const Group*> seen;
    while (!pending.empty()) {
        auto [at, level] = pending.back();
        pending.pop_back();
        if (at == group) return true;
        if (level > kMaxSubmitDepth) return true;  // too deep to be sure: treat as a cycle
        if (!seen.insert(at).second) continue;
        for (const Entry& entry : at->entries_) {
            Object* member = Peek(entry.object);
            if (member && member->IsType(kQ3ShapeTypeGroup))
                pending.push_back({static_cast<const Group*>(member), level + 1});
        }
    }
    return false;
}

bool Group::Accepts(TQ3Object handle) {
    Object* object = Find(handle);
    if (!object) return false;
    // Every group holds only what can be submitted (a view, a file or a
    // storage in a group could hold the group back and outlive every caller).
    bool typeOk = IsType(kQ3GroupTypeLight) ? object->IsType(kQ3ShapeTypeLight)
                                            : object->IsType(kQ3SharedTypeShape) || object->IsType(kQ3SetTypeAttribute);
    if (!typeOk) {
        PostError(kQ3ErrorInvalidObjectType);
        return false;
    }
    // A group inside itself would never be freed and never finish submitting.
    if (object->IsType(kQ3ShapeTypeGroup) && static_cast<Group*>(object)->Reaches(this)) {
        PostError(kQ3ErrorInvalidParameter);
        return false;
    }
    return true;
}

TQ3GroupPosition Group::Add(TQ3Object object) {
    if (!Accepts(object)) return 0;
    TQ3GroupPosition position = NewPosition();
    entries_.push_back({position, AddReference(object)});
    index_[position] = std::prev(entries_.end());
    MarkEdited(*this);
    return position;
}

void Group::KeepVisited(Walk& walk, TQ3Object member) {
    walk.visiting = false;
    if (!walk.kept) walk.kept = AddReference(member);
}

void Group::Empty() {
    // Detach first: releasing a member may re-enter the table.
    std::list<Entry> old;
    old.swap(entries_);
    index_.clear();
    for (Walk* walk = walks_; walk; walk = walk->outer) {
        if (walk->visiting) KeepVisited(*walk, walk->current->object);
        walk->next = entries_.end();
    }
    MarkEdited(*this);
    for (Entry& entry : old) Release(entry.object);
}

Group::Entry* Group::At(TQ3GroupPosition position) {
    auto it = index_.find(position);
    if (it == index_.end()) {
        PostError(kQ3ErrorInvalidParameter);
        return nullptr;
    }
    return &*it->second;
}

TQ3Status Group::Replace(TQ3GroupPosition position, TQ3Object object) {
    Entry* entry = At(position);
    if (!entry || !Accepts(object)) return kQ3Failure;
    TQ3Object old = entry->object;
    entry->object = AddReference(object);
    for (Walk* walk = walks_; walk; walk = walk->outer)
        if (walk->visiting && &*walk->current == entry) KeepVisited(*walk, old);
    Release(old);
    MarkEdited(*this);
    return kQ3Success;
}

TQ3Object Group::Remove(TQ3GroupPosition position) {
    auto it = index_.find(position);
    if (it == index_.end()) {
        PostError(kQ3ErrorInvalidParameter);
        return 0;
    }
    TQ3Object object = it->second->object;
    for (Walk* walk = walks_; walk; walk = walk->outer) {
        if (walk->next == it->second) ++walk->next;
        if (walk->visiting && walk->current == it->second) KeepVisited(*walk, object);
    }
    entries_.erase(it->second);
    index_.erase(it);
    MarkEdited(*this);
    return object;
}

TQ3GroupPosition Group::Next(TQ3GroupPosition position) {
    auto it = index_.find(position);
    if (it == index_.end()) {
        PostError(kQ3ErrorInvalidParameter);
        return 0;
    }
    auto next = std::next(it->second);
    return next == entries_.end() ? 0 : next->position;
}

TQ3GroupPosition Group::Previous(TQ3GroupPosition position) {
    auto it = index_.find(position);
    if (it == index_.end()) {
        PostError(kQ3ErrorInvalidParameter);
        return 0;
    }
    return it->second == entries_.begin() ? 0 : std::prev(it->second)->position;
}

TQ3Status Group::Submit(TQ3ViewObject view) {
    View* v = ViewInPass(view);
    if (!v) return kQ3Failure;
    if (!IsType(kQ3GroupTypeDisplay)) {
        PostError(kQ3ErrorInvalidObjectType);
        return kQ3Failure;
    }
    if ((v->pass == PassKind::Rendering && !(state & kQ3DisplayGroupStateMaskIsDrawn)) ||
        (v->pass == PassKind::Picking && !(state & kQ3DisplayGroupStateMaskIsPicked)))
        return kQ3Success;
    if (v->depth >= kMaxSubmitDepth) {
        PostError(kQ3ErrorInvalidData);
        return kQ3Failure;
    }
    TQ3Status planned;
    if (v->pass == PassKind::Picking && GroupPickPlan::Submit(*this, *v, view, &planned)) return planned;
    const bool inlined = state & kQ3DisplayGroupStateMaskIsInline;
    // Hold ourselves and walk the entries in place: a member's submission may
    // change the group (Remove and the others step the walk on). No more
    // entries are visited than the group had at the start, so a member that
    // keeps adding members cannot make the walk endless.
    TQ3Object self = AddReference(handle);
    Walk walk;
    walk.next = entries_.begin();
    walk.outer = walks_;
    walks_ = &walk;
    if (!inlined) v->Push();
    ++v->depth;
    TQ3Status status = kQ3Success;
    for (size_t left = entries_.size(); left > 0 && walk.next != entries_.end(); --left) {
        walk.current = walk.next++;
        walk.visiting = true;
        Object* object = Peek(walk.current->object);
        // Lights, cameras and unknown objects may sit in a group read from a
        // file; they draw nothing.
        if (object && !object->IsType(kQ3ShapeTypeLight) && !object->IsType(kQ3ShapeTypeCamera) &&
            !object->IsType(kQ3ShapeTypeUnknown) && object->Submit(view) != kQ3Success)
            status = kQ3Failure;
        walk.visiting = false;
        if (walk.kept) Release(std::exchange(walk.kept, 0));
    }
    walks_ = walk.outer;
    --v->depth;
    // The view may have been stopped by a member; only pop what we pushed.
    if (!inlined && v->InPass()) v->Pop();
    Release(self);
    return status;
}

}  // namespace q3

using namespace q3;

namespace {

Group* GroupOf(TQ3GroupObject group) { return Get<Group>(group, kQ3ShapeTypeGroup); }

Group* DisplayGroupOf(TQ3GroupObject group) { return Get<Group>(group, kQ3GroupTypeDisplay); }

TQ3GroupObject NewGroup(std::initializer_list<TQ3ObjectType> types) {
    return Register(std::make_unique<Group>(types));
}

}  // namespace

extern "C" {

Q3_EXTERN TQ3GroupObject Q3Group_New(void) {
    return NewGroup({kQ3ObjectTypeShared, kQ3SharedTypeShape, kQ3ShapeTypeGroup});
}

Q3_EXTERN TQ3GroupObject Q3DisplayGroup_New(void) {
    return NewGroup({kQ3ObjectTypeShared, kQ3SharedTypeShape, kQ3ShapeTypeGroup, kQ3GroupTypeDisplay});
}

Q3_EXTERN TQ3GroupObject Q3OrderedDisplayGroup_New(void) {
    return NewGroup({kQ3ObjectTypeShared, kQ3SharedTypeShape, kQ3ShapeTypeGroup, kQ3GroupTypeDisplay,
                     kQ3DisplayGroupTypeOrdered});
}

Q3_EXTERN TQ3GroupObject Q3LightGroup_New(void) {
    return NewGroup({kQ3ObjectTypeShared, kQ3SharedTypeShape, kQ3ShapeTypeGroup, kQ3GroupTypeLight});
}

Q3_EXTERN TQ3ObjectType Q3Group_GetType(TQ3GroupObject group) {
    Group* g = GroupOf(group);
    if (!g) return kQ3ObjectTypeInvalid;
    // The kind below kQ3ShapeTypeGroup; a plain group answers kQ3ShapeTypeGroup.
    return g->Types().size() > 3 ? g->Types()[3] : kQ3ShapeTypeGroup;
}

Q3_EXTERN TQ3GroupPosition Q3Group_AddObject(TQ3GroupObject group, TQ3Object object) {
    Group* g = GroupOf(group);
    return g ? g->Add(object) : 0;
}

Q3_EXTERN TQ3Status Q3Group_CountObjects(TQ3GroupObject group, TQ3Uns32* count) {
    Group* g = GroupOf(group);
    if (!g || !NotNull(count)) return kQ3Failure;
    *count = g->Count();
    return kQ3Success;
}

Q3_EXTERN TQ3Status Q3Group_EmptyObjects(TQ3GroupObject group) {
    Group* g = GroupOf(group);
    if (!g) return kQ3Failure;
    g->Empty();
    return kQ3Success;
}

Q3_EXTERN TQ3Status Q3Group_GetFirstPosition(TQ3GroupObject group, TQ3GroupPosition* position) {
    Group* g = GroupOf(group);
    if (!g || !NotNull(position)) return kQ3Failure;
    *position = g->First();
    return kQ3Success;
}

Q3_EXTERN TQ3Status Q3Group_GetLastPosition(TQ3GroupObject group, TQ3GroupPosition* position) {
    Group* g = GroupOf(group);
    if (!g || !NotNull(position)) return kQ3Failure;
    *position = g->Last();
    return kQ3Success;
}

// Stepping from 0 (past the end) or a stale position fails, so a loop that
// only checks the status still ends.
Q3_EXTERN TQ3Status Q3Group_GetNextPosition(TQ3GroupObject group, TQ3GroupPosition* position) {
    Group* g = GroupOf(group);
    if (!g || !NotNull(position) || !g->At(*position)) return kQ3Failure;
    *position = g->Next(*position);
    return kQ3Success;
}

Q3_EXTERN TQ3Status Q3Group_GetPreviousPosition(TQ3GroupObject group, TQ3GroupPosition* position) {
    Group* g = GroupOf(group);
    if (!g || !NotNull(position) || !g->At(*position)) return kQ3Failure;
    *position = g->Previous(*position);
    return kQ3Success;
}

Q3_EXTERN TQ3Status Q3Group_GetPositionObject(TQ3GroupObject group, TQ3GroupPosition position, TQ3Object* object) {
    Group* g = GroupOf(group);
    if (!g || !NotNull(object)) return kQ3Failure;
    Group::Entry* entry = g->At(position);
    if (!entry) return kQ3Failure;
    TQ3Object reference = AddReference(entry->object);
    if (!reference) return kQ3Failure;
    *object = reference;
    return kQ3Success;
}

Q3_EXTERN TQ3Status Q3Group_SetPositionObject(TQ3GroupObject group, TQ3GroupPosition position, TQ3Object object) {
    Group* g = GroupOf(group);
    return g ? g->Replace(position, object) : kQ3Failure;
}

Q3_EXTERN TQ3Object Q3Group_RemovePosition(TQ3GroupObject group, TQ3GroupPosition position) {
    Group* g = GroupOf(group);
    return g ? g->Remove(position) : 0;
}

Q3_EXTERN TQ3Status Q3DisplayGroup_Submit(TQ3GroupObject group, TQ3ViewObject view) {
    Group* g = DisplayGroupOf(group);
    return g ? g->Submit(view) : kQ3Failure;
}

Q3_EXTERN TQ3Status Q3DisplayGroup_GetState(TQ3GroupObject group, TQ3DisplayGroupState* state) {
    Group* g = DisplayGroupOf(group);
    if (!g || !NotNull(state)) return kQ3Failure;
    *state = g->state;
    return kQ3Success;
}

Q3_EXTERN TQ3Status Q3DisplayGroup_SetState(TQ3GroupObject group, TQ3DisplayGroupState state) {
    Group* g = DisplayGroupOf(group);
    if (!g) return kQ3Failure;
    g->state = state;
    MarkEdited(*g);
    return kQ3Success;
}

}  // extern "C"
