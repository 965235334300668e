#include "control/LeafTree.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <random>
#include <vector>

namespace orvex {
namespace {

std::vector<uint32_t> Orders(const std::vector<const KeptLeaf*>& leaves) {
    std::vector<uint32_t> orders;
    for (const KeptLeaf* leaf : leaves) orders.push_back(leaf->order);
    std::sort(orders.begin(), orders.end());
    return orders;
}

// The tree lets through exactly the leaves each leaf's own test keeps, for
// boxes small and vast, beyond single precision, not a number, and thin
// volumes of every direction: its single-precision node boxes never leave
// one out.
TEST(LeafTreeTest, MeetingKeepsWhatEachLeafsOwnTestKeeps) {
    std::mt19937 random(7);
    std::uniform_real_distribution<double> unit(-1, 1);
    const double scales[] = {1e-30, 1e-3, 1, 1e3, 1e20, 1e39, 1e300};
    size_t met = 0;
    for (int round = 0; round < 40; ++round) {
        std::vector<KeptLeaf> leaves;
        for (uint32_t i = 0; i < 300; ++i) {
            const double scale = scales[random() % 7];
            KeptLeaf leaf{nullptr, i, {}};
            for (int k = 0; k < 3; ++k) {
                // Centres of every place, at most a sixth of the scale away from each other.
                const double c = unit(random) * scale * 6, h = std::fabs(unit(random)) * scale * (1 + 1e-9);
                leaf.box.min[k] = c - h;
                leaf.box.max[k] = c + h;
            }
            if (random() % 50 == 0) leaf.box.max[random() % 3] = std::numeric_limits<double>::quiet_NaN();
            leaves.push_back(leaf);
        }
        // A thin slab pair about a random line through the scene, as a pick's reach is.
        VolumePlane planes[6];
        const double width = scales[random() % 5];
        for (int j = 0; j < 3; ++j) {
            double n[3] = {unit(random), unit(random), unit(random)};
            const double length = std::sqrt(n[0] * n[0] + n[1] * n[1] + n[2] * n[2]);
            const double offset = unit(random) * width;
            for (int side = 0; side < 2; ++side) {
                const double s = side ? -1 : 1;
                planes[2 * j + side] = VolumePlane{{s * n[0] / length, s * n[1] / length, s * n[2] / length}, width - s * offset};
            }
        }
        std::vector<uint32_t> expected;
        for (const KeptLeaf& leaf : leaves)
            if (!BoxOutside(planes, 6, leaf.box)) expected.push_back(leaf.order);
        LeafTree tree;
        tree.Keep(leaves, SceneState{1, 0, nullptr, nullptr});
        std::vector<const KeptLeaf*> out;
        tree.Meeting(planes, 6, out);
        EXPECT_EQ(Orders(out), expected) << "round " << round;
        met += expected.size();
    }
    EXPECT_GT(met, 400u);   // the volumes met leaves: the comparison was not of nothing
}

// A walk only notes the state it ran under; the leaves are kept by the next
// one that found the scene unchanged, and they stand while the call into
// the pick is the only change.
TEST(LeafTreeTest, LeavesAreKeptOnlyByAPickThatFoundTheSceneUnchanged) {
    const SceneState state{10, 3, nullptr, nullptr};
    const SceneState next{11, 3, nullptr, nullptr};
    LeafTree tree;
    EXPECT_FALSE(tree.Holds(next));
    tree.Watch(state);
    EXPECT_TRUE(tree.Holds(next));
    EXPECT_FALSE(tree.HasLeaves());
    EXPECT_EQ(tree.Bytes(), 0u);
    const std::vector<KeptLeaf> leaves(9, KeptLeaf{nullptr, 0, {{0, 0, 0}, {1, 1, 1}}});
    tree.Keep(leaves, next);
    EXPECT_TRUE(tree.HasLeaves());
    EXPECT_GT(tree.Bytes(), 0u);
    const SceneState changes[] = {{14, 3, nullptr, nullptr}, {12, 4, nullptr, nullptr},
                                  {12, 3, reinterpret_cast<NIMBObject>(&tree), nullptr}, {0, 3, nullptr, nullptr}};
    for (const SceneState& changed : changes) EXPECT_FALSE(tree.Holds(changed)) << changed.hostChanges;
    EXPECT_TRUE(tree.Holds(SceneState{12, 3, nullptr, nullptr}));
    tree.Drop();
    EXPECT_FALSE(tree.Holds(SceneState{12, 3, nullptr, nullptr}));
    EXPECT_FALSE(tree.HasLeaves());
    // A host that does not count changes never lets leaves stand.
    tree.Watch(SceneState{0, 3, nullptr, nullptr});
    EXPECT_FALSE(tree.Holds(SceneState{1, 3, nullptr, nullptr}));
}

}  // namespace
}  // namespace orvex
