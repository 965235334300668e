#include "control/LeafTree.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "plugin/HostServices.h"

namespace orvex {
namespace {

constexpr uint32_t kLeavesPerNode = 4;

// A node is skipped only when even twice the margin of the leaves' own test
// leaves it outside: a box holding a leaf's box then never rounds outside
// where the leaf's does not.
constexpr double kNodeSlack = 2;

double Centre(const WorldBox& box, int axis) {
    const double c = (box.min[axis] + box.max[axis]) * 0.5;
    return std::isnan(c) ? std::numeric_limits<double>::infinity() : c;  // sorts, whatever the box holds
}

void Grow(WorldBox& into, const WorldBox& box) {
    for (int k = 0; k < 3; ++k) {
        into.min[k] = std::min(into.min[k], box.min[k]);
        into.max[k] = std::max(into.max[k], box.max[k]);
        // A side that is not a number bounds nothing: the node holds everything.
        if (std::isnan(box.min[k]) || std::isnan(box.max[k])) {
            into.min[k] = -std::numeric_limits<double>::infinity();
            into.max[k] = std::numeric_limits<double>::infinity();
        }
    }
}

}  // namespace

SceneState CurrentSceneState(NIMBObject background, NIMBObject objects) {
    return SceneState{nimb::NIMBGetChangeCount(), Q3Shared_GetLatestEditIndex(), background, objects};
}

bool LeafTree::Holds(const SceneState& now) const {
    return kept_ && state_.hostChanges != 0 && now.hostChanges == state_.hostChanges + 1 &&
           now.engineEdits == state_.engineEdits && now.background == state_.background &&
           now.objects == state_.objects;
}

void LeafTree::Keep(std::vector<BoxedLeaf> leaves, const SceneState& state) {
    leaves_ = std::move(leaves);
    nodes_.clear();
    built_ = false;
    kept_ = true;
    state_ = state;
}

void LeafTree::Drop() {
    kept_ = false;
    built_ = false;
    leaves_ = {};
    nodes_ = {};
}

void LeafTree::Build() {
    nodes_.clear();
    nodes_.reserve(2 * (leaves_.size() / kLeavesPerNode + 1));
    nodes_.push_back(Node{});
    BuildNode(0, static_cast<uint32_t>(leaves_.size()));
    built_ = true;
}

// Builds the node at index over leaves [first, first + count), splitting at
// the median centre along the widest spread of centres.
uint32_t LeafTree::BuildNode(uint32_t index, uint32_t count) {
    const uint32_t first = nodes_[index].first;
    constexpr double kInf = std::numeric_limits<double>::infinity();
    WorldBox box{{kInf, kInf, kInf}, {-kInf, -kInf, -kInf}};
    double low[3] = {kInf, kInf, kInf}, high[3] = {-kInf, -kInf, -kInf};
    for (uint32_t i = first; i < first + count; ++i) {
        Grow(box, leaves_[i].box);
        for (int k = 0; k < 3; ++k) {
            low[k] = std::min(low[k], Centre(leaves_[i].box, k));
            high[k] = std::max(high[k], Centre(leaves_[i].box, k));
        }
    }
    if (count <= kLeavesPerNode) {
        nodes_[index] = Node{box, first, count};
        return index;
    }
    int axis = 0;
    for (int k = 1; k < 3; ++k)
        if (high[k] - low[k] > high[axis] - low[axis]) axis = k;
    const uint32_t half = count / 2;
    std::nth_element(leaves_.begin() + first, leaves_.begin() + first + half, leaves_.begin() + first + count,
                     [axis](const BoxedLeaf& a, const BoxedLeaf& b) { return Centre(a.box, axis) < Centre(b.box, axis); });
    const uint32_t child = static_cast<uint32_t>(nodes_.size());
    nodes_.push_back(Node{{}, first, 0});
    nodes_.push_back(Node{{}, first + half, 0});
    nodes_[index] = Node{box, child, 0};
    BuildNode(child, half);
    BuildNode(child + 1, count - half);
    return index;
}

void LeafTree::Meeting(const VolumePlane* planes, int count, std::vector<const BoxedLeaf*>& out) {
    if (!kept_ || leaves_.empty()) return;
    if (!built_) Build();
    stack_.clear();
    stack_.push_back(0);
    while (!stack_.empty()) {
        const Node& node = nodes_[stack_.back()];
        stack_.pop_back();
        if (BoxOutside(planes, count, node.box, kNodeSlack)) continue;
        if (node.count == 0) {
            stack_.push_back(node.first);
            stack_.push_back(node.first + 1);
            continue;
        }
        // Each leaf by the very test a walk makes.
        for (uint32_t i = node.first; i < node.first + node.count; ++i)
            if (!BoxOutside(planes, count, leaves_[i].box)) out.push_back(&leaves_[i]);
    }
}

}  // namespace orvex
