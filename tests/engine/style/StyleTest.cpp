/*
 * Checks that styles reach the draw state of an open pass, whether submitted as objects or as
 * immediate values. Both routes write the same state, and a later submit replaces the earlier
 * value of its own style only. Values out of range are refused and leave the state as it was.
 */
#include "EngineFixture.h"
#include "render/RenderPass.h"
#include "view/View.h"

namespace {

using StyleTest = EngineTest;

TEST_F(StyleTest, ObjectsAndImmediateSubmitsSetTheState) {
    TQ3ViewObject view = Q3View_New();
    // Submitting the fog style carries the whole record into the state; its first field and the
    // end distance 10 are read back below.
    TQ3FogStyleData fog{kQ3On, kQ3FogModeLinear, 1, 10, 0.5f, {1, 0.5f, 0.5f, 0.5f}};
    TQ3StyleObject objects[] = {Q3InterpolationStyle_New(kQ3InterpolationStyleNone),
                                Q3BackfacingStyle_New(kQ3BackfacingStyleFlip), Q3FillStyle_New(kQ3FillStyleEdges),
                                Q3OrientationStyle_New(kQ3OrientationStyleClockwise), Q3FogStyle_New(&fog),
                                Q3PickIDStyle_New(42)};
    ASSERT_EQ(Q3View_StartBoundingBox(view, kQ3ComputeBoundsExact), kQ3Success);
    for (TQ3StyleObject style : objects) EXPECT_EQ(Q3Style_Submit(style, view), kQ3Success);
    const q3::DrawState* state = q3::CurrentDrawState(view);
    EXPECT_EQ(state->interpolation, kQ3InterpolationStyleNone);
    EXPECT_EQ(state->backfacing, kQ3BackfacingStyleFlip);
    EXPECT_EQ(state->fill, kQ3FillStyleEdges);
    EXPECT_EQ(state->orientation, kQ3OrientationStyleClockwise);
    EXPECT_EQ(state->fog.state, kQ3On);
    EXPECT_FLOAT_EQ(state->fog.fogEnd, 10);
    EXPECT_EQ(state->pickID, 42u);
    EXPECT_EQ(Q3Style_GetType(objects[1]), kQ3StyleTypeBackfacing);

    // Replaces the edges set by the style object above, with no push or pop between them.
    EXPECT_EQ(Q3FillStyle_Submit(kQ3FillStylePoints, view), kQ3Success);
    // With all bits set, an id cut to fewer bits on its way would no longer compare equal.
    EXPECT_EQ(Q3PickIDStyle_Submit(~TQ3PickID(0), view), kQ3Success) << "pick ids are pointer-sized";
    state = q3::CurrentDrawState(view);
    EXPECT_EQ(state->fill, kQ3FillStylePoints);
    EXPECT_EQ(state->pickID, ~TQ3PickID(0));
    // Values outside an enumeration are refused and change nothing.
    EXPECT_EQ(Q3FillStyle_Submit(TQ3FillStyle(3), view), kQ3Failure);
    EXPECT_EQ(LastError(), kQ3ErrorInvalidParameter);
    EXPECT_EQ(Q3BackfacingStyle_Submit(TQ3BackfacingStyle(3), view), kQ3Failure);
    EXPECT_EQ(q3::CurrentDrawState(view)->fill, kQ3FillStylePoints);
    // A constructor refuses the value by returning 0, where a submit returns a failure status.
    EXPECT_EQ(Q3InterpolationStyle_New(TQ3InterpolationStyle(3)), 0u);
    EXPECT_EQ(Q3FogStyle_Submit(nullptr, view), kQ3Failure);
    TQ3BoundingBox box;
    Q3View_EndBoundingBox(view, &box);
    for (TQ3StyleObject style : objects) Q3Object_Dispose(style);
    Q3Object_Dispose(view);
}

}  // namespace
