// Rendering end to end through views: Q3View_StartRendering, submitted
// styles, attribute sets and geometry, Q3View_EndRendering; and picking
// agreeing with the drawn pixels.
#include "GlScene.h"
#include "gl/GlContext.h"

namespace gltest {
namespace {

constexpr TQ3ColorARGB kClear{1.0f, 0.2f, 0.4f, 0.6f};  // 51, 102, 153
// The uneven numbers move the square off the pixel grid, so few pixel centres should fall exactly
// on its edges.
const TQ3Vector3D kOffset{1.7f, -0.9f, 0.5f};

// True when a pixel still shows kClear. The other tests treat whatever fails this as drawn.
bool IsClear(Rgb c) { return std::abs(c.r - 51) <= 3 && std::abs(c.g - 102) <= 3 && std::abs(c.b - 153) <= 3; }

// Drives a view the way a client does. SetUp makes the view and camera, a test then calls Use to
// attach a renderer and a target, and RenderView runs the passes. Lights may be added after SetUp,
// because the view was given the group itself.
class ViewRenderTest : public Scene {
protected:
    void SetUp() override {
        Scene::SetUp();
        view = Q3View_New();
        ASSERT_NE(view, 0u);
        // The aspect ratio matches the 80 x 60 targets most tests here draw into, which keeps
        // squares square.
        camera = NewCamera(80.0f / 60.0f);
        Q3View_SetCamera(view, camera);
        Q3View_SetLightGroup(view, lights);
    }
    void TearDown() override {
        // A handle still at 0 is skipped, such as the renderer in a test that did not reach Use.
        // The base class is torn down last, the reverse of SetUp.
        for (TQ3Object o : {view, camera, renderer}) if (o) Q3Object_Dispose(o);
        Scene::TearDown();
    }
    // May be called again to switch renderers: the old one is released first and the new one kept
    // until TearDown. The asserts leave only this helper, not the test that called it.
    void Use(PixmapTarget& target, TQ3ObjectType rendererType = kQ3RendererTypeInteractive) {
        if (renderer) Q3Object_Dispose(renderer);
        renderer = Q3Renderer_NewFromType(rendererType);
        ASSERT_EQ(Q3View_SetRenderer(view, renderer), kQ3Success);
        ASSERT_EQ(Q3View_SetDrawContext(view, target.context), kQ3Success);
    }
    // Runs submit once per pass until the view stops asking for another. It gives up after 10
    // passes, so a view that keeps asking cannot hang the test. Since submit may run several
    // times, it has to send the same scene each time.
    template <typename Submit>
    void RenderView(Submit submit) {
        ASSERT_EQ(Q3View_StartRendering(view), kQ3Success) << Q3Error_Get(nullptr);
        int passes = 0;
        do {
            submit();
        } while (Q3View_EndRendering(view) == kQ3ViewStatusRetraverse && ++passes < 10);
    }
    TQ3ViewObject view = 0;
    TQ3CameraObject camera = 0;
    TQ3RendererObject renderer = 0;
};

TEST_F(ViewRenderTest, BoxWithADiffuseColourLitThroughTheView) {
    AddLight(NewAmbient(0.3f));
    // This light travels along -z and meets the face toward the camera head on, so that face gets
    // 0.3 + 0.7 = 1.0 of its red.
    AddLight(NewDirectional({0, 0, -1}, 0.7f));
    PixmapTarget target(80, 60, kClear);
    Use(target);
    TQ3AttributeSet set = Q3AttributeSet_New();
    const TQ3ColorRGB red{1, 0, 0};
    Q3AttributeSet_Add(set, kQ3AttributeTypeDiffuseColor, &red);
    // From the corner at -1, three edges of length 2 make a cube from -1 to 1 on each axis.
    TQ3BoxData data{{-1, -1, -1}, {0, 0, 2}, {2, 0, 0}, {0, 2, 0}, nullptr, set};
    TQ3GeometryObject box = Q3Box_New(&data);
    ASSERT_NE(box, 0u);
    RenderView([&] {
        Q3BackfacingStyle_Submit(kQ3BackfacingStyleRemove, view);
        Q3Object_Submit(box, view);
    });
    const Rgb centre = target.At(40, 30);
    EXPECT_GT(centre.r, 240);  // the face toward the camera takes the full light
    EXPECT_LT(centre.g + centre.b, 8);
    EXPECT_TRUE(IsClear(target.At(2, 2)));
    Q3Object_Dispose(box);
    Q3Object_Dispose(set);
}

TEST_F(ViewRenderTest, WireframeRendererThroughTheView) {
    PixmapTarget target(80, 60, kClear);
    Use(target, kQ3RendererTypeWireFrame);
    Square square(0.0f, 3.0f);
    TQ3TriMeshData data{};
    data.numTriangles = 2;
    data.triangles = square.triangles.data();
    data.numPoints = 4;
    data.points = square.points.data();
    // The record is filled by hand, so its bounding box has to be computed from the points before
    // it is submitted.
    Q3BoundingBox_SetFromPoints3D(&data.bBox, data.points, 4, sizeof(TQ3Point3D));
    RenderView([&] { Q3TriMesh_Submit(&data, view); });
    // Inside the lower right triangle nothing is drawn; its right edge is.
    EXPECT_TRUE(IsClear(target.At(48, 36)));
    int edge = 0;
    // Counts the drawn pixels where row 36 crosses the right edge. One to three allows for a thin
    // line that straddles pixels, but not for a filled triangle.
    for (int x = 50; x < 70; ++x) edge += !IsClear(target.At(x, 36));
    EXPECT_GE(edge, 1);
    EXPECT_LE(edge, 3);
}

TEST_F(ViewRenderTest, TexturedTriMeshFromItsAttributeSet) {
    PixmapTarget target(80, 60, kClear);
    Use(target);
    const uint8_t green[3] = {0x00, 0xFF, 0x00};  // RGB24 big-endian
    TQ3StorageObject storage = Q3MemoryStorage_New(green, 3);
    TQ3StoragePixmap pixmap{storage, 1, 1, 3, 24, kQ3PixelTypeRGB24, kQ3EndianBig, kQ3EndianBig};
    TQ3TextureObject texture = Q3PixmapTexture_New(&pixmap);
    TQ3ShaderObject shader = Q3TextureShader_New(texture);
    TQ3AttributeSet set = Q3AttributeSet_New();
    // The attribute's value is the shader handle, so the call takes the address of the handle and
    // not the handle itself.
    ASSERT_EQ(Q3AttributeSet_Add(set, kQ3AttributeTypeSurfaceShader, &shader), kQ3Success);
    Square square(0.0f, 3.0f);
    // The record only points at the square's arrays and at this entry, so all of them must stay
    // alive until RenderView returns.
    TQ3TriMeshAttributeData uv{kQ3AttributeTypeSurfaceUV, square.uvs.data(), nullptr};
    TQ3TriMeshData data{};
    data.triMeshAttributeSet = set;
    data.numTriangles = 2;
    data.triangles = square.triangles.data();
    data.numPoints = 4;
    data.points = square.points.data();
    data.numVertexAttributeTypes = 1;
    data.vertexAttributeTypes = &uv;
    Q3BoundingBox_SetFromPoints3D(&data.bBox, data.points, 4, sizeof(TQ3Point3D));
    TQ3ShaderObject unlit = Q3NULLIllumination_New();
    RenderView([&] {
        // The illumination shader must come before the mesh, as it applies to what is submitted
        // after it. Without lighting, the texture's full green is expected.
        Q3Shader_Submit(unlit, view);
        Q3TriMesh_Submit(&data, view);
    });
    const Rgb centre = target.At(40, 30);
    EXPECT_LT(centre.r, 4);
    EXPECT_GT(centre.g, 250);
    for (TQ3Object o : {unlit, set, shader, texture, storage}) Q3Object_Dispose(o);
}

TEST_F(ViewRenderTest, PickedPixelsAreTheDrawnPixels) {
    PixmapTarget target(80, 60, kClear);
    Use(target);
    Square square(0.0f, 1.3f);
    TQ3TriMeshData data{};
    data.numTriangles = 2;
    data.triangles = square.triangles.data();
    data.numPoints = 4;
    data.points = square.points.data();
    Q3BoundingBox_SetFromPoints3D(&data.bBox, data.points, 4, sizeof(TQ3Point3D));
    // Drawing and picking share this lambda, so both see the same mesh under the same translation.
    // The push and pop keep the translation from adding up over repeated passes.
    auto submit = [&] {
        Q3Push_Submit(view);
        Q3TranslateTransform_Submit(&kOffset, view);
        Q3TriMesh_Submit(&data, view);
        Q3Pop_Submit(view);
    };
    TQ3ShaderObject unlit = Q3NULLIllumination_New();
    RenderView([&] {
        Q3Shader_Submit(unlit, view);
        submit();
    });
    Q3Object_Dispose(unlit);

    int disagreements = 0, drawnCount = 0;
    // Every third row keeps the cost down: 20 rows of 80 pixels are 1600 separate picks.
    for (int y = 0; y < 60; y += 3) {
        for (int x = 0; x < 80; ++x) {
            const bool drawn = !IsClear(target.At(x, y));
            // Both tolerances are 0, so only a point really on the surface counts. A wider
            // tolerance would report hits outside the drawn pixels.
            TQ3WindowPointPickData pd{{kQ3PickSortNearToFar, kQ3PickDetailMaskXYZ, 0}, {float(x), float(y)}, 0, 0};
            TQ3PickObject pick = Q3WindowPointPick_New(&pd);
            ASSERT_EQ(Q3View_StartPicking(view, pick), kQ3Success);
            do {
                submit();
            } while (Q3View_EndPicking(view) == kQ3ViewStatusRetraverse);
            TQ3Uns32 hits = 0;
            Q3Pick_GetNumHits(pick, &hits);
            Q3Object_Dispose(pick);
            drawnCount += drawn;
            disagreements += drawn != (hits > 0);
        }
    }
    // Without this, a blank image with no hits would agree with itself and pass.
    EXPECT_GT(drawnCount, 50);
    // Pixel centres on the very edge may round either way; nothing more.
    EXPECT_LE(disagreements, 2);
}

}  // namespace
}  // namespace gltest

