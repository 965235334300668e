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

constexpr double kInf = std::numeric_limits<double>::infinity();

double Centre(const WorldBox& box, int axis) {
    const double c = (box.min[axis] + box.max[axis]) * 0.5;
    return std::isnan(c) ? kInf : c;  // sorts, whatever the box holds
}

void Grow(WorldBox& into, const WorldBox& box) {
    for (int k = 0; k < 3; ++k) {
        into.min[k] = std::min(into.min[k], box.min[k]);
        into.max[k] = std::max(into.max[k], box.max[k]);
        // A side that is not a number bounds nothing: the node holds everything.
        if (std::isnan(box.min[k]) || std::isnan(box.max[k])) {
            into.min[k] = -kInf;
            into.max[k] = kInf;
        }
    }
}

// The nearest float at or below (low) or at or above the value.
float Outward(double value, bool low) {
    const float f = static_cast<float>(value);  // beyond the float range: infinite, so still outward
    if (low) return double(f) > value ? std::nextafter(f, -std::numeric_limits<float>::infinity()) : f;
    return double(f) < value ? std::nextafter(f, std::numeric_limits<float>::infinity()) : f;
}

}  // namespace

SceneState CurrentSceneState(NIMBObject background, NIMBObject objects) {
    return SceneState{nimb::NIMBGetChangeCount(), Q3Shared_GetLatestEditIndex(), background, objects};
}

bool LeafTree::Holds(const SceneState& now) const {
    return watching_ && state_.hostChanges != 0 && now.hostChanges == state_.hostChanges + 1 &&
           now.engineEdits == state_.engineEdits && now.background == state_.background &&
           now.objects == state_.objects;
}

void LeafTree::Watch(const SceneState& state) {
    Drop();
    watching_ = true;
    state_ = state;
}

void LeafTree::Keep(std::vector<KeptLeaf> leaves, const SceneState& state) {
    leaves_ = std::move(leaves);
    leaves_.shrink_to_fit();
    kept_ = true;
    watching_ = true;
    state_ = state;
    Build();
}

void LeafTree::Drop() {
    watching_ = false;
    kept_ = false;
    leaves_ = {};
    nodes_ = {};
}

void LeafTree::Build() {
    nodes_.clear();
    if (leaves_.empty()) return;
    // A binary tree over leaves of at most kLeavesPerNode: fewer than half as many nodes as leaves.
    nodes_.reserve(2 * (leaves_.size() / kLeavesPerNode) + 1);
    nodes_.push_back(Node{{}, {}, 0, 0});
    BuildNode(0, static_cast<uint32_t>(leaves_.size()));
    nodes_.shrink_to_fit();
}

// Builds the node at index over leaves [first, first + count), splitting at
// the median centre along the widest spread of centres.
void LeafTree::BuildNode(uint32_t index, uint32_t count) {
    const uint32_t first = nodes_[index].first;
    WorldBox box{{kInf, kInf, kInf}, {-kInf, -kInf, -kInf}};
    double low[3] = {kInf, kInf, kInf}, high[3] = {-kInf, -kInf, -kInf};
    for (uint32_t i = first; i < first + count; ++i) {
        Grow(box, leaves_[i].box);
        for (int k = 0; k < 3; ++k) {
            low[k] = std::min(low[k], Centre(leaves_[i].box, k));
            high[k] = std::max(high[k], Centre(leaves_[i].box, k));
        }
    }
    Node node{{}, {}, first, 0};
    for (int k = 0; k < 3; ++k) {
        node.min[k] = Outward(box.min[k], true);
        node.max[k] = Outward(box.max[k], false);
    }
    if (count <= kLeavesPerNode) {
        node.count = count;
        nodes_[index] = node;
        return;
    }
    int axis = 0;
    for (int k = 1; k < 3; ++k)
        if (high[k] - low[k] > high[axis] - low[axis]) axis = k;
    const uint32_t half = count / 2;
    std::nth_element(leaves_.begin() + first, leaves_.begin() + first + half, leaves_.begin() + first + count,
                     [axis](const KeptLeaf& a, const KeptLeaf& b) { return Centre(a.box, axis) < Centre(b.box, axis); });
    const uint32_t child = static_cast<uint32_t>(nodes_.size());
    nodes_.push_back(Node{{}, {}, first, 0});
    nodes_.push_back(Node{{}, {}, first + half, 0});
    node.first = child;
    nodes_[index] = node;
    BuildNode(child, half);
    BuildNode(child + 1, count - half);
}

void LeafTree::Meeting(const VolumePlane* planes, int count, std::vector<const KeptLeaf*>& out) {
    if (!kept_ || nodes_.empty()) return;
    stack_.clear();
    stack_.push_back(0);
    while (!stack_.empty()) {
        const Node& node = nodes_[stack_.back()];
        stack_.pop_back();
        const WorldBox box{{node.min[0], node.min[1], node.min[2]}, {node.max[0], node.max[1], node.max[2]}};
        if (BoxOutside(planes, count, box, kNodeSlack)) continue;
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
