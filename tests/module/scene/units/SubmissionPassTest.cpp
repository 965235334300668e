// SubmitElement inside passes of a view of the test's own: script elements
// submit a square from their Render handlers, and the pass shows what the
// element put around it (pick identity, back-facing style, unlit shader) and
// that none of it outlives the element's push and pop.
#include <cmath>
#include <cstdint>
#include <map>
#include <memory>
#include <vector>

#include "LinkedModuleFixture.h"
#include "plugin/EngineUse.h"
#include "scene/Submission.h"

namespace orvex::linked_test {
namespace {

constexpr uint32_t kSize = 64;

// A square of edge 2 in the element's z = 0 plane, facing +z (towards the
// camera) or -z, with a diffuse colour.
class Square {
public:
    Square(bool facingCamera, TQ3ColorRGB colour) : set_(Q3AttributeSet_New()) {
        points_ = {{-1, -1, 0}, {1, -1, 0}, {1, 1, 0}, {-1, 1, 0}};
        if (facingCamera) {
            triangles_ = {{{0, 1, 2}}, {{0, 2, 3}}};
        } else {
            triangles_ = {{{0, 2, 1}}, {{0, 3, 2}}};
        }
        Q3AttributeSet_Add(set_, kQ3AttributeTypeDiffuseColor, &colour);
    }
    ~Square() { Q3Object_Dispose(set_); }
    Square(const Square&) = delete;
    Square& operator=(const Square&) = delete;

    void Submit(TQ3ViewObject view) {
        TQ3TriMeshData data{};
        data.triMeshAttributeSet = set_;
        data.numTriangles = static_cast<TQ3Uns32>(triangles_.size());
        data.triangles = triangles_.data();
        data.numPoints = static_cast<TQ3Uns32>(points_.size());
        data.points = points_.data();
        Q3BoundingBox_SetFromPoints3D(&data.bBox, data.points, data.numPoints, sizeof(TQ3Point3D));
        Q3TriMesh_Submit(&data, view);
    }

private:
    TQ3AttributeSet set_;
    std::vector<TQ3Point3D> points_;
    std::vector<TQ3TriMeshTriangleData> triangles_;
};

class SubmissionPassTest : public LinkedModuleTest {
protected:
    void SetUp() override {
        LinkedModuleTest::SetUp();
        ScriptClass("Painter", "Element3D");
        keeper_ = H().New("Element3D");  // keeps the engine running while the view exists
        view_ = Q3View_New();
        TQ3ViewAngleAspectCameraData camera{};
        camera.cameraData.placement = {{0, 0, 10}, {0, 0, 0}, {0, 1, 0}};
        camera.cameraData.range = {1, 100};
        camera.cameraData.viewPort = {{-1, 1}, 2, 2};
        camera.fov = kQ3Pi / 3;
        camera.aspectRatioXToY = 1;
        TQ3CameraObject cameraObject = Q3ViewAngleAspectCamera_New(&camera);
        Q3View_SetCamera(view_, cameraObject);
        Q3Object_Dispose(cameraObject);
        pixels_.assign(kSize * kSize, 0);
        TQ3PixmapDrawContextData target{};
        target.drawContextData.clearImageMethod = kQ3ClearMethodWithColor;
        target.drawContextData.clearImageColor = {1, 0, 0, 1};  // blue
        target.pixmap = {pixels_.data(), kSize, kSize, kSize * 4, 32, kQ3PixelTypeARGB32, kQ3EndianBig,
                         kQ3EndianLittle};
        context_ = Q3PixmapDrawContext_New(&target);
        ASSERT_EQ(Q3View_SetDrawContext(view_, context_), kQ3Success);
    }
    void TearDown() override {
        squares_.clear();
        for (TQ3Object object : {context_, view_}) Q3Object_Dispose(object);
        H().Unlock(keeper_);
        LinkedModuleTest::TearDown();
    }

    // A painter element at x whose Render handler submits its square and counts the call.
    ObjectRef Painter(double x, bool facingCamera, TQ3ColorRGB colour = {1, 0, 0}) {
        ObjectRef element = H().New("Painter");
        host::CallResult position = H().GetProperty(element, "Position");
        Set(position.result.object, "X", Value::Dbl(x));
        H().Unlock(position.result.object);
        Square* square = squares_.emplace_back(std::make_unique<Square>(facingCamera, colour)).get();
        H().SetInstanceHandler(element, "Render", [this, square, element](ObjectRef self, const std::vector<Value>& args) {
            EXPECT_EQ(self, element);
            ++renders_[self];
            square->Submit(static_cast<TQ3ViewObject>(args.at(0).integer));
            return Value();
        });
        return element;
    }

