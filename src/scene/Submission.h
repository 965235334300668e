// The one way into a running engine pass for every element, the traversal
// loop every pass runs, and the bounds computations built on them.
#pragma once

#include <cstdint>

#include "Q3Engine.h"
#include "nimb_plugin.h"

namespace orvex {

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

// Submits an element into a pass the caller has started: a group is brought
// up to date and flattened into its members; any other element pushes its
// transform, pick identity and styles, raises Render with the view, and pops.
void SubmitElement(NIMBObject element, TQ3ViewObject view);

// Runs a bounds pass over the element and stores the result in the Bounds3D,
// by the type it already has (1 sphere, 2 box; anything else does nothing).
void ComputeBoundsInto(NIMBObject element, NIMBObject bounds);

// "UpdateBounds" (also run by the view's Update): a visible element's
// Bounds, if it has any, computed anew; a group's members' first.
void UpdateBounds(NIMBObject self);

}  // namespace orvex
