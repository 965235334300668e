// Group3D through the host: the member list and its locks, carrying the
// group's placement changes over to the members, nesting, nil and cycles.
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

}  // namespace
}  // namespace orvex::scene_test
