// The engine view a control makes, seen from inside: its own lights follow
// the stored settings, and every change of the camera's placement, range,
// field of view or aspect ratio refreshes the world-to-frustum matrix and
// marks the visible volume's planes stale. The control here stands on no
// window, so it has no device context to draw into.
#include <cmath>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "../../scene/units/LinkedModuleFixture.h"
#include "OsWindows.h"
#include "control/OrvexSpace.h"
#include "control/SpaceRedraw.h"
#include "control/SpaceSettings.h"
#include "scene/Element3D.h"

namespace orvex::linked_test {
namespace {

using ControlFn = void (*)(NIMBObject);

// Debug sink callback: the second argument is the vector registered with OsSetDebugSink, and the
// text is copied into it.
void Collect(const char* text, void* lines) { static_cast<std::vector<std::string>*>(lines)->push_back(text); }

// Gives each test an opened control, its data record and a log of the debug messages. The sink
// holds a pointer to lines_, so TearDown has to unregister it before the fixture goes away.
class EngineViewTest : public LinkedModuleTest {
protected:
    void SetUp() override {
        LinkedModuleTest::SetUp();
        OsSetDebugSink(&Collect, &lines_);
        control_ = H().New("OrvexSpace");
        ASSERT_NE(control_, nullptr);
        view_ = SpaceRecord(control_);
        Behaviour(kNIMBBehaviourOpen);
    }
    void TearDown() override {
        // Mirrors SetUp in reverse: the control is closed before it is unlocked, and the sink
        // stays until both are done so that their messages still have somewhere to go.
        Behaviour(kNIMBBehaviourClose);
        H().Unlock(control_);
        OsSetDebugSink(nullptr, nullptr);
        LinkedModuleTest::TearDown();
    }

    // The host returns the behaviour as a general pointer; the cast suits only slots whose
    // function takes the control and nothing else.
    void Behaviour(int slot) { reinterpret_cast<ControlFn>(H().Behaviour(control_, slot))(control_); }

    // Builds the engine view and uses up the two messages expected from a control without a
    // window. Clearing the log afterwards lets a test see whether later steps add any message of
    // their own.
    void MakeEngineView() {
        CreateEngineView(*view_, kBounds, control_);
        const std::vector<std::string> expected = {"ORVEX Assertion Failure in View3D:871\n",
                                                   "ORVEX Assertion Failure in View3D:874\n"};
        EXPECT_EQ(lines_, expected) << "no window: no device context, no draw context";
        lines_.clear();
    }

    // The light at a position of the view's light group.
    TQ3LightData LightAt(int position, TQ3Vector3D* direction = nullptr) {
        TQ3GroupPosition at = 0;
        Q3Group_GetFirstPosition(view_->LightGroup, &at);
        // The tests use position 0 for the ambient light and 1 for the flood light.
        for (int i = 0; i < position; ++i) Q3Group_GetNextPosition(view_->LightGroup, &at);
        TQ3Object light = 0;
        Q3Group_GetPositionObject(view_->LightGroup, at, &light);
        TQ3LightData data{};
        EXPECT_EQ(Q3Light_GetData(light, &data), kQ3Success) << "position " << position;
        if (direction) Q3DirectionalLight_GetDirection(light, direction);
        // Q3Group_GetPositionObject returned a reference of its own, which is given back here; the
        // light stays in the group.
        if (light) Q3Object_Dispose(light);
        return data;
    }

