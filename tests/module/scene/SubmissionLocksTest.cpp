// A pass over a group locks its groups, not its leaves: a bounds computation
// of a flat group changes no member's lock, and a leaf whose handler takes
// it out of the scene (its group held its last lock) ends there while the
// pass goes on with the others.
#include <map>

#include "SceneFixture.h"

namespace orvex::scene_test {
namespace {

using SubmissionLocksTest = SceneTest;

TEST_F(SubmissionLocksTest, BoundingAGroupLocksNoLeaf) {
    ObjectRef group = New("Group3D");
    std::vector<ObjectRef> members;
    for (int i = 0; i < 20; ++i) {
        ObjectRef member = NewObjectWith(CubeText(2));
        Place(member, {3.0 * i, 0, 0});
        Call(group, "Append", {Value::Obj(member)});
        members.push_back(member);
    }
    std::map<ObjectRef, int> changes;
    H().SetLockObserver([&](ObjectRef object, int) { ++changes[object]; });
    for (int type : {1, 2}) {
        ObjectRef bounds = Keep(H().Call(group, "ComputeBounds", {Value::Int(type)}));
        ASSERT_NE(bounds, nullptr);
        EXPECT_EQ(BoundsOf(bounds).type, type);
    }
    H().SetLockObserver(nullptr);
    for (ObjectRef member : members) EXPECT_EQ(changes[member], 0);
    ObjectRef bounds = CallObject(group, "ComputeBounds", {Value::Int(2)});
    ExpectNear(VectorProperty(bounds, "Minimum"), {-1, -1, -1});
    ExpectNear(VectorProperty(bounds, "Maximum"), {58, 1, 1});
}

TEST_F(SubmissionLocksTest, ALeafTakingItselfOutOfTheSceneFromItsHandler) {
    const host::ClassInfo* leaver = H().DefineScriptClass("Leaver", H().FindClass("Element3D"));
    ObjectRef group = New("Group3D");
    int calls = 0;
    H().SetClassHandler(leaver, "Render", [&](ObjectRef self, const std::vector<Value>&) {
        ++calls;
        // The group's lock is its last: it goes here, inside its own handler.
        H().Call(group, "Remove", {Value::Obj(self)});
        return Value();
    });
    ObjectRef first = NewObjectWith(CubeText(2));
    Call(group, "Append", {Value::Obj(first)});
    ObjectRef second = NewObjectWith(CubeText(4));
    Place(second, {10, 0, 0});
    Call(group, "Append", {Value::Obj(second)});
    ObjectRef gone = H().New("Leaver");
    Call(group, "Append", {Value::Obj(gone)});
    H().Unlock(gone);

    ObjectRef bounds = CallObject(group, "ComputeBounds", {Value::Int(2)});
    EXPECT_EQ(calls, 1);
    EXPECT_FALSE(H().IsLive(gone));
    EXPECT_EQ(Call(group, "Count").result.integer, 2);
    ExpectNear(VectorProperty(bounds, "Minimum"), {-1, -2, -2});
    ExpectNear(VectorProperty(bounds, "Maximum"), {12, 2, 2});
}

}  // namespace
}  // namespace orvex::scene_test
