// What a pick pass submits of the scene: only the leaves whose world box the
// pick's reach (the thin volume around the picked pixel, widened by the
// tolerances) meets, nearest first, stopping once no leaf left can hold a
// hit nearer than the best so far. Leaves a script's handler draws are
// unknown: they are submitted in scene order, and from the first of them on
// every leaf is (so what handlers see and change happens as in a walk of
// everything). The hit chosen is the one a walk of everything would choose.
#pragma once

#include <cstdint>
#include <vector>

#include "Q3Engine.h"
#include "control/LeafTree.h"
#include "control/OrvexSpace.h"
#include "scene/Submission.h"
#include "values/WorldBox.h"

namespace orvex {

class PickReach final : public LeafFilter {
public:
    // The reach around the window point of the pick; with culling off (or no
    // sound volume) every leaf is submitted in scene order.
    PickReach(TQ3ViewObject engineView, TQ3Point2D point, float tolerance);

    // Starts a pass of the walk (again after a retraverse answer).
    void StartPass(TQ3PickObject pick);
    void Reached(const Leaf& leaf, TQ3ViewObject view) override;
    // Submits what was held back, nearest first; run after the walk.
    void FinishWalk(TQ3ViewObject view);
    // In place of a walk and FinishWalk: submits the leaves of a tree that
    // holds as a walk would (Reached by every one, then FinishWalk).
    void SubmitFrom(LeafTree& tree, TQ3ViewObject view);

    // Whether the leaves are skipped by the reach (not all submitted).
    bool On() const { return on_; }
    // Whether the walk keeps every leaf with a box it reaches (off: it only
    // tells whether it could have).
    void RecordLeaves(bool on) { recording_ = on; }
    // Whether the last pass reached no leaf a script draws, and so the
    // leaves it reached with a box, in a tree, could stand for a walk.
    bool Recorded() const { return on_ && recordable_; }
    // Those leaves, when recording.
    std::vector<KeptLeaf> TakeReached() { return std::move(reached_); }

    // The index of the hit a walk of everything answers as the first: the
    // nearest, of equal distances the one submitted first in scene order.
    // -1 when there is none.
    int64_t ChosenHit(TQ3PickObject pick) const;

private:
    struct Held {
        Leaf leaf;
        double nearest;  // no point of the leaf's box is nearer the eye
        uint32_t order;  // scene order
    };
    void Submit(const Leaf& leaf, uint32_t order, TQ3ViewObject view);
    void FlushHeld(TQ3ViewObject view);

    bool on_ = false;
    VolumePlane planes_[kPlaneCount];
    double eye_[3] = {0, 0, 0};
    TQ3PickObject pick_ = 0;
    bool holding_ = true;        // no script handler reached yet in this pass
    uint32_t order_ = 0;         // leaves reached in this pass
    std::vector<Held> held_;
    std::vector<uint32_t> hitOrder_;  // scene order of each hit, in the pick's list order
    double best_ = 0;
    bool found_ = false;
    bool recordable_ = true;
    bool recording_ = false;
    std::vector<KeptLeaf> reached_;
    std::vector<const KeptLeaf*> meeting_;
};

}  // namespace orvex