    static constexpr NIMBRect kBounds{0, 0, 100, 200};  // top, left, bottom, right
    NIMBObject control_ = nullptr;
    OrvexSpaceData* view_ = nullptr;
    std::vector<std::string> lines_;
};

// Stored settings and the engine values they should lead to. Brightness is a percentage, so 90
// becomes 0.9, and colours are 0xRRGGBB, so 0x000080 becomes a blue of 128/255.
struct ViewLights {
    int32_t ambient, ambientColor, flood, floodColor;
    bool ambientOn, floodOn;
    TQ3ColorRGB ambientRGB, floodRGB;
};

TEST_F(EngineViewTest, OwnLightsTakeTheStoredColoursAndAreOnOnlyWhenBright) {
    const ViewLights cases[] = {
        {30, 0xFFFFFF, 90, 0xFFFFFF, true, true, {1, 1, 1}, {1, 1, 1}},
        {0, 0xFF0000, 50, 0x00FF00, false, true, {1, 0, 0}, {0, 1, 0}},
        {100, 0x000080, 0, 0x336699, true, false, {0, 0, 128 / 255.0f}, {0x33 / 255.0f, 0x66 / 255.0f, 0x99 / 255.0f}},
    };
    for (const ViewLights& c : cases) {
        SCOPED_TRACE(c.ambient);
        view_->AmbientLight = c.ambient;
        view_->AmbientColor = c.ambientColor;
        view_->FloodLight = c.flood;
        view_->FloodColor = c.floodColor;
        // The view is built anew for each case, on the same control, because the settings above
        // are read while it is being made.
        MakeEngineView();
        const TQ3LightData ambient = LightAt(0);
        TQ3Vector3D direction{};
        const TQ3LightData flood = LightAt(1, &direction);
        // A brightness of 0 must switch the light off, while its colour is still carried over.
        EXPECT_EQ(ambient.isOn == kQ3True, c.ambientOn);
        EXPECT_FLOAT_EQ(ambient.brightness, c.ambient / 100.0f);
        EXPECT_FLOAT_EQ(ambient.color.r, c.ambientRGB.r);
        EXPECT_FLOAT_EQ(ambient.color.g, c.ambientRGB.g);
        EXPECT_FLOAT_EQ(ambient.color.b, c.ambientRGB.b);
        EXPECT_EQ(flood.isOn == kQ3True, c.floodOn);
        EXPECT_FLOAT_EQ(flood.brightness, c.flood / 100.0f);
        EXPECT_FLOAT_EQ(flood.color.r, c.floodRGB.r);
        EXPECT_FLOAT_EQ(flood.color.g, c.floodRGB.g);
        EXPECT_FLOAT_EQ(flood.color.b, c.floodRGB.b);
        // The length is about 0.849, so y comes to about -0.942. Only y is compared.
        const float length = std::sqrt(0.18f * 0.18f + 0.8f * 0.8f + 0.22f * 0.22f);
        EXPECT_NEAR(direction.y, -0.8f / length, 1e-6f) << "the opening flood direction, normalised";
    }
}

TEST_F(EngineViewTest, EveryCameraChangeRefreshesTheVisibleVolume) {
    MakeEngineView();
    // Puts the camera in place first, so that the first change below is measured against a settled
    // camera.
    PlaceCamera(*view_);
    // The changes add up: each one starts from the camera the previous one left. The size case
    // widens the bounds from 200 by 100 to 400 by 100, which takes the aspect ratio from 2 to 4.
    const std::pair<const char*, std::function<void()>> changes[] = {
        {"Hither", [&] { SetHither(control_, 0, 20); }},
        {"Yon", [&] { SetYon(control_, 0, 300); }},
        {"FieldOfView", [&] { SetFieldOfView(control_, 0, 90); }},
        {"size", [&] { ResizeDrawContext(*view_, NIMBRect{0, 0, 100, 400}); }},
        {"camera element", [&] {
             // The element is moved first, and PlaceCamera then carries its new position over to
             // the engine's camera.
             TranslateBy(*ElementRecord(view_->Camera), TQ3Vector3D{0, 0, 5});
             PlaceCamera(*view_);
         }},
    };
    for (const auto& [what, change] : changes) {
        SCOPED_TRACE(what);
        TQ3Matrix4x4 before{};
        Q3Camera_GetWorldToFrustum(view_->EngineCamera, &before);
        // Plants values that a refresh has to replace: planes marked valid and a matrix of zeros.
        // Without this, leftovers from the previous change could pass for a refresh.
        view_->FrustumPlanesValid = true;
        std::memset(&view_->WorldToFrustum, 0, sizeof view_->WorldToFrustum);
        change();
        TQ3Matrix4x4 now{};
        Q3Camera_GetWorldToFrustum(view_->EngineCamera, &now);
        // Shows that the change really reached the engine's camera; otherwise the next check could
        // hold for a matrix that never moved.
        EXPECT_NE(std::memcmp(&before, &now, sizeof now), 0) << "the camera changed";
        EXPECT_EQ(std::memcmp(&view_->WorldToFrustum, &now, sizeof now), 0);
        EXPECT_FALSE(view_->FrustumPlanesValid);
    }
    // MakeEngineView emptied the log, so any line here would come from the changes themselves.
    EXPECT_TRUE(lines_.empty());
}

}  // namespace
}  // namespace orvex::linked_test
