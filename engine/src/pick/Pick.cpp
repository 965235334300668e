/*
 * Collects the hits of a pick and hands them to the application through the C entry points. AddHit
 * appends, FinishPass sorts and trims the list, and the getters then read it by index, so an index
 * follows the requested order only after FinishPass. A stored hit with an object owns one
 * reference to it, given up when the hit is trimmed or the list emptied.
 */
#include "pick/Pick.h"

#include <algorithm>
#include <cstring>

#include "core/Engine.h"

namespace q3 {
namespace {
// One switch for every pick: while it is false, GroupPickPlan::Submit declines and its caller
// submits each member itself.
bool gAccelerated = true;
}  // namespace

void SetPickAcceleration(bool on) { gAccelerated = on; }

bool PickAcceleration() { return gAccelerated; }

// Without an object, or when AddReference yields 0, the object bit is cleared, so that
// Q3Pick_GetPickDetailData refuses that detail.
void Pick::AddHit(PickHit hit) {
    if (hit.object) hit.object = AddReference(hit.object);
    if (!hit.object) hit.valid &= ~TQ3PickDetail(kQ3PickDetailMaskObject);
    hits.push_back(hit);
}

void Pick::EmptyHits() {
    // Swapped out first, so that whatever a release sets off finds the list already empty.
    std::vector<PickHit> old;
    old.swap(hits);
    for (PickHit& hit : old) ReleaseAndClear(hit.object);
}

// The sorts are stable: hits at equal distances stay in the order they were added, as does the
// whole list under any other sort value.
void Pick::FinishPass() {
    if (data.data.sort == kQ3PickSortNearToFar)
        std::stable_sort(hits.begin(), hits.end(),
                         [](const PickHit& a, const PickHit& b) { return a.distance < b.distance; });
    else if (data.data.sort == kQ3PickSortFarToNear)
        std::stable_sort(hits.begin(), hits.end(),
                         [](const PickHit& a, const PickHit& b) { return a.distance > b.distance; });
    // 0 keeps everything. Trimming comes after sorting: of five hits near to far with a limit of
    // 2, the three farthest go.
    TQ3Uns32 keep = data.data.numHitsToReturn;
    while (keep != 0 && hits.size() > keep) {
        ReleaseAndClear(hits.back().object);
        hits.pop_back();
    }
}

}  // namespace q3

using namespace q3;

namespace {

Pick* PickOf(TQ3PickObject pick) { return Get<Pick>(pick, kQ3ObjectTypePick); }

// The pointer is into the hit vector, so it holds only until the list next changes.
const PickHit* HitOf(TQ3PickObject pick, TQ3Uns32 index) {
    Pick* p = PickOf(pick);
    if (!p) return nullptr;
    if (index >= p->hits.size()) {
        PostError(kQ3ErrorParameterOutOfRange);
        return nullptr;
    }
    return &p->hits[index];
}

template <typename T>
void Put(void* data, const T& value) {
    std::memcpy(data, &value, sizeof value);
}

}  // namespace

extern "C" {

Q3_EXTERN TQ3PickObject Q3WindowPointPick_New(const TQ3WindowPointPickData* data) {
    if (!NotNull(data)) return 0;
    // Compared as an integer, since a C caller can pass a value outside the enumeration.
    const int32_t sort = RawEnum(data->data.sort);
    if (sort < kQ3PickSortNone || sort > kQ3PickSortFarToNear) {
        PostError(kQ3ErrorInvalidParameter);
        return 0;
    }
    return Register(std::make_unique<Pick>(*data));
}

Q3_EXTERN TQ3ObjectType Q3Pick_GetType(TQ3PickObject pick) {
    Pick* p = PickOf(pick);
    return p ? p->LeafType() : kQ3ObjectTypeInvalid;
}

Q3_EXTERN TQ3Status Q3Pick_GetNumHits(TQ3PickObject pick, TQ3Uns32* numHits) {
    Pick* p = PickOf(pick);
    if (!p || !NotNull(numHits)) return kQ3Failure;
    *numHits = static_cast<TQ3Uns32>(p->hits.size());
    return kQ3Success;
}

Q3_EXTERN TQ3Status Q3Pick_GetPickDetailValidMask(TQ3PickObject pick, TQ3Uns32 index, TQ3PickDetail* mask) {
    if (!NotNull(mask)) return kQ3Failure;
    const PickHit* hit = HitOf(pick, index);
    if (!hit) return kQ3Failure;
    *mask = hit->valid;
    return kQ3Success;
}

Q3_EXTERN TQ3Status Q3Pick_GetPickDetailData(TQ3PickObject pick, TQ3Uns32 index, TQ3PickDetail detail, void* data) {
    if (!NotNull(data)) return kQ3Failure;
    const PickHit* hit = HitOf(pick, index);
    if (!hit) return kQ3Failure;
    // Exactly one bit may be asked for: 4 & 3 is 0 and passes, 6 & 5 is 4 and is refused.
    if ((hit->valid & detail) == 0 || (detail & (detail - 1)) != 0) {
        PostError(kQ3ErrorInvalidParameter);
        return kQ3Failure;
    }
    switch (detail) {
    case kQ3PickDetailMaskPickID: Put(data, hit->pickID); break;
    case kQ3PickDetailMaskObject: {
        // The caller receives a reference of its own, which outlasts the hit list and is the
        // caller's to release.
        TQ3Object object = AddReference(hit->object);
        if (!object) return kQ3Failure;
        Put(data, object);
        break;
    }
    case kQ3PickDetailMaskLocalToWorldMatrix: Put(data, hit->localToWorld); break;
    case kQ3PickDetailMaskXYZ: Put(data, hit->xyz); break;
    case kQ3PickDetailMaskDistance: Put(data, hit->distance); break;
    case kQ3PickDetailMaskNormal: Put(data, hit->normal); break;
    case kQ3PickDetailMaskUV: Put(data, hit->uv); break;
    default: PostError(kQ3ErrorInvalidParameter); return kQ3Failure;
    }
    return kQ3Success;
}

Q3_EXTERN TQ3Status Q3Pick_EmptyHitList(TQ3PickObject pick) {
    Pick* p = PickOf(pick);
    if (!p) return kQ3Failure;
    p->EmptyHits();
    return kQ3Success;
}

Q3_EXTERN TQ3Status Q3Pick_SetTreeBuilding(TQ3PickObject pick, TQ3PickTreeBuilding building) {
    Pick* p = PickOf(pick);
    if (!p) return kQ3Failure;
    // Checked before it is stored, so a refused value leaves the earlier setting in place.
    const int32_t value = RawEnum(building);
    if (value != kQ3PickTreesAtOnce && value != kQ3PickTreesWhenRepaid) {
        PostError(kQ3ErrorInvalidParameter);
        return kQ3Failure;
    }
    p->treeBuilding = static_cast<TQ3PickTreeBuilding>(value);
    return kQ3Success;
}

Q3_EXTERN TQ3Status Q3Pick_GetTreeBuilding(TQ3PickObject pick, TQ3PickTreeBuilding* building) {
    Pick* p = PickOf(pick);
    if (!p || !NotNull(building)) return kQ3Failure;
    *building = p->treeBuilding;
    return kQ3Success;
}

}  // extern "C"
