// Group3D through the host: the member list and its locks, carrying the
// group's placement changes over to the members, nesting, nil and cycles.
#include <memory>

#include "LuaRuntime.h"
#include "SceneFixture.h"

namespace orvex::scene_test {
namespace {

constexpr double kQuarterTurn = M_PI / 2;

class Group3DTest : public SceneTest {
protected:
    int32_t Count(ObjectRef group) { return static_cast<int32_t>(Call(group, "Count").result.integer); }
    ObjectRef Item(ObjectRef group, int32_t index) { return CallObject(group, "Item", {Value::Int(index)}); }
    void Append(ObjectRef group, ObjectRef element) { Call(group, "Append", {Value::Obj(element)}); }
    void Update(ObjectRef group) { Call(group, "Update"); }
    // A group that the fixture does not hold: the caller owns its one lock.
    ObjectRef Loose(const char* className = "Group3D") {
        ObjectRef object = H().New(className);
        EXPECT_NE(object, nullptr);
        return object;
    }
    void Orient(ObjectRef element, const double q[4]) { SetQuaternion(Get(element, "Orientation").object, q[0], q[1], q[2], q[3]); }
    void OrientationOf(ObjectRef element, double q[4]) { QuaternionOf(Get(element, "Orientation").object, q); }
    // Updates and bounds passes with nothing changed in between.
    void Repeat(ObjectRef group) {
        for (int i = 0; i < 3; ++i) {
            Update(group);
            CallObject(group, "ComputeBounds", {Value::Int(2)});
            Call(group, "UpdateBounds");
        }
    }
};

TEST_F(Group3DTest, MembersKeepTheirOrderAndOneLockEach) {
    ObjectRef group = New("Group3D");
    ObjectRef a = New("Element3D");
    ObjectRef b = New("Object3D");
    Append(group, a);
    Append(group, b);
    EXPECT_EQ(Count(group), 2);
    EXPECT_EQ(H().LockCount(a), 2);
    EXPECT_EQ(Item(group, 0), a);
    EXPECT_EQ(Item(group, 1), b);
    EXPECT_EQ(H().LockCount(a), 3);  // Item hands out a lock of its own
    EXPECT_EQ(Item(group, -1), nullptr);
    EXPECT_EQ(Item(group, 2), nullptr);
}

TEST_F(Group3DTest, AssigningAnItemReplacesTheMemberInPlace) {
    ObjectRef group = New("Group3D");
    ObjectRef a = New("Element3D");
    ObjectRef b = New("Element3D");
    Append(group, a);
    EXPECT_TRUE(H().Assign(group, "Item", {Value::Int(0)}, Value::Obj(b)).ok);
    EXPECT_EQ(Item(group, 0), b);
    EXPECT_EQ(H().LockCount(a), 1);
    // Out of range: the list does not grow.
    EXPECT_TRUE(H().Assign(group, "Item", {Value::Int(1)}, Value::Obj(a)).ok);
    EXPECT_TRUE(H().Assign(group, "Item", {Value::Int(-1)}, Value::Obj(a)).ok);
    EXPECT_EQ(Count(group), 1);
    EXPECT_EQ(H().LockCount(a), 1);
}

TEST_F(Group3DTest, NilIsNeverAMember) {
    ObjectRef group = New("Group3D");
    ObjectRef a = New("Element3D");
    Append(group, nullptr);
    EXPECT_EQ(Count(group), 0);
    Append(group, a);
    EXPECT_TRUE(H().Assign(group, "Item", {Value::Int(0)}, Value::Nil()).ok);
    EXPECT_EQ(Item(group, 0), a);
    Set(group, "Position", Value::Obj(NewVector({1, 0, 0})));
    Update(group);
    ExpectNear(PositionOf(a), {1, 0, 0}, 0);
}

TEST_F(Group3DTest, AGroupCannotContainItself) {
    ObjectRef outer = New("Group3D");
    ObjectRef inner = New("Group3D");
    ObjectRef a = New("Element3D");
    Append(outer, inner);
    Append(inner, a);
    Append(outer, outer);
    Append(inner, outer);
    EXPECT_TRUE(H().Assign(inner, "Item", {Value::Int(0)}, Value::Obj(outer)).ok);
    EXPECT_EQ(Count(outer), 1);
    EXPECT_EQ(Count(inner), 1);
    EXPECT_EQ(Item(inner, 0), a);
    // The same element in two branches is no cycle.
    Append(outer, a);
    EXPECT_EQ(Count(outer), 2);
    EXPECT_NE(CallObject(outer, "ComputeBounds", {Value::Int(2)}), nullptr);
}

TEST_F(Group3DTest, RemoveByElementTakesTheLastOccurrence) {
    ObjectRef group = New("Group3D");
    ObjectRef a = New("Element3D");
    ObjectRef b = New("Element3D");
    Append(group, a);
    Append(group, b);
    Append(group, a);
    Call(group, "Remove", {Value::Obj(a)});
    ASSERT_EQ(Count(group), 2);
    EXPECT_EQ(Item(group, 0), a);
    EXPECT_EQ(Item(group, 1), b);
    const int locks = H().LockCount(a);
    Call(group, "Remove", {Value::Int(0)});
    EXPECT_EQ(H().LockCount(a), locks - 1);
    EXPECT_EQ(Item(group, 0), b);
    Call(group, "Remove", {Value::Int(1)});
    Call(group, "Remove", {Value::Int(-1)});
    Call(group, "Remove", {Value::Obj(a)});
    Call(group, "Remove", {Value::Nil()});
    EXPECT_EQ(Count(group), 1);
}

TEST_F(Group3DTest, ManyMembersGrowAndShrinkTheList) {
    ObjectRef group = New("Group3D");
    std::vector<ObjectRef> members;
    for (int i = 0; i < 40; ++i) {
        members.push_back(New("Element3D"));
        Append(group, members.back());
    }
    EXPECT_EQ(Count(group), 40);
    for (int i = 0; i < 35; ++i) Call(group, "Remove", {Value::Int(0)});
    ASSERT_EQ(Count(group), 5);
    for (int i = 0; i < 5; ++i) EXPECT_EQ(Item(group, i), members[35 + i]);
}

TEST_F(Group3DTest, DestroyingAGroupReleasesItsMembers) {
    ObjectRef group = New("Group3D");
    ObjectRef a = New("Element3D");
    Append(group, a);
    Append(group, a);
    EXPECT_EQ(H().LockCount(a), 3);
    Release(group);
    EXPECT_EQ(H().LockCount(a), 1);
}

TEST_F(Group3DTest, AMoveIsCarriedOverOnceAtTheNextUpdate) {
    ObjectRef group = New("Group3D");
    ObjectRef a = New("Element3D");
    Place(a, {0, 1, 0});
    Append(group, a);
    Place(group, {1, 0, 0});
    Place(group, {3, 0, 0});
    Update(group);
    ExpectNear(PositionOf(a), {3, 1, 0}, 0);
    Update(group);
    ExpectNear(PositionOf(a), {3, 1, 0}, 0);
}

TEST_F(Group3DTest, MembersAppendedBeforeTheUpdateTakePartInIt) {
    ObjectRef group = New("Group3D");
    ObjectRef early = New("Element3D");
    ObjectRef late = New("Element3D");
    Place(group, {2, 0, 0});
    Append(group, early);
    Update(group);
    Append(group, late);
    Update(group);
    ExpectNear(PositionOf(early), {2, 0, 0}, 0);
    ExpectNear(PositionOf(late), {0, 0, 0}, 0);
}

TEST_F(Group3DTest, AnElementTwiceInTheListMovesTwice) {
    ObjectRef group = New("Group3D");
    ObjectRef a = New("Element3D");
    Append(group, a);
    Append(group, a);
    Place(group, {1, 0, 0});
    Update(group);
    ExpectNear(PositionOf(a), {2, 0, 0}, 0);
}

TEST_F(Group3DTest, AQuarterYawSwingsAndTurnsTheMembers) {
    ObjectRef group = New("Group3D");
    ObjectRef a = New("Element3D");
    Place(group, {5, 0, 0});
    Update(group);
    Place(a, {5, 0, 1});
    Append(group, a);
    Call(group, "Yaw", {Value::Dbl(kQuarterTurn)});
    Update(group);
    ExpectNear(PositionOf(a), {6, 0, 0}, 1e-5);
    // The member's own forward axis turned with it.
    ObjectRef forward = CallObject(a, "ObjectToWorldTransform", {Value::Obj(NewVector({0, 0, 1}))});
    ExpectNear(VectorOf(forward), {7, 0, 0}, 1e-5);
}

TEST_F(Group3DTest, TheMoveIsCarriedOverBeforeTheTurn) {
    // The turn pivots about the group's new position.
    ObjectRef group = New("Group3D");
    ObjectRef a = New("Element3D");
    Place(a, {0, 0, 1});
    Append(group, a);
    Place(group, {10, 0, 0});
    Call(group, "Yaw", {Value::Dbl(kQuarterTurn)});
    Update(group);
    ExpectNear(PositionOf(a), {11, 0, 0}, 1e-5);
}

TEST_F(Group3DTest, TheGroupsScaleAndStylesStayWithTheGroup) {
    ObjectRef group = New("Group3D");
    ObjectRef a = New("Element3D");
    Place(a, {1, 2, 3});
    Append(group, a);
    Set(group, "Scale", Value::Dbl(2));
    Set(group, "NullShader", Value::Bool(true));
    Update(group);
    ExpectNear(PositionOf(a), {1, 2, 3}, 0);
    ExpectNear(VectorProperty(a, "ScaleVector"), {1, 1, 1}, 0);
    EXPECT_FALSE(Get(a, "NullShader").boolean);
}

TEST_F(Group3DTest, AMemberOfTwoGroupsFollowsBoth) {
    ObjectRef first = New("Group3D");
    ObjectRef second = New("Group3D");
    ObjectRef a = New("Element3D");
    Append(first, a);
    Append(second, a);
    Place(first, {1, 0, 0});
    Place(second, {0, 1, 0});
    Update(first);
    Update(second);
    ExpectNear(PositionOf(a), {1, 1, 0}, 0);
}

TEST_F(Group3DTest, NestedGroupsMoveRigidly) {
    ObjectRef outer = New("Group3D");
    ObjectRef inner = New("Group3D");
    ObjectRef a = New("Element3D");
    Place(a, {0, 0, 1});
    Append(inner, a);
    Append(outer, inner);
    Call(outer, "Yaw", {Value::Dbl(kQuarterTurn)});
    Place(outer, {0, 4, 0});
    // A bounds computation updates every group it meets, the inner one after the outer one.
    CallObject(outer, "ComputeBounds", {Value::Int(2)});
    ExpectNear(PositionOf(inner), {0, 4, 0}, 1e-5);
    ExpectNear(PositionOf(a), {1, 4, 0}, 1e-5);
}

TEST_F(Group3DTest, UpdateSurvivesNilPlacementOfGroupAndMembers) {
    ObjectRef group = New("Group3D");
    ObjectRef a = New("Element3D");
    Append(group, a);
    Set(a, "Position", Value::Nil());
    Set(a, "Orientation", Value::Nil());
    Place(group, {1, 0, 0});
    Call(group, "Yaw", {Value::Dbl(kQuarterTurn)});
    Update(group);
    ExpectNear(PositionOf(a), {1, 0, 0}, 1e-5);
    Set(group, "Position", Value::Nil());
    Set(group, "Orientation", Value::Nil());
    Update(group);  // nil reads as the origin and the identity: a change back
    ExpectNear(PositionOf(a), {0, 0, 0}, 1e-5);
}

// Releasing a chain of groups nested deeper than the stack could hold one
// destructor inside another.
TEST_F(Group3DTest, ADeepChainOfGroupsGoesWithItsRoot) {
    constexpr int kDepth = 100000;
    ObjectRef root = Loose();
    ObjectRef current = root;
    for (int i = 0; i < kDepth; ++i) {
        ObjectRef next = Loose();
        Append(current, next);
        H().Unlock(next);
        current = next;
    }
    EXPECT_EQ(Count(current), 0);
    H().Unlock(root);
    EXPECT_FALSE(H().IsLive(current));
    EXPECT_EQ(H().LiveInstanceCount(), 0u);
}

// The same from scripts, as they write it: the chains go when the script's
// values are collected.
TEST_F(Group3DTest, DeepChainsMadeByAScriptGoWhenItEnds) {
    const char* scripts[] = {
        R"lua(
            local root = Group3D.new(); local cur = root
            for i = 1, 100000 do local g = Group3D.new(); cur:Append(g); cur = g end
            assert(root:Count() == 1 and cur:Count() == 0)
        )lua",
        R"lua(
            local first = Picture.new(1, 1); local p = first
            for i = 1, 200000 do local m = Picture.new(1, 1); p.Mask = m; p = m end
            assert(first.Mask ~= nil and p.Mask == nil)
        )lua",
    };
    for (const char* script : scripts) {
        auto runtime = std::make_unique<host::LuaRuntime>();
        std::string error;
        EXPECT_TRUE(runtime->RunString(script, "=chain", &error)) << error;
        runtime->Collect();
        EXPECT_EQ(H().LiveInstanceCount(), 0u);
    }
}