namespace gltest {
namespace {

// The simulated loss of the device is a global switch that outlives a test. TearDown turns it off
// even when an assert ends the test early, so later tests get their device back.
class NoDeviceTest : public ViewRenderTest {
protected:
    void TearDown() override {
        q3::gl::SimulateNoGraphicsDevice(false);
        ViewRenderTest::TearDown();
    }
};

TEST_F(NoDeviceTest, RenderingFailsWhileBoundingAndPickingGoOn) {
    PixmapTarget target(20, 20, kClear);
    // The renderer and target are attached while the device is still there, so the failure below
    // comes from starting to render and not from the setup.
    Use(target);
    q3::gl::SimulateNoGraphicsDevice(true);
    Square square(0.0f, 1.0f);
    TQ3TriMeshData data{};
    data.numTriangles = 2;
    data.triangles = square.triangles.data();
    data.numPoints = 4;
    data.points = square.points.data();
    Q3BoundingBox_SetFromPoints3D(&data.bBox, data.points, 4, sizeof(TQ3Point3D));

    EXPECT_EQ(Q3View_StartRendering(view), kQ3Failure);
    EXPECT_EQ(LastError(), kQ3ErrorNoGraphicsDevice);
    // Submitting and ending after a failed start must be harmless and must not report the frame as
    // done.
    Q3TriMesh_Submit(&data, view);
    EXPECT_NE(Q3View_EndRendering(view), kQ3ViewStatusDone);
    EXPECT_EQ(target.pixels[0], 0);  // nothing written

    ASSERT_EQ(Q3View_StartBoundingBox(view, kQ3ComputeBoundsExact), kQ3Success);
    Q3TriMesh_Submit(&data, view);
    TQ3BoundingBox box;
    EXPECT_EQ(Q3View_EndBoundingBox(view, &box), kQ3ViewStatusDone);
    EXPECT_FLOAT_EQ(box.max.x, 1.0f);

    // The point is the middle of the 20 x 20 target, over the square. Its two triangles belong to
    // one mesh and give a single hit.
    TQ3WindowPointPickData pd{{kQ3PickSortNearToFar, kQ3PickDetailMaskXYZ, 0}, {10, 10}, 0, 0};
    TQ3PickObject pick = Q3WindowPointPick_New(&pd);
    ASSERT_EQ(Q3View_StartPicking(view, pick), kQ3Success);
    Q3TriMesh_Submit(&data, view);
    Q3View_EndPicking(view);
    TQ3Uns32 hits = 0;
    Q3Pick_GetNumHits(pick, &hits);
    EXPECT_EQ(hits, 1u);
    Q3Object_Dispose(pick);
}

}  // namespace
}  // namespace gltest
