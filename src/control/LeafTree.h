// The leaves a view's last pick walk reached with a box, kept with a box
// tree over them. While nothing may have changed since (the host's change
// count has moved only by the call into the pick, the engine reports no
// edit, the scene's roots are the same) a walk would reach exactly these
// leaves, with the same placements, in the same order: a pick then takes the
// ones its reach meets from the tree and skips the walk.
#pragma once

#include <cstdint>
#include <vector>

#include "nimb_plugin.h"
#include "scene/LeafBounds.h"
#include "values/WorldBox.h"

namespace orvex {

// A leaf as a walk reached it, with its world box and its place in scene order.
struct BoxedLeaf {
    Leaf leaf;
    WorldBox box;
    uint32_t order;
};

// What the kept leaves were read under.
struct SceneState {
    uint64_t hostChanges;  // the host's change count; 0 when the host does not count
    uint32_t engineEdits;  // the engine's latest edit index
    NIMBObject background;
    NIMBObject objects;
};

// The scene state as it stands.
SceneState CurrentSceneState(NIMBObject background, NIMBObject objects);

class LeafTree {
public:
    // Whether the kept leaves still hold, asked at the start of a pick with
    // the state then: the call into the pick is the only change allowed.
    bool Holds(const SceneState& now) const;
    // Keeps the leaves of a whole walk, read under the state, which is taken
    // when the pick that walked is over.
    void Keep(std::vector<BoxedLeaf> leaves, const SceneState& state);
    // A pick that used the leaves is over: they hold under this state too.
    void Restamp(const SceneState& state) { state_ = state; }
    void Drop();

    // Every kept leaf whose box is not outside the planes, in no particular order.
    void Meeting(const VolumePlane* planes, int count, std::vector<const BoxedLeaf*>& out);

private:
    struct Node {
        WorldBox box;    // holds every box below; not a number where one is not
        uint32_t first;  // an inner node: its first child (the second follows); else its first leaf
        uint32_t count;  // leaves of an outer node; 0 for an inner node
    };
    void Build();
    uint32_t BuildNode(uint32_t index, uint32_t count);

    bool kept_ = false;
    bool built_ = false;
    SceneState state_{};
    std::vector<BoxedLeaf> leaves_;
    std::vector<Node> nodes_;
    std::vector<uint32_t> stack_;
};

}  // namespace orvex