// Built from the bottom up, each append puts the chain into a new group:
// the cycle check must not walk what is appended.
TEST_F(Group3DTest, AChainBuiltFromTheBottomUpKeepsRefusingCycles) {
    constexpr int kDepth = 30000;
    ObjectRef bottom = New("Group3D");
    ObjectRef top = bottom;
    H().Lock(top);
    for (int i = 0; i < kDepth; ++i) {
        ObjectRef group = Loose();
        Append(group, top);
        H().Unlock(top);
        top = group;
    }
    EXPECT_EQ(Count(top), 1);
    Append(bottom, top);  // a cycle through the whole chain
    EXPECT_EQ(Count(bottom), 0);
    Append(top, bottom);  // the bottom twice below the top is no cycle
    EXPECT_EQ(Count(top), 2);
    H().Unlock(top);
    EXPECT_EQ(H().LockCount(bottom), 1);
}

// The cycle check follows every group an element stands in, once per entry,
// and forgets a group's holds when it lets go (removal, replacement, its end).
TEST_F(Group3DTest, ACycleThroughAnyHolderIsRefused) {
    ObjectRef shared = New("Group3D");
    ObjectRef first = New("Group3D");
    ObjectRef second = New("Group3D");
    ObjectRef outer = New("Group3D");
    Append(first, shared);
    Append(first, shared);
    Append(second, shared);
    Append(outer, first);
    auto refused = [&](ObjectRef holder) {
        const int32_t before = Count(shared);
        Append(shared, holder);
        const bool refusedNow = Count(shared) == before;
        if (!refusedNow) Call(shared, "Remove", {Value::Obj(holder)});
        return refusedNow;
    };
    EXPECT_TRUE(refused(first));
    EXPECT_TRUE(refused(second));
    EXPECT_TRUE(refused(outer));
    Call(first, "Remove", {Value::Int(0)});
    EXPECT_TRUE(refused(outer)) << "first still holds shared once";
    Call(first, "Remove", {Value::Obj(shared)});
    EXPECT_FALSE(refused(outer));
    EXPECT_FALSE(refused(first));
    EXPECT_TRUE(refused(second));
    ObjectRef other = New("Element3D");
    EXPECT_TRUE(H().Assign(second, "Item", {Value::Int(0)}, Value::Obj(other)).ok);
    EXPECT_FALSE(refused(second));
    EXPECT_TRUE(H().Assign(second, "Item", {Value::Int(0)}, Value::Obj(shared)).ok);
    EXPECT_TRUE(refused(second));
    ObjectRef last = Loose();
    Append(last, second);
    EXPECT_TRUE(refused(last));
    H().Unlock(last);
    // A group that goes forgets its holds: one made next, perhaps at its address, holds nothing.
    ObjectRef fresh = New("Group3D");
    EXPECT_FALSE(refused(fresh));
}

