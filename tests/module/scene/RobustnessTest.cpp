// Scripts that misuse the engine handles they are given, or hand the scene
// placement values that are no rotation or no position: nothing is lost
// beyond what the script itself broke.
#include <limits>
#include <utility>

#include "SceneFixture.h"

namespace orvex::scene_test {
namespace {

constexpr double kQuarterTurn = M_PI / 2;
const double kNaN = std::numeric_limits<double>::quiet_NaN();

class RobustnessTest : public SceneTest {
protected:
    Vec3 Forward(ObjectRef element) {
        return VectorOf(CallObject(element, "ObjectToWorldTransform", {Value::Obj(NewVector({0, 0, 1}))}));
    }
};

TEST_F(RobustnessTest, AHandlerDisposingTheBoundsViewSpoilsOnlyItsOwnComputation) {
    const host::ClassInfo* vandal = H().DefineScriptClass("Vandal", H().FindClass("Element3D"));
    H().SetClassHandler(vandal, "Render", [&](ObjectRef, const std::vector<Value>& args) {
        Q3Object_Dispose(static_cast<TQ3Object>(args.at(0).integer));
        return Value();
    });
    EXPECT_NE(CallObject(New("Vandal"), "ComputeBounds", {Value::Int(2)}), nullptr);
    ObjectRef object = NewObjectWith(CubeText(2));
    ExpectNear(VectorProperty(CallObject(object, "ComputeBounds", {Value::Int(2)}), "Maximum"), {1, 1, 1});
}

// The script lets go of the group while the group's member is being
// submitted: the group lasts until the computation is done, then goes.
TEST_F(RobustnessTest, AGroupDroppedFromItsMembersRenderLastsOutThePass) {
    const host::ClassInfo* dropper = H().DefineScriptClass("Dropper", H().FindClass("Object3D"));
    ObjectRef group = H().New("Group3D");  // the test's own lock, given up by the handler
    H().SetClassHandler(dropper, "Render", [&](ObjectRef self, const std::vector<Value>& args) {
        if (group != nullptr) H().Unlock(std::exchange(group, nullptr));
        TQ3Object shape = static_cast<TQ3Object>(H().Call(self, "GetShapeHandle", {Value::Int(0)}).result.integer);
        Q3Object_Submit(shape, static_cast<TQ3ViewObject>(args.at(0).integer));
        Q3Object_Dispose(shape);
        return Value();
    });
    ObjectRef member = New("Dropper");
    Call(member, "AddShapeFromString", {Value::Str(CubeText(2))});
    ObjectRef whole = group;
    Call(whole, "Append", {Value::Obj(member)});
    ObjectRef bounds = Keep(H().Call(whole, "ComputeBounds", {Value::Int(2)}));
    EXPECT_EQ(group, nullptr);
    EXPECT_FALSE(H().IsLive(whole));
    ExpectNear(VectorProperty(bounds, "Maximum"), {1, 1, 1});
    EXPECT_EQ(H().LockCount(member), 1);
}

// A handler that changes everything it can reach while it is being
// submitted: its own shapes, placement and bounds, and the group being walked.
TEST_F(RobustnessTest, AHandlerChangingEverythingDuringThePass) {
    const host::ClassInfo* chaos = H().DefineScriptClass("Chaos", H().FindClass("Object3D"));
    ObjectRef group = New("Group3D");
    int calls = 0;
    H().SetClassHandler(chaos, "Render", [&](ObjectRef self, const std::vector<Value>&) {
        if (++calls > 50) return Value();
        auto call = [&](ObjectRef target, const char* method, std::vector<Value> args) {
            CallResult result = H().Call(target, method, args);
            EXPECT_TRUE(result.ok) << method << ": " << result.error;
            if (result.result.kind == host::ValueKind::Object && result.result.object) H().Unlock(result.result.object);
        };
        call(self, "RemoveShape", {Value::Int(0)});
        call(self, "AddShapeFromString", {Value::Str(CubeText(calls)), Value::Int(0)});
        call(self, "Clone", {});
        for (const char* slot : {"Position", "Orientation", "ScaleVector", "Bounds"})
            H().SetProperty(self, slot, Value::Nil());
        call(self, "Yaw", {Value::Dbl(0.5)});
        call(group, "Remove", {Value::Obj(self)});
        call(group, "Append", {Value::Obj(self)});
        call(self, "UpdateBounds", {});
        call(group, "ComputeBounds", {Value::Int(1)});
        call(group, "Update", {});
        return Value();
    });
    for (int i = 0; i < 3; ++i) {
        ObjectRef member = New("Chaos");
        Call(member, "AddShapeFromString", {Value::Str(CubeText(2))});
        Call(group, "Append", {Value::Obj(member)});
    }
    ObjectRef bounds = New("Bounds3D");
    Set(bounds, "Type", Value::Int(2));
    Set(group, "Bounds", Value::Obj(bounds));
    Call(group, "UpdateBounds");
    EXPECT_NE(CallObject(group, "ComputeBounds", {Value::Int(2)}), nullptr);
    EXPECT_GT(calls, 3);
    EXPECT_EQ(Call(group, "Count").result.integer, 3);
}

// An orientation of all zeros is drawn as no turn; a turn made from it
// starts from no turn instead of vanishing in the product.
TEST_F(RobustnessTest, ATurnFromAZeroOrientationStartsFromNoTurn) {
    for (double w : {0.0, kNaN}) {
        ObjectRef element = New("Element3D");
        SetQuaternion(Get(element, "Orientation").object, w, 0, 0, 0);
        Call(element, "Yaw", {Value::Dbl(kQuarterTurn)});
        ExpectNear(Forward(element), {1, 0, 0}, 1e-5);
    }
}

// A group orientation that is no rotation acts as the identity for its
// members: they keep orientations of their own, and a later real turn is
// carried over from there.
TEST_F(RobustnessTest, AGroupOrientationThatIsNoRotationWipesOutNoMember) {
    ObjectRef group = New("Group3D");
    ObjectRef member = New("Element3D");
    Place(member, {0, 0, 1});
    Call(group, "Append", {Value::Obj(member)});
    ObjectRef orientation = Get(group, "Orientation").object;
    for (double w : {0.0, kNaN}) {
        SetQuaternion(orientation, w, 0, 0, 0);
        Call(group, "Update");
        ExpectNear(Forward(member), {0, 0, 2}, 1e-5);
        ExpectNear(PositionOf(member), {0, 0, 1}, 1e-5);
    }
    Call(group, "Yaw", {Value::Dbl(kQuarterTurn)});
    Call(group, "Update");
    ExpectNear(PositionOf(member), {1, 0, 0}, 1e-5);
    ExpectNear(Forward(member), {2, 0, 0}, 1e-5);
}

TEST_F(RobustnessTest, AGroupPositionThatIsNotFiniteMovesNoMember) {
    ObjectRef group = New("Group3D");
    ObjectRef member = New("Element3D");
    Place(member, {0, 0, 1});
    Call(group, "Append", {Value::Obj(member)});
    Place(group, {kNaN, 0, 0});
    Call(group, "Yaw", {Value::Dbl(kQuarterTurn)});
    Call(group, "Update");
    // Turned about the last finite position, the origin; not moved.
    ExpectNear(PositionOf(member), {1, 0, 0}, 1e-5);
    Place(group, {2, 0, 0});
    Call(group, "Update");
    ExpectNear(PositionOf(member), {3, 0, 0}, 1e-5);
}

}  // namespace
}  // namespace orvex::scene_test
