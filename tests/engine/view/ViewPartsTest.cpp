/*
 * Checks that a view takes only the right kind of object for each of its parts and keeps a
 * reference of its own to what it takes, by watching the counts as parts are set, replaced and
 * released with the view.
 */
#include "EngineFixture.h"
#include "SceneHelpers.h"

namespace {

using ViewPartsTest = EngineTest;

TEST_F(ViewPartsTest, TypeCheckedAndHeld) {
    TQ3ViewObject view = Q3View_New();
    TQ3CameraObject camera = scene::NewCamera();
    TQ3GroupObject lights = Q3LightGroup_New();
    EXPECT_EQ(Q3View_SetCamera(view, lights), kQ3Failure);
    EXPECT_EQ(LastError(), kQ3ErrorInvalidObjectType);
    EXPECT_EQ(Q3View_SetLightGroup(view, camera), kQ3Failure);
    EXPECT_EQ(Q3View_SetRenderer(view, camera), kQ3Failure);
    EXPECT_EQ(Q3View_SetDrawContext(view, camera), kQ3Failure);
    EXPECT_EQ(Q3View_SetCamera(view, 0x00300009u), kQ3Failure);
    ASSERT_EQ(Q3View_SetCamera(view, camera), kQ3Success);
    ASSERT_EQ(Q3View_SetLightGroup(view, lights), kQ3Success);
    // One reference is the test's and one the view's. The getter below adds a third, which is why
    // got is disposed of.
    EXPECT_EQ(Q3Shared_GetReferenceCount(camera), 2u);
    TQ3CameraObject got = 0;
    ASSERT_EQ(Q3View_GetCamera(view, &got), kQ3Success);
    EXPECT_EQ(got, camera);
    Q3Object_Dispose(got);
    // Starts non-zero so that the 0 checked below must have been written by the getter.
    TQ3RendererObject none = 99;
    ASSERT_EQ(Q3View_GetRenderer(view, &none), kQ3Success);
    EXPECT_EQ(none, 0u);
    // Replacing releases the old one; the view's own references go with it.
    TQ3CameraObject other = scene::NewCamera(5.0f);
    ASSERT_EQ(Q3View_SetCamera(view, other), kQ3Success);
    EXPECT_EQ(Q3Shared_GetReferenceCount(camera), 1u);
    Q3Object_Dispose(other);
    Q3Object_Dispose(view);
    EXPECT_FALSE(Q3Object_IsValid(other));
    EXPECT_EQ(Q3Shared_GetReferenceCount(lights), 1u);
    Q3Object_Dispose(camera);
    Q3Object_Dispose(lights);
}

}  // namespace