// A group whose handle is a member's own placement object moves the other
// members with it, once; passes with nothing changed change nothing.
TEST_F(Group3DTest, AGroupSharingAPositionWithAMemberMovesEveryMemberOnce) {
    ObjectRef group = New("Group3D");
    ObjectRef leader = New("Element3D");
    ObjectRef follower = New("Element3D");
    Place(follower, {0, 1, 0});
    Append(group, leader);
    Append(group, follower);
    Set(group, "Position", Get(leader, "Position"));
    Place(leader, {1, 0, 0});
    Repeat(group);
    ExpectNear(PositionOf(leader), {1, 0, 0}, 0);
    ExpectNear(PositionOf(follower), {1, 1, 0}, 0);
    Place(group, {3, 0, 0});
    Repeat(group);
    ExpectNear(PositionOf(leader), {3, 0, 0}, 0);
    ExpectNear(PositionOf(follower), {3, 1, 0}, 0);
}

TEST_F(Group3DTest, AGroupSharingAnOrientationWithAMemberTurnsEveryMemberOnce) {
    ObjectRef group = New("Group3D");
    ObjectRef leader = New("Element3D");
    ObjectRef follower = New("Element3D");
    Place(leader, {0, 0, 1});
    Place(follower, {0, 0, 2});
    Append(group, leader);
    Append(group, follower);
    Set(group, "Orientation", Get(leader, "Orientation"));
    Call(group, "Yaw", {Value::Dbl(kQuarterTurn)});
    Repeat(group);
    const double quarter[4] = {std::cos(kQuarterTurn / 2), 0, std::sin(kQuarterTurn / 2), 0};
    double q[4];
    for (ObjectRef member : {leader, follower}) {
        OrientationOf(member, q);
        for (int i = 0; i < 4; ++i) EXPECT_NEAR(q[i], quarter[i], 1e-6);
    }
    ExpectNear(PositionOf(leader), {1, 0, 0}, 1e-6);  // swung about the group, turned once
    ExpectNear(PositionOf(follower), {2, 0, 0}, 1e-6);
}

