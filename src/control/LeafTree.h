// The leaves a view's pick walk reached with a box, kept with a box tree
// over them. While nothing may have changed since (the host's change count
// has moved only by the call into the pick, the engine reports no edit, the
// scene's roots are the same) a walk would reach exactly these leaves, with
// the same placements, in the same order: a pick then takes the ones its
// reach meets from the tree and skips the walk.
//
// A pick's walk only notes the state it ran under; the next pick, finding
// nothing changed since, walks once more and keeps its leaves. So a view
// whose scene changes between every pick never holds them, and a first pick
// adds no memory for them.
#pragma once

#include <cstdint>
#include <vector>

#include "nimb_plugin.h"
#include "scene/LeafBounds.h"
#include "values/WorldBox.h"

namespace orvex {

// A leaf as a walk reached it: the element (its placement and handler are
// read again when it is submitted: nothing changed them), its world box and
// its place in scene order.
struct KeptLeaf {
    NIMBObject element;
    uint32_t order;
    WorldBox box;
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
    // Whether the state noted last still holds, asked at the start of a pick
    // with the state then: the call into the pick is the only change allowed.
    bool Holds(const SceneState& now) const;
    // Whether leaves are kept (they stand for a walk while Holds).
    bool HasLeaves() const { return kept_; }
    // Notes the state a walk that kept no leaves ran under (taken when its
    // pick is over), for the next pick to find unchanged.
    void Watch(const SceneState& state);
    // Keeps the leaves of a whole walk, read under the state, which is taken
    // when the pick that walked is over.
    void Keep(std::vector<KeptLeaf> leaves, const SceneState& state);
    // A pick that used the leaves is over: they hold under this state too.
    void Restamp(const SceneState& state) { state_ = state; }
    void Drop();

    // Every kept leaf whose box is not outside the planes, in no particular order.
    void Meeting(const VolumePlane* planes, int count, std::vector<const KeptLeaf*>& out);
    // The memory the kept leaves and their tree hold, in bytes.
    size_t Bytes() const { return leaves_.capacity() * sizeof(KeptLeaf) + nodes_.capacity() * sizeof(Node); }

private:
    // Node boxes are in single precision, rounded outward: they only let a
    // walk pass over what lies outside, and each leaf is then tested by its own box.
    struct Node {
        float min[3], max[3];  // holds every box below; infinite where one is not a number
        uint32_t first;        // an inner node: its first child (the second follows); else its first leaf
        uint32_t count;        // leaves of an outer node; 0 for an inner node
    };
    void Build();
    void BuildNode(uint32_t index, uint32_t count);

    bool watching_ = false;  // state_ holds what a walk ran under
    bool kept_ = false;      // and leaves_ what it reached
    SceneState state_{};
    std::vector<KeptLeaf> leaves_;
    std::vector<Node> nodes_;
    std::vector<uint32_t> stack_;
};

}  // namespace orvex