    ObjectRef Group(const std::vector<ObjectRef>& members) {
        ObjectRef group = H().New("Group3D");
        for (ObjectRef member : members) {
            Call(group, "Append", {Value::Obj(member)});
            H().Unlock(member);  // the group holds the only lock now
        }
        return group;
    }

    // The pick identities hit at the window point, near to far.
    std::vector<TQ3PickID> Pick(ObjectRef scene, float x, float y) {
        TQ3WindowPointPickData data{};
        data.data.sort = kQ3PickSortNearToFar;
        data.data.mask = kQ3PickDetailMaskPickID;
        data.point = {x, y};
        data.vertexTolerance = data.edgeTolerance = 1;
        TQ3PickObject pick = Q3WindowPointPick_New(&data);
        std::vector<TQ3PickID> ids;
        if (Q3View_StartPicking(view_, pick) != kQ3Success) {
            ADD_FAILURE() << "no pick pass: " << Q3Error_Get(nullptr);
        } else {
            int passes = 0;
            do {
                // The view's own default, as the view control submits it: back faces removed.
                Q3BackfacingStyle_Submit(kQ3BackfacingStyleRemove, view_);
                SubmitElement(scene, view_);
            } while (Q3View_EndPicking(view_) == kQ3ViewStatusRetraverse && ++passes < 10);
            TQ3Uns32 hits = 0;
            Q3Pick_GetNumHits(pick, &hits);
            for (TQ3Uns32 i = 0; i < hits; ++i) {
                TQ3PickID id = 0;
                Q3Pick_GetPickDetailData(pick, i, kQ3PickDetailMaskPickID, &id);
                ids.push_back(id);
            }
        }
        Q3Object_Dispose(pick);
        return ids;
    }

    // Renders with an ambient light of half brightness and back faces removed;
    // false when there is no renderer here.
    bool Render(ObjectRef scene) {
        TQ3GroupObject lights = Q3LightGroup_New();
        TQ3LightData ambient{kQ3True, 0.5f, {1, 1, 1}};
        TQ3LightObject light = Q3AmbientLight_New(&ambient);
        Q3Group_AddObject(lights, light);
        Q3View_SetLightGroup(view_, lights);
        TQ3RendererObject renderer = Q3Renderer_NewFromType(kQ3RendererTypeInteractive);
        Q3View_SetRenderer(view_, renderer);
        for (TQ3Object object : {light, lights, renderer}) Q3Object_Dispose(object);
        if (Q3View_StartRendering(view_) != kQ3Success) return false;
        int passes = 0;
        do {
            Q3BackfacingStyle_Submit(kQ3BackfacingStyleRemove, view_);
            SubmitElement(scene, view_);
        } while (Q3View_EndRendering(view_) == kQ3ViewStatusRetraverse && ++passes < 10);
        return true;
    }

    // Red of the pixel over the world point (x, 0, 0).
    uint32_t PixelAt(double x) const {
        const double pixelsPerUnit = (kSize / 2.0) / (10 * std::tan(kQ3Pi / 6));
        const uint32_t column = static_cast<uint32_t>(kSize / 2.0 + x * pixelsPerUnit);
        return pixels_[(kSize / 2) * kSize + column];
    }

    static TQ3PickID IdOf(ObjectRef element) { return reinterpret_cast<TQ3PickID>(element); }

