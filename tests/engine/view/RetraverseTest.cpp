// Views asked to answer retraverse: every pass kind starts over after such an
// answer, so a caller's loop that submits again gets a whole pass each time.
#include <cmath>

#include "EngineFixture.h"
#include "SceneHelpers.h"

namespace {

using RetraverseTest = EngineTest;

TEST_F(RetraverseTest, CountedRequestsThenDone) {
    TQ3ViewObject view = Q3View_New();
    scene::Quad quad(0.0f, 2.0f);
    TQ3TriMeshData record = quad.Record();
    // Two requests mean that the first two ends answer retraverse and the third answers done.
    ASSERT_EQ(Q3View_SetRetraverseRequests(view, 2), kQ3Success);
    ASSERT_EQ(Q3View_StartBoundingBox(view, kQ3ComputeBoundsExact), kQ3Success);
    TQ3ViewStatus answers[3];
    TQ3BoundingBox box{};
    // There is no new start inside the loop: a retraverse answer leaves the pass open and ready
    // for the next submission.
    for (TQ3ViewStatus& answer : answers) {
        EXPECT_EQ(Q3TriMesh_Submit(&record, view), kQ3Success) << "the pass runs again";
        answer = Q3View_EndBoundingBox(view, &box);
    }
    EXPECT_EQ(answers[0], kQ3ViewStatusRetraverse);
    EXPECT_EQ(answers[1], kQ3ViewStatusRetraverse);
    EXPECT_EQ(answers[2], kQ3ViewStatusDone);
    EXPECT_FALSE(box.isEmpty);
    EXPECT_FLOAT_EQ(box.max.x, 2.0f);

    // The sphere pass keeps its computation across a start over.
    ASSERT_EQ(Q3View_SetRetraverseRequests(view, 1), kQ3Success);
    ASSERT_EQ(Q3View_StartBoundingSphere(view, kQ3ComputeBoundsApproximate), kQ3Success);
    TQ3BoundingSphere sphere{};
    Q3TriMesh_Submit(&record, view);
    EXPECT_EQ(Q3View_EndBoundingSphere(view, &sphere), kQ3ViewStatusRetraverse);
    Q3TriMesh_Submit(&record, view);
    EXPECT_EQ(Q3View_EndBoundingSphere(view, &sphere), kQ3ViewStatusDone);
    // The quad's corners lie at plus and minus 2 on two axes, so the radius is half its diagonal,
    // 2 times the square root of 2, about 2.83. The second traversal must not change it.
    EXPECT_NEAR(sphere.radius, 2.0f * std::sqrt(2.0f), 1e-4f);

    EXPECT_EQ(Q3View_SetRetraverseRequests(0, 1), kQ3Failure);
    Q3Object_Dispose(view);
}

TEST_F(RetraverseTest, AlwaysUntilStoppedForRenderingAndPicking) {
    TQ3ViewObject view = Q3View_New();
    TQ3CameraObject camera = scene::NewCamera(10.0f);
    Q3View_SetCamera(view, camera);
    Q3Object_Dispose(camera);
    scene::Pixmap pixmap(16, 16);
    Q3View_SetDrawContext(view, pixmap.context);
    TQ3RendererObject renderer = Q3Renderer_NewFromType(kQ3RendererTypeInteractive);
    Q3View_SetRenderer(view, renderer);
    Q3Object_Dispose(renderer);
    scene::Quad quad(0.0f, 2.0f);
    TQ3TriMeshData record = quad.Record();

    ASSERT_EQ(Q3View_SetRetraverseRequests(view, kQ3RetraverseAlways), kQ3Success);
    // The result is ignored so that the test also runs where no rendering context is available;
    // the submissions and retraverse answers below must hold either way.
    Q3View_StartRendering(view);
    for (int pass = 0; pass < 5; ++pass) {
        EXPECT_EQ(Q3TriMesh_Submit(&record, view), kQ3Success);
        EXPECT_EQ(Q3View_EndRendering(view), kQ3ViewStatusRetraverse);
    }
    // Changed while the pass is still open after the fifth retraverse, so one more submission and
    // end are needed to close it.
    Q3View_SetRetraverseRequests(view, 0);
    Q3TriMesh_Submit(&record, view);
    // Only rules out another retraverse, as the final status may be done or an error depending on
    // whether rendering could start.
    EXPECT_NE(Q3View_EndRendering(view), kQ3ViewStatusRetraverse);
    EXPECT_EQ(Q3View_EndRendering(view), kQ3ViewStatusError) << "the pass has ended";

    // A pick that starts over counts the hits of its last traversal only.
    TQ3WindowPointPickData data{};
    data.data = {kQ3PickSortNearToFar, kQ3PickDetailMaskPickID, 0};
    // The centre of the 16 by 16 pixmap, where the quad is in view.
    data.point = {8, 8};
    TQ3PickObject pick = Q3WindowPointPick_New(&data);
    Q3View_SetRetraverseRequests(view, 1);
    ASSERT_EQ(Q3View_StartPicking(view, pick), kQ3Success);
    Q3TriMesh_Submit(&record, view);
    EXPECT_EQ(Q3View_EndPicking(view), kQ3ViewStatusRetraverse);
    Q3TriMesh_Submit(&record, view);
    EXPECT_EQ(Q3View_EndPicking(view), kQ3ViewStatusDone);
    TQ3Uns32 hits = 0;
    EXPECT_EQ(Q3Pick_GetNumHits(pick, &hits), kQ3Success);
    // The quad was submitted twice under the same pick. A count of 2 would mean that hits of the
    // first traversal had survived the start over.
    EXPECT_EQ(hits, 1u);
    Q3Object_Dispose(pick);
    Q3Object_Dispose(view);
}

}  // namespace
