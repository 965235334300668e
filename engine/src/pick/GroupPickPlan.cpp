#include "pick/GroupPickPlan.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <new>

#include "geometry/Geometry.h"
#include "group/Group.h"
#include "math/MathUtil.h"
#include "pick/PickSpace.h"
#include "pick/TriangleBvh.h"
#include "transform/Transform.h"
#include "view/View.h"

namespace q3 {
namespace {

// The box around a box's corners carried by an affine matrix.
Box3 Carried(const Box3& box, const TQ3Matrix4x4& m) {
    Box3 out;
    if (box.Empty()) return out;
    for (int corner = 0; corner < 8; ++corner) {
        const TQ3Point3D p{(corner & 1) ? box.max[0] : box.min[0], (corner & 2) ? box.max[1] : box.min[1],
                           (corner & 4) ? box.max[2] : box.min[2]};
        out.Add(TransformPoint(p, m));
    }
    return out;
}

// Groups this small are submitted whole: the group holding them has tested
// their box already, and a walk of their own would cost more than it saves.
constexpr size_t kWalkedWhole = 8;

// Whether the tree can hold the box: one that is not finite (a transform
// gone to infinity or NaN) is left to the member's own tests.
bool Holdable(const Box3& box) { return !box.Empty() && box.Padded().Finite(); }

// Transforms whose conditioning is worse than this are not boxed: a box
// that covered their rounding would cover most of the scene.
constexpr float kMaxCondition = 1e3f;

// How much an affine matrix's linear part can magnify a relative rounding
// (the product of the norms of it and of its inverse); infinite without an
// inverse.
float Condition(const TQ3Matrix4x4& m) {
    TQ3Matrix4x4 inverse;
    float determinant;
    if (!InvertAffine(m, &inverse, &determinant)) return INFINITY;
    auto norm = [](const TQ3Matrix4x4& a) {
        double largest = 0.0;
        for (int r = 0; r < 3; ++r)
            largest = std::max(largest, std::fabs(double(a.value[r][0])) + std::fabs(double(a.value[r][1])) +
                                            std::fabs(double(a.value[r][2])));
        return largest;
    };
    const double c = norm(m) * norm(inverse);
    return std::isfinite(c) ? float(c) : INFINITY;
}

// The largest magnitude of a box's corners.
float Extent(const Box3& box) {
    float extent = 0.0f;
    if (box.Empty()) return extent;
    for (int a = 0; a < 3; ++a) extent = std::max({extent, std::fabs(box.min[a]), std::fabs(box.max[a])});
    return extent;
}

// What a member is to a pick: nothing (skipped by every walk), a change of
// state, something that can be hit inside a box, or something that can be
// hit and that no box stands for.
enum class Role { Skipped, State, Boxed, Unboxed };

}  // namespace

std::shared_ptr<GroupPickPlan> GroupPickPlan::For(Group& group, int depth, bool wait) {
    std::shared_ptr<GroupPickPlan> plan = group.pickPlan;
    if (plan && plan->Holds(group, depth)) return plan;
    if (plan && wait && (!plan->changed_ || plan->changeSeen_ != LatestEdit())) {
        plan->changed_ = true;
        plan->changeSeen_ = LatestEdit();
        // A large group whose change lies in a few subgroups keeps its plan
        // for the rest (a mesh dragged inside one of many groups).
        if (plan->usable_ && plan->members_.size() > kWalkedWhole && plan->OnlySubgroupsChanged(group, depth))
            return plan;
        return nullptr;
    }
    plan = std::make_shared<GroupPickPlan>();
    plan->Build(group, depth);
    group.pickPlan = plan;
    return plan;
}

bool GroupPickPlan::OwnPartsHold(const Group& group, int depth) const {
    // The group's own stamp covers its members coming and going; then each member's.
    if (!(group.editStamp <= built_ && depth < kMaxSubmitDepth)) return false;
    for (TQ3Object member : members_) {
        const Object* object = Peek(member);
        if (object && object->editStamp > built_) return false;
    }
    return true;
}

bool GroupPickPlan::SubplanHolds(const Subplan& subplan, int depth) const {
    const Object* object = Peek(members_[subplan.member]);
    if (!object) return true;
    const Group& member = *static_cast<const Group*>(object);
    GroupPickPlan* inner = member.pickPlan.get();
    return inner == subplan.plan && inner->built_ <= built_ && inner->Holds(member, depth + 1);
}

bool GroupPickPlan::Holds(const Group& group, int depth) {
    const uint64_t now = LatestEdit();
    if (checked_ == now) return holds_;
    bool holds = OwnPartsHold(group, depth);
    for (size_t i = 0; holds && i < subplans_.size(); ++i) holds = SubplanHolds(subplans_[i], depth);
    checked_ = now;
    holds_ = holds;
    return holds;
}

bool GroupPickPlan::OnlySubgroupsChanged(const Group& group, int depth) {
    const uint64_t now = LatestEdit();
    if (staleChecked_ == now) return onlySubgroups_;
    staleChecked_ = now;
    onlySubgroups_ = false;
    stale_.clear();
    if (!OwnPartsHold(group, depth)) return false;
    for (const Subplan& subplan : subplans_)
        if (!SubplanHolds(subplan, depth)) stale_.push_back(subplan.member);
    onlySubgroups_ = !stale_.empty();
    return onlySubgroups_;
}

void GroupPickPlan::Build(Group& group, int depth) {
    built_ = checked_ = LatestEdit();
    if (depth >= kMaxSubmitDepth) return;
    TQ3Matrix4x4 local = Identity();   // member space to group space, as the transforms so far make it
    std::vector<Box3> boxes;
    runs_.resize(group.Count());
    transformAt_.assign(group.Count(), UINT32_MAX);
    for (const Group::Entry& entry : group.Entries()) {
        const uint32_t index = static_cast<uint32_t>(members_.size());
        members_.push_back(entry.object);
        Object* object = Peek(entry.object);
        Role role = Role::Unboxed;
        Box3 box;
        if (!object || object->IsType(kQ3ShapeTypeLight) || object->IsType(kQ3ShapeTypeCamera) ||
            object->IsType(kQ3ShapeTypeUnknown)) {
            role = Role::Skipped;
            object = nullptr;
        } else if (object->IsType(kQ3ShapeTypeTransform)) {
            const Transform& t = *static_cast<Transform*>(object);
            if (t.LeafType() == kQ3TransformTypeReset || !Affine(t.matrix)) return;
            local = Multiply(t.matrix, local);
            transformAt_[index] = static_cast<uint32_t>(matrices_.size());
            matrices_.push_back(t.matrix);
            role = Role::State;
        } else if (object->IsType(kQ3ShapeTypeStyle) || object->IsType(kQ3ShapeTypeShader) ||
                   object->IsType(kQ3SetTypeAttribute)) {
            role = Role::State;
        } else if (object->IsType(kQ3ShapeTypeGeometry)) {
            Geometry& geometry = *static_cast<Geometry*>(object);
            const MeshView& mesh = geometry.Mesh();
            // The triangles' box, not their tree: a tree is built only for a mesh a ray reaches.
            const TriangleBounds& bounds = geometry.PickBounds();
            // Lines and markers are hit by their pixels, within a tolerance no box holds.
            const bool pixels = (mesh.numLines > 0 && mesh.lines) || (mesh.numMarkers > 0 && mesh.markers);
            const float condition = Condition(local);
            if (!pixels && !bounds.loose && condition <= kMaxCondition) {
                // Nothing to hit at all, or a box the tree can hold.
                if (bounds.box.Empty()) {
                    role = Role::Skipped;
                } else if (Holdable(box = Carried(bounds.box, local))) {
                    role = Role::Boxed;
                    condition_ = std::max(condition_, condition);
                }
            }
        } else if (object->IsType(kQ3GroupTypeDisplay)) {
            Group& member = *static_cast<Group*>(object);
            // An inline group's state stays after it: it is not one member but part of this walk.
            if (member.state & kQ3DisplayGroupStateMaskIsInline) return;
            leaves_ = false;
            const std::shared_ptr<GroupPickPlan> inner = For(member, depth + 1, false);
            subplans_.push_back({index, inner.get()});
            const float condition = Condition(local) * inner->condition_;
            if (!(member.state & kQ3DisplayGroupStateMaskIsPicked)) {
                role = Role::Skipped;   // its submission does nothing in a pick pass
            } else if (inner->usable_ && inner->boxed_ && condition <= kMaxCondition) {
                if (inner->bounds_.Empty()) {
                    role = Role::Skipped;
                } else if (Holdable(box = Carried(inner->bounds_, local))) {
                    role = Role::Boxed;
                    condition_ = std::max(condition_, condition);
                    if (inner->leaves_) Inline(index, *inner);
                }
            }
        } else {
            leaves_ = false;
        }
        if (object && role != Role::Skipped) submitted_.push_back(index);
        switch (role) {
        case Role::Skipped: break;
        case Role::State: always_.push_back(index); break;
        case Role::Boxed:
            bounds_.Add(box);
            boxes.push_back(box);
            treeMembers_.push_back(index);
            break;
        case Role::Unboxed:
            always_.push_back(index);
            boxed_ = false;
            break;
        }
    }
    tree_ = std::make_unique<BoxTree>(boxes);
    leafBoxes_.reserve(tree_->Order().size());
    for (uint32_t item : tree_->Order()) leafBoxes_.push_back(boxes[item].Padded());
    usable_ = true;
}

void GroupPickPlan::Inline(uint32_t member, const GroupPickPlan& inner) {
    runs_[member] = {static_cast<uint32_t>(steps_.size()), static_cast<uint32_t>(inner.submitted_.size())};
    for (uint32_t index : inner.submitted_) {
        if (inner.transformAt_[index] != UINT32_MAX) {
            steps_.push_back({0, static_cast<uint32_t>(matrices_.size())});
            matrices_.push_back(inner.matrices_[inner.transformAt_[index]]);
        } else {
            steps_.push_back({inner.members_[index], 0});
        }
    }
}

void GroupPickPlan::SubmitMember(View& v, TQ3ViewObject view, uint32_t member, bool itself,
                                 TQ3Status* status) const {
    const StepRun run = runs_[member];
    if (itself || run.count == 0 || v.depth + 1 >= kMaxSubmitDepth) {
        Object* object = Peek(members_[member]);
        if (object && object->Submit(view) != kQ3Success) *status = kQ3Failure;
        return;
    }
    // As the subgroup's own submission would: push, its members, pop.
    v.Push();
    ++v.depth;
    for (uint32_t i = run.first; i < run.first + run.count; ++i) {
        const Step& step = steps_[i];
        if (step.object == 0) {
            v.ApplyTransform(matrices_[step.matrix]);
        } else if (Object* object = Peek(step.object)) {
            if (object->Submit(view) != kQ3Success) *status = kQ3Failure;
        }
    }
    --v.depth;
    if (v.InPass()) v.Pop();
}

bool GroupPickPlan::Submit(Group& group, View& v, TQ3ViewObject view, TQ3Status* status) {
    if (!PickAcceleration()) return false;
    std::shared_ptr<GroupPickPlan> plan;
    std::vector<uint32_t> order;
    bool whole = true;
    const std::vector<uint32_t>* stale = nullptr;   // subgroups submitted themselves, every pick
    try {
        plan = For(group, v.depth, true);
        if (!plan || !plan->usable_) return false;
        whole = plan->members_.size() <= kWalkedWhole;
        stale = plan->holds_ ? nullptr : &plan->stale_;
        if (stale && whole) return false;
        if (!whole) {
            TQ3Matrix4x4 toGroup;
            float determinant;
            if (!InvertAffine(v.State().localToWorld, &toGroup, &determinant)) return false;
            // The ray in the group's space rounds as the group's placement
            // magnifies; where that is too much for any box, walk plainly.
            const float condition = Condition(v.State().localToWorld) * plan->condition_;
            if (!(condition <= kMaxCondition)) return false;
            // The members the ray may hit, then every member that is always submitted, in group order.
            const TQ3Point3D origin = TransformPoint(v.ray.origin, toGroup);
            const TQ3Vector3D direction = TransformVector(v.ray.direction, toGroup);
            const BoxRay ray(origin, direction,
                             RaySlack(origin, direction, Extent(plan->tree_->Bounds()), condition));
            float far = INFINITY;
            const std::vector<uint32_t>& items = plan->tree_->Order();
            plan->tree_->Walk(ray, &far, [&](uint32_t first, uint32_t count) {
                // Each member of the leaf by its own box: every one let through costs a submission.
                for (uint32_t i = first; i < first + count; ++i) {
                    const Box3& box = plan->leafBoxes_[i];
                    float near;
                    if (EntersBox(ray, box.min, box.max, far, &near)) order.push_back(plan->treeMembers_[items[i]]);
                }
            });
            std::sort(order.begin(), order.end());
            const size_t crossed = order.size();
            order.insert(order.end(), plan->always_.begin(), plan->always_.end());
            std::inplace_merge(order.begin(), order.begin() + static_cast<std::ptrdiff_t>(crossed), order.end());
            if (stale) {
                // Changed subgroups go wherever they stand, once, however their old boxes lay.
                const size_t planned = order.size();
                order.insert(order.end(), stale->begin(), stale->end());
                std::inplace_merge(order.begin(), order.begin() + static_cast<std::ptrdiff_t>(planned), order.end());
                order.erase(std::unique(order.begin(), order.end()), order.end());
            }
        }
    } catch (const std::bad_alloc&) {
        return false;
    }
    const bool inlined = group.state & kQ3DisplayGroupStateMaskIsInline;
    TQ3Object self = AddReference(group.handle);
    if (!inlined) v.Push();
    ++v.depth;
    *status = kQ3Success;
    // Members are named by handle and looked up as they come: one that a
    // submission before it disposed of is passed over, never reached.
    if (whole) {
        for (uint32_t index : plan->submitted_) plan->SubmitMember(v, view, index, false, status);
    } else {
        for (uint32_t index : order) {
            const bool itself = stale && std::binary_search(stale->begin(), stale->end(), index);
            plan->SubmitMember(v, view, index, itself, status);
        }
    }
    --v.depth;
    if (!inlined && v.InPass()) v.Pop();
    Release(self);
    return true;
}

}  // namespace q3
