/*
 * Renders into a small pixmap and reads the centre pixel back to see what a pass drew. The fixture
 * gives each test a view with a camera and a 16 by 16 draw context but no renderer, so a test that
 * wants a picture sets one itself. A pass runs from start through submissions to end, and one that
 * failed to start still has to be ended.
 */
#include <memory>

#include "EngineFixture.h"
#include "SceneHelpers.h"

namespace {

class RenderingTest : public EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        view = Q3View_New();
        TQ3CameraObject camera = scene::NewCamera(10.0f);
        Q3View_SetCamera(view, camera);
        Q3Object_Dispose(camera);
        pixmap = std::make_unique<scene::Pixmap>(16, 16);
        Q3View_SetDrawContext(view, pixmap->context);
    }
    void TearDown() override {
        // Reset by hand because members are destroyed only after TearDown has returned, which
        // would be after the base fixture has finished.
        pixmap.reset();
        Q3Object_Dispose(view);
        EngineTest::TearDown();
    }
    TQ3ViewObject view = 0;
    std::unique_ptr<scene::Pixmap> pixmap;
};

TEST_F(RenderingTest, WithoutARendererThePassRunsButDrawsNothing) {
    scene::Quad quad(0.0f, 5.0f);
    TQ3TriMeshData record = quad.Record();
    EXPECT_EQ(Q3View_StartRendering(view), kQ3Failure);
    EXPECT_EQ(LastError(), kQ3ErrorRendererNotSet);
    EXPECT_EQ(Q3TriMesh_Submit(&record, view), kQ3Success) << "submissions stay balanced";
    EXPECT_EQ(Q3View_EndRendering(view), kQ3ViewStatusError);
    // The first end closed the pass that had failed to start, so this one finds no pass at all and
    // reports a different error.
    EXPECT_EQ(Q3View_EndRendering(view), kQ3ViewStatusError);
    EXPECT_EQ(LastError(), kQ3ErrorViewNotStarted);
}

TEST_F(RenderingTest, DrawsSubmittedGeometryWithItsColour) {
    TQ3RendererObject renderer = Q3Renderer_NewFromType(kQ3RendererTypeInteractive);
    ASSERT_NE(renderer, 0u);
    ASSERT_EQ(Q3View_SetRenderer(view, renderer), kQ3Success);
    Q3Object_Dispose(renderer);
    scene::Quad quad(0.0f, 5.0f);
    TQ3TriMeshData record = quad.Record();
    TQ3AttributeSet set = Q3AttributeSet_New();
    TQ3ColorRGB green{0, 1, 0};
    Q3AttributeSet_Add(set, kQ3AttributeTypeDiffuseColor, &green);
    record.triMeshAttributeSet = set;
    TQ3ShaderObject unlit = Q3NULLIllumination_New();
    // Ends the failed pass and frees both objects first, since GTEST_SKIP returns from the test at
    // once.
    if (Q3View_StartRendering(view) != kQ3Success) {
        Q3View_EndRendering(view);
        Q3Object_Dispose(set);
        Q3Object_Dispose(unlit);
        GTEST_SKIP() << "no OpenGL context here";
    }
    // The view has no lights, so the colour must reach the pixel without illumination for the
    // exact value below to hold.
    Q3Shader_Submit(unlit, view);
    EXPECT_EQ(Q3TriMesh_Submit(&record, view), kQ3Success);
    EXPECT_EQ(Q3View_EndRendering(view), kQ3ViewStatusDone);
    uint32_t centre = pixmap->At(8, 8, 16);
    // Green sits in bits 8 to 15 and red in bits 16 to 23. The background is red, so a red part of
    // 0 shows that the quad covered it.
    EXPECT_EQ((centre >> 8) & 0xFF, 0xFFu) << std::hex << centre;
    EXPECT_EQ((centre >> 16) & 0xFF, 0u) << std::hex << centre;

    // A display group that is not drawn stays out of the picture.
    TQ3GroupObject group = Q3DisplayGroup_New();
    TQ3GeometryObject mesh = Q3TriMesh_New(&record);
    Q3Group_AddObject(group, mesh);
    Q3DisplayGroup_SetState(group, kQ3DisplayGroupStateNone);
    ASSERT_EQ(Q3View_StartRendering(view), kQ3Success);
    EXPECT_EQ(Q3DisplayGroup_Submit(group, view), kQ3Success);
    EXPECT_EQ(Q3View_EndRendering(view), kQ3ViewStatusDone);
    EXPECT_EQ((pixmap->At(8, 8, 16) >> 8) & 0xFF, 0u) << "cleared to red, nothing drawn";
    Q3Object_Dispose(group);
    Q3Object_Dispose(mesh);
    Q3Object_Dispose(set);
    Q3Object_Dispose(unlit);
}

}  // namespace
