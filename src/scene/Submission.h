// The one way into a running engine pass for every element, the traversal
// loop every pass runs, and the bounds computations built on them.
#pragma once

#include <cstdint>

#include "Q3Engine.h"
#include "nimb_plugin.h"
#include "scene/LeafBounds.h"

namespace orvex {

struct Element3DData;

// Traversals of one pass at most (rendering, picking or bounds), even when
// the engine keeps asking for another.
constexpr int kMaxPasses = 100;

// The traversal loop of a pass the caller has started: submit, then end
// (which answers the engine's view status), again while the engine asks for
// a retraverse, kMaxPasses times at most.
template <typename Submit, typename End>
void RunPasses(Submit submit, End end) {
    for (int pass = 0; pass < kMaxPasses; ++pass) {
        submit();
        if (end() != kQ3ViewStatusRetraverse) return;
    }
}

// What a pass does with each visible leaf its walk reaches: submit it now,
// later, or not at all (a leaf nothing of which can be seen or hit).
class LeafFilter {
public:
    virtual void Reached(const Leaf& leaf, TQ3ViewObject view) = 0;

protected:
    ~LeafFilter() = default;
};

// Submits an element into a pass the caller has started: a group is brought
// up to date and flattened into its members; any other element is read as a
// Leaf and handed to the filter, or without one submitted (SubmitLeaf).
void SubmitElement(NIMBObject element, TQ3ViewObject view, LeafFilter* filter = nullptr);

// The leaf an element (not a group) is to a walk that reaches it now: its
// placement, styles and Render handler.
Leaf ReadLeaf(NIMBObject element, Element3DData& data);

// Pushes the leaf's transform, pick identity and styles, raises Render with
// the view, and pops.
void SubmitLeaf(const Leaf& leaf, TQ3ViewObject view);

// Whether render and pick passes skip what lies outside the view or the
// pick's reach: on unless the environment sets ORVEX_CULLING=off, which
// tests and benchmarks use to compare with drawing and picking everything.
bool CullingOn();

// A module-wide bounds view in the slot, made on first need and made again
// when its handle went dead (the handle may reach scripts).
TQ3ViewObject LiveBoundsView(TQ3ViewObject& slot);

// Runs a bounds pass over the element and stores the result in the Bounds3D,
// by the type it already has (1 sphere, 2 box; anything else does nothing).
void ComputeBoundsInto(NIMBObject element, NIMBObject bounds);

// "UpdateBounds" (also run by the view's Update): a visible element's
// Bounds, if it has any, computed anew; a group's members' first.
void UpdateBounds(NIMBObject self);

}  // namespace orvex