    std::map<ObjectRef, int> renders_;

private:
    ObjectRef keeper_ = nullptr;
    TQ3ViewObject view_ = 0;
    TQ3DrawContextObject context_ = 0;
    std::vector<uint32_t> pixels_;
    std::vector<std::unique_ptr<Square>> squares_;
};

// Squares facing away from the camera, all at the same place: only the one
// whose element draws back faces is hit, in either order, and it carries the
// element's own reference; the invisible one is neither hit nor asked to render.
TEST_F(SubmissionPassTest, PickIdentityAndBackFacesBelongToTheElement) {
    for (bool backFacesFirst : {true, false}) {
        SCOPED_TRACE(backFacesFirst ? "back-face element first" : "back-face element last");
        renders_.clear();
        ObjectRef flipped = Painter(0, false);
        Set(flipped, "RenderBackFaces", Value::Bool(true));
        ObjectRef plain = Painter(0, false);
        ObjectRef hidden = Painter(0, true);
        Set(hidden, "RenderBackFaces", Value::Bool(true));
        Set(hidden, "Visible", Value::Bool(false));
        ObjectRef scene = backFacesFirst ? Group({flipped, plain, hidden}) : Group({hidden, plain, flipped});

        EXPECT_EQ(Pick(scene, kSize / 2, kSize / 2), std::vector<TQ3PickID>{IdOf(flipped)});
        EXPECT_GE(renders_[flipped], 1);
        EXPECT_GE(renders_[plain], 1);
        EXPECT_EQ(renders_[hidden], 0);
        H().Unlock(scene);
    }
}

TEST_F(SubmissionPassTest, AMemberListedTwiceIsSubmittedTwice) {
    ObjectRef twice = Painter(0, true);
    H().Lock(twice);  // one lock for each entry
    ObjectRef scene = Group({twice, twice});
    EXPECT_EQ(Pick(scene, kSize / 2, kSize / 2), (std::vector<TQ3PickID>{IdOf(twice), IdOf(twice)}));
    H().Unlock(scene);
}

TEST_F(SubmissionPassTest, EachMemberIsPickedAsItself) {
    ObjectRef left = Painter(-2, true);
    ObjectRef right = Painter(2, true);
    ObjectRef scene = Group({left, right});
    const float pixelsPerUnit = (kSize / 2.0f) / (10 * std::tan(kQ3Pi / 6));
    EXPECT_EQ(Pick(scene, kSize / 2 - 2 * pixelsPerUnit, kSize / 2), std::vector<TQ3PickID>{IdOf(left)});
    EXPECT_EQ(Pick(scene, kSize / 2 + 2 * pixelsPerUnit, kSize / 2), std::vector<TQ3PickID>{IdOf(right)});
    EXPECT_TRUE(Pick(scene, kSize / 2, kSize / 2).empty());
    Set(left, "Visible", Value::Bool(false));
    EXPECT_TRUE(Pick(scene, kSize / 2 - 2 * pixelsPerUnit, kSize / 2).empty());
    H().Unlock(scene);
}

// The unlit element shows its full colour; the element after it is lit again
// (half the red under a half-bright ambient light), and the back-facing
// style of the first does not let the second's back face through.
TEST_F(SubmissionPassTest, TheUnlitShaderEndsWithItsElement) {
    ObjectRef unlit = Painter(-2, true);
    Set(unlit, "NullShader", Value::Bool(true));
    Set(unlit, "RenderBackFaces", Value::Bool(true));
    ObjectRef lit = Painter(2, true);
    ObjectRef turnedAway = Painter(0, false);
    ObjectRef hidden = Painter(0, true);
    Set(hidden, "Visible", Value::Bool(false));
    ObjectRef scene = Group({unlit, lit, turnedAway, hidden});
    auto red = [](uint32_t pixel) { return (pixel >> 16) & 0xFF; };
    auto greenBlue = [](uint32_t pixel) { return (pixel & 0xFF) + ((pixel >> 8) & 0xFF); };
    // The second time the shared shader is gone (a script disposed it through
    // a handle it guessed) and is made again.
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        if (round == 1) {
            ASSERT_EQ(Q3Object_Dispose(NullIlluminationShader), kQ3Success);
        }
        if (!Render(scene)) {
            H().Unlock(scene);
            GTEST_SKIP() << "no interactive renderer here: " << Q3Error_Get(nullptr);
        }
        EXPECT_GE(red(PixelAt(-2)), 250u);
        EXPECT_LE(greenBlue(PixelAt(-2)), 4u);
        EXPECT_NEAR(static_cast<double>(red(PixelAt(2))), 128, 30);
        EXPECT_LE(greenBlue(PixelAt(2)), 4u);
        // The square facing away is culled by the view's default, and the
        // invisible one is not drawn: the clear colour shows.
        EXPECT_EQ(red(PixelAt(0)), 0u);
        EXPECT_GE(PixelAt(0) & 0xFF, 250u);
        EXPECT_EQ(renders_[hidden], 0);
    }
    H().Unlock(scene);
}

}  // namespace
}  // namespace orvex::linked_test
