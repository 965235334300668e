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
    // The group's current plan. One that what it holds has changed since is
    // built again; with wait, only once a pick comes with nothing edited
    // since the last, so that a pick right after an edit costs no more than
    // the plain walk. Until then it is null (the group is walked plainly),
    // or, when only subgroups changed, the old plan with those in stale_.
    static std::shared_ptr<GroupPickPlan> For(Group& group, int depth, bool wait);
    // Whether nothing the plan was built from has changed: the group, its
    // members, and the plans of its subgroups.
    bool Holds(const Group& group, int depth);
    // Whether what changed lies only inside subgroups (the group, its own
    // members and its other subgroups' plans stand): stale_ then lists those
    // subgroups, which a pick submits themselves while the rest of the plan
    // keeps skipping what the ray misses.
    bool OnlySubgroupsChanged(const Group& group, int depth);
    // The group's own stamp and its members' (not what is inside subgroups).
    bool OwnPartsHold(const Group& group, int depth) const;
    void Build(Group& group, int depth);
    // Takes a subgroup's walk into this plan when it holds nothing but
    // transforms, styles, shaders, sets and geometry: a pick then submits
    // those straight from here, with the push and pop the subgroup would do.
    void Inline(uint32_t member, const GroupPickPlan& inner);
    // itself: the member's own submission, not the steps taken in from it.
    void SubmitMember(View& v, TQ3ViewObject view, uint32_t member, bool itself, TQ3Status* status) const;

    // One member of a taken-in subgroup: a transform's matrix, or an object to submit.
    struct Step {
        TQ3Object object;    // 0 for a transform
        uint32_t matrix;     // into matrices_, for a transform
    };
    struct StepRun {
        uint32_t first = 0, count = 0;   // into steps_; none: the member is submitted itself
    };

    uint64_t built_ = 0;              // LatestEdit() when built
    uint64_t checked_ = 0;            // LatestEdit() when Holds last looked
    bool holds_ = true;               // what it found then
    uint64_t staleChecked_ = UINT64_MAX;  // LatestEdit() when OnlySubgroupsChanged last looked
    bool onlySubgroups_ = false;      // what it found then
    std::vector<uint32_t> stale_;     // then: the subgroups whose plans no longer hold, ascending
    uint64_t changeSeen_ = 0;         // LatestEdit() at the last pick that found it changed
    bool changed_ = false;
    // How much the transforms between the group's space and its members'
    // can magnify a rounding (see BoxRay): the slack of the walk grows with it.
    float condition_ = 1.0f;
    bool usable_ = false;
    bool boxed_ = true;               // every member that can be hit is inside bounds_
    Box3 bounds_;                     // in the group's space
    std::vector<TQ3Object> members_;  // the group's members in order (the group holds them)
    struct Subplan {
        uint32_t member;              // a subgroup among members_
        GroupPickPlan* plan;          // its plan when this one was built (compared, and read only while it is still the group's)
    };
    std::vector<Subplan> subplans_;
    // Whether a subgroup's plan is still the one this plan was built over and still holds.
    bool SubplanHolds(const Subplan& subplan, int depth) const;
    std::vector<uint32_t> submitted_; // members any walk submits (not lights, cameras, unknown objects), ascending
    std::vector<uint32_t> always_;    // members submitted on every pick, ascending
    std::vector<uint32_t> treeMembers_;  // tree item -> member
    std::unique_ptr<BoxTree> tree_;
    std::vector<Box3> leafBoxes_;     // the tree's items' own boxes (padded), in its leaf order
    bool leaves_ = true;              // holds no group and nothing unknown: it can be taken in
    std::vector<StepRun> runs_;       // per member
    std::vector<Step> steps_;
    std::vector<TQ3Matrix4x4> matrices_;
    std::vector<uint32_t> transformAt_;  // per member: its matrix in matrices_ when it is a transform
};

}  // namespace q3
