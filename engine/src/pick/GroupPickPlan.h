// How a pick pass walks a display group without submitting every member:
// the members that can be hit have boxes in the group's space, in a tree;
// the members that change state (styles, transforms, sets, shaders), and
// those no box can stand for, are submitted on every pick. Members go in
// their group order either way, so hits, their order and pick IDs are what
// a walk of every member would give.
#pragma once

#include <memory>
#include <vector>

#include "Q3Engine.h"
#include "pick/BoxTree.h"

namespace q3 {

class Group;
class View;

class GroupPickPlan {
public:
    // Submits the members of a display group into a running pick pass as the
    // plan allows (push, members, pop, as Group::Submit does). False when
    // the group cannot be planned (a reset or projective transform, an
    // inline subgroup, no memory) or picking is plain: the caller then
    // submits every member itself.
    static bool Submit(Group& group, View& v, TQ3ViewObject view, TQ3Status* status);

private:
    // The group's current plan, built when the scene was edited since.
    static std::shared_ptr<GroupPickPlan> For(Group& group, int depth);
    void Build(Group& group, int depth);

    uint64_t stamp_ = 0;              // LatestEdit() when built
    bool usable_ = false;
    bool boxed_ = true;               // every member that can be hit is inside bounds_
    Box3 bounds_;                     // in the group's space
    std::vector<TQ3Object> members_;  // the group's members in order (the group holds them)
    std::vector<uint32_t> submitted_; // members any walk submits (not lights, cameras, unknown objects), ascending
    std::vector<uint32_t> always_;    // members submitted on every pick, ascending
    std::vector<uint32_t> treeMembers_;  // tree item -> member
    std::unique_ptr<BoxTree> tree_;
};

}  // namespace q3
