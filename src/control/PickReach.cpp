#include "control/PickReach.h"

#include <algorithm>
#include <cmath>

#include "scene/Element3D.h"

namespace orvex {
namespace {

// Hits are found in single precision: a hit point may stand this far
// (relative) nearer the eye than the box it lies in.
constexpr double kNearSlack = 1e-5;

float HitDistance(TQ3PickObject pick, TQ3Uns32 index) {
    TQ3PickDetail valid = kQ3PickDetailNone;
    float distance = 0;  // what the pick sorts by when a hit has none recorded
    if (Q3Pick_GetPickDetailValidMask(pick, index, &valid) == kQ3Success && (valid & kQ3PickDetailMaskDistance) != 0)
        Q3Pick_GetPickDetailData(pick, index, kQ3PickDetailMaskDistance, &distance);
    return distance;
}

TQ3Uns32 HitCount(TQ3PickObject pick) {
    TQ3Uns32 hits = 0;
    return Q3Pick_GetNumHits(pick, &hits) == kQ3Success ? hits : 0;
}

}  // namespace

PickReach::PickReach(TQ3ViewObject engineView, TQ3Point2D point, float tolerance) {
    if (!CullingOn()) return;
    // The pixel's square widened by the tolerance and a pixel more, so that
    // lines and markers the tolerance reaches are inside too.
    const float reach = 0.5f + std::fabs(tolerance) + 1.0f;
    const TQ3Area area{{point.x + 0.5f - reach, point.y + 0.5f - reach}, {point.x + 0.5f + reach, point.y + 0.5f + reach}};
    double corners[8][3];
    TQ3CameraPlacement placement;
    // Distances are measured from the camera the pick's ray starts from.
    TQ3CameraObject camera = 0;
    on_ = Q3View_GetFrustumCorners(engineView, &area, corners) == kQ3Success && VolumePlanes(corners, planes_) &&
          Q3View_GetCamera(engineView, &camera) == kQ3Success && camera != 0 &&
          Q3Camera_GetPlacement(camera, &placement) == kQ3Success;
    if (camera != 0) Q3Object_Dispose(camera);
    if (on_) {
        eye_[0] = placement.cameraLocation.x;
        eye_[1] = placement.cameraLocation.y;
        eye_[2] = placement.cameraLocation.z;
    }
}

void PickReach::StartPass(TQ3PickObject pick) {
    pick_ = pick;
    holding_ = on_;
    order_ = 0;
    held_.clear();
    hitOrder_.clear();
    found_ = false;
    recordable_ = true;
    reached_.clear();
}

void PickReach::Submit(const Leaf& leaf, uint32_t order, TQ3ViewObject view) {
    const TQ3Uns32 before = HitCount(pick_);
    SubmitLeaf(leaf, view);
    const TQ3Uns32 after = HitCount(pick_);
    for (TQ3Uns32 i = before; i < after; ++i) {
        hitOrder_.push_back(order);
        const double distance = HitDistance(pick_, i);
        if (!found_ || distance < best_) best_ = distance;
        found_ = true;
    }
}

void PickReach::FlushHeld(TQ3ViewObject view) {
    // Nothing ran since they were read: submitted now, in scene order, they
    // are what a walk would have submitted then.
    for (const Held& held : held_) Submit(held.leaf, held.order, view);
    held_.clear();
}

void PickReach::Reached(const Leaf& leaf, TQ3ViewObject view) {
    const uint32_t order = order_++;
    if (!on_) {
        Submit(leaf, order, view);
        return;
    }
    WorldBox box;
    switch (LeafWorldBox(leaf, &box)) {
        case LeafGeometry::kNothing: return;  // nothing to hit
        case LeafGeometry::kUnknown:
            recordable_ = false;
            FlushHeld(view);
            holding_ = false;
            Submit(leaf, order, view);
            return;
        case LeafGeometry::kBox: break;
    }
    if (recordable_ && recording_) reached_.push_back(KeptLeaf{leaf.element, order, box});
    if (BoxOutside(planes_, kPlaneCount, box)) return;
    if (!holding_) {
        Submit(leaf, order, view);
        return;
    }
    held_.push_back(Held{leaf, DistanceToBox(eye_, box), order});
}

void PickReach::FinishWalk(TQ3ViewObject view) {
    std::sort(held_.begin(), held_.end(), [](const Held& a, const Held& b) {
        return a.nearest < b.nearest || (a.nearest == b.nearest && a.order < b.order);
    });
    for (const Held& held : held_) {
        // Ties must be submitted too: of equal distances scene order decides.
        if (found_ && held.nearest * (1 - kNearSlack) - kNearSlack > best_) break;
        Submit(held.leaf, held.order, view);
    }
    held_.clear();
}

void PickReach::SubmitFrom(LeafTree& tree, TQ3ViewObject view) {
    meeting_.clear();
    tree.Meeting(planes_, kPlaneCount, meeting_);
    for (const KeptLeaf* kept : meeting_) {
        // Nothing changed since the walk that kept it: read again, it is what that walk read.
        Element3DData* data = ElementRecord(kept->element);
        if (data == nullptr) continue;
        held_.push_back(Held{ReadLeaf(kept->element, *data), DistanceToBox(eye_, kept->box), kept->order});
    }
    FinishWalk(view);
}

int64_t PickReach::ChosenHit(TQ3PickObject pick) const {
    const TQ3Uns32 hits = HitCount(pick);
    int64_t chosen = -1;
    float chosenDistance = 0;
    uint32_t chosenOrder = 0;
    for (TQ3Uns32 i = 0; i < hits; ++i) {
        const float distance = HitDistance(pick, i);
        const uint32_t order = i < hitOrder_.size() ? hitOrder_[i] : UINT32_MAX;
        if (chosen < 0 || distance < chosenDistance || (distance == chosenDistance && order < chosenOrder)) {
            chosen = i;
            chosenDistance = distance;
            chosenOrder = order;
        }
    }
    return chosen;
}

}  // namespace orvex