// Deeper sharing: the outer group's handle is a grandchild's position, and a
// nested group's handle is its holder's. Each move is carried over once to
// every element, however the updates of the nested groups come.
TEST_F(Group3DTest, HandlesSharedAcrossNestedGroupsMoveEveryElementOnce) {
    ObjectRef outer = New("Group3D");
    ObjectRef inner = New("Group3D");
    ObjectRef leaf = New("Element3D");
    ObjectRef sibling = New("Element3D");
    ObjectRef cousin = New("Element3D");
    Append(outer, inner);
    Append(outer, cousin);
    Append(inner, leaf);
    Append(inner, sibling);
    Set(outer, "Position", Get(leaf, "Position"));
    Place(leaf, {1, 0, 0});
    Repeat(outer);
    ExpectNear(PositionOf(leaf), {1, 0, 0}, 0);
    ExpectNear(PositionOf(sibling), {1, 0, 0}, 0);
    ExpectNear(PositionOf(inner), {1, 0, 0}, 0);
    ExpectNear(PositionOf(cousin), {1, 0, 0}, 0);

    ObjectRef nested = New("Group3D");
    ObjectRef member = New("Element3D");
    Append(outer, nested);
    Append(nested, member);
    Set(nested, "Position", Get(outer, "Position"));
    Repeat(outer);
    ExpectNear(PositionOf(member), {1, 0, 0}, 0);  // the nested handle went from the origin to (1, 0, 0)
    Place(outer, {2, 0, 0});
    Repeat(outer);
    ExpectNear(PositionOf(member), {2, 0, 0}, 0);
    ExpectNear(PositionOf(cousin), {2, 0, 0}, 0);
    ExpectNear(PositionOf(sibling), {2, 0, 0}, 0);
}

}  // namespace
}  // namespace orvex::scene_test
