// Scripts that misuse the engine handles they are given, or hand the scene
// placement values that are no rotation or no position: nothing is lost
// beyond what the script itself broke.
#include <limits>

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
