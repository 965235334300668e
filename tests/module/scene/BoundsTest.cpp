// Submission and bounds through the host: ComputeBounds and UpdateBounds of
// objects and groups, the Render event with the pass's view, visibility, and
// the module-wide engine objects.
#include "SceneFixture.h"

namespace orvex::scene_test {
namespace {

// Drives bounds passes from the script side: each test builds elements through the host, runs
// ComputeBounds or UpdateBounds on them, and reads the resulting Bounds3D back as a BoundsRecord
// or through its vector properties. Type 1 asks for a sphere and type 2 for a box. ComputeBounds
// answers a separate Bounds3D, whereas UpdateBounds fills the one attached to the element
// beforehand. Script classes with a Render handler observe or disturb a pass from inside. Their
// handlers capture test locals by reference, so those locals must outlive every pass that can
// reach the handler.
class BoundsTest : public SceneTest {
protected:
    // Goes through the host by method name, as a script would; the type is passed on unchecked, so
    // tests can also ask for types that compute nothing.
    ObjectRef Compute(ObjectRef element, int32_t type) {
        return CallObject(element, "ComputeBounds", {Value::Int(type)});
    }
    // Sets the type before attaching, because UpdateBounds takes no argument and the attached
    // object's own Type decides between sphere and box. The returned reference is the same object
    // the element holds, so a test can read it after an update.
    ObjectRef AttachBounds(ObjectRef element, int32_t type) {
        ObjectRef bounds = New("Bounds3D");
        Set(bounds, "Type", Value::Int(type));
        Set(element, "Bounds", Value::Obj(bounds));
        return bounds;
    }
};

// The cube reaches 50 from its centre, doubled to 100 by the scale. With the centre at x = 10 that
// gives 10 - 100 = -90 and 10 + 100 = 110; y and z stay symmetric about 0.
TEST_F(BoundsTest, BoxOfAMovedAndScaledCube) {
    ObjectRef object = NewObjectWith(CubeText(100));
    Place(object, {10, 0, 0});
    Set(object, "Scale", Value::Dbl(2));
    ObjectRef bounds = Compute(object, 2);
    ASSERT_NE(bounds, nullptr);
    BoundsRecord record = BoundsOf(bounds);
    EXPECT_EQ(record.type, 2);
    EXPECT_FALSE(record.box.isEmpty);
    // A box pass flags the sphere as empty, so the representation that was not computed cannot be
    // taken for a real one.
    EXPECT_TRUE(record.sphere.isEmpty);
    ExpectNear(VectorProperty(bounds, "Minimum"), {-90, -100, -100});
    ExpectNear(VectorProperty(bounds, "Maximum"), {110, 100, 100});
    // Not stored in the element.
    EXPECT_EQ(Get(object, "Bounds").object, nullptr);
}

TEST_F(BoundsTest, SphereOfACubeMarksTheBoxEmpty) {
    ObjectRef object = NewObjectWith(CubeText(2));
    Place(object, {0, 5, 0});
    ObjectRef bounds = Compute(object, 1);
    BoundsRecord record = BoundsOf(bounds);
    EXPECT_EQ(record.type, 1);
    EXPECT_TRUE(record.box.isEmpty);
    EXPECT_FALSE(record.sphere.isEmpty);
    ExpectNear(VectorProperty(bounds, "Center"), {0, 5, 0}, 1e-3);
    // The sphere holds every corner of the cube.
    EXPECT_GE(Get(bounds, "Radius").number, std::sqrt(3.0) - 1e-3);
}

// The box starts at the origin and is 4 long in x. A quarter yaw takes x to -z and z to x, so the
// far corner (4, 1, 1) lands at (1, 1, -4). Bounds that ignored the turn would still reach x = 4.
TEST_F(BoundsTest, TheTurnIsPartOfTheBounds) {
    ObjectRef object = NewObjectWith(BoxText({0, 0, 0}, {4, 1, 1}));
    Call(object, "Yaw", {Value::Dbl(M_PI / 2)});
    ObjectRef bounds = Compute(object, 2);
    ExpectNear(VectorProperty(bounds, "Minimum"), {0, 0, -4});
    ExpectNear(VectorProperty(bounds, "Maximum"), {1, 1, 0});
}

TEST_F(BoundsTest, OtherTypesComputeNothing) {
    ObjectRef object = NewObjectWith(CubeText(100));
    // Values just below, just above and well outside the two known types. Each still answers an
    // object carrying the requested type, with coordinates left at zero.
    for (int32_t type : {0, 3, -1}) {
        ObjectRef bounds = Compute(object, type);
        ASSERT_NE(bounds, nullptr);
        BoundsRecord record = BoundsOf(bounds);
        EXPECT_EQ(record.type, type);
        EXPECT_EQ(record.box.max.x, 0);
        // Neither flag is set, which tells "nothing was computed" apart from "computed and found
        // empty": a real pass of type 1 or 2 marks at least one representation empty.
        EXPECT_FALSE(record.box.isEmpty);
        EXPECT_FALSE(record.sphere.isEmpty);
    }
}

TEST_F(BoundsTest, AnInvisibleElementIsNotBounded) {
    ObjectRef object = NewObjectWith(CubeText(100));
    Set(object, "Visible", Value::Bool(false));
    BoundsRecord record = BoundsOf(Compute(object, 2));
    EXPECT_EQ(record.type, 2);
    EXPECT_EQ(record.box.max.x, 0);
    // The unset sphere flag shows that no box pass wrote its result here; a completed one would
    // have marked the sphere empty, as in the moved cube's test.
    EXPECT_FALSE(record.sphere.isEmpty);

    // UpdateBounds follows the same rule: the attached object keeps the zeros it was made with.
    ObjectRef own = AttachBounds(object, 2);
    Call(object, "UpdateBounds");
    EXPECT_EQ(BoundsOf(own).box.max.x, 0);
}

// The visible cubes span x from -6 to -4 and from 4 to 6, which together give -6 to 6. The hidden
// one would push the maximum y to 51 if it were counted, and applying the group's scale would
// widen x to -12 to 12.
TEST_F(BoundsTest, AGroupBoundsItsVisibleMembers) {
    ObjectRef group = New("Group3D");
    ObjectRef left = NewObjectWith(CubeText(2));
    ObjectRef right = NewObjectWith(CubeText(2));
    ObjectRef hidden = NewObjectWith(CubeText(2));
    Place(left, {-5, 0, 0});
    Place(right, {5, 0, 0});
    Place(hidden, {0, 50, 0});
    Set(hidden, "Visible", Value::Bool(false));
    for (ObjectRef member : {left, right, hidden}) Call(group, "Append", {Value::Obj(member)});
    Set(group, "Scale", Value::Dbl(2));  // the group submits no transform of its own
    ObjectRef bounds = Compute(group, 2);
    ExpectNear(VectorProperty(bounds, "Minimum"), {-6, -1, -1});
    ExpectNear(VectorProperty(bounds, "Maximum"), {6, 1, 1});
}

// The member itself stays visible and has its own Bounds, so zeros in memberBounds show that
// UpdateBounds on a hidden group does not go down to its members either.
TEST_F(BoundsTest, AnInvisibleGroupHidesItsMembers) {
    ObjectRef group = New("Group3D");
    ObjectRef member = NewObjectWith(CubeText(2));
    Call(group, "Append", {Value::Obj(member)});
    ObjectRef memberBounds = AttachBounds(member, 2);
    ObjectRef groupBounds = AttachBounds(group, 2);
    Set(group, "Visible", Value::Bool(false));
    EXPECT_EQ(BoundsOf(Compute(group, 2)).box.max.x, 0);
    Call(group, "UpdateBounds");
    EXPECT_EQ(BoundsOf(memberBounds).box.max.x, 0);
    EXPECT_EQ(BoundsOf(groupBounds).box.max.x, 0);
}

TEST_F(BoundsTest, UpdateBoundsOfAGroupUpdatesTheMembersFirst) {
    ObjectRef group = New("Group3D");
    ObjectRef a = NewObjectWith(CubeText(2));
    ObjectRef b = NewObjectWith(CubeText(2));
    // Placed before it joins the group, so the group's later move has to shift it from here: x
    // stays 10 and y becomes 3.
    Place(b, {10, 0, 0});
    Call(group, "Append", {Value::Obj(a)});
    Call(group, "Append", {Value::Obj(b)});
    ObjectRef aBounds = AttachBounds(a, 2);
    ObjectRef bBounds = AttachBounds(b, 1);
    // The three attached objects mix types: a asks for a box while b and the group ask for
    // spheres. Each must be filled according to its own type within one UpdateBounds call.
    ObjectRef groupBounds = AttachBounds(group, 1);
    Place(group, {0, 3, 0});  // carried over by the update inside UpdateBounds
    Call(group, "UpdateBounds");
    ExpectNear(VectorProperty(aBounds, "Maximum"), {1, 4, 1});
    ExpectNear(VectorProperty(bBounds, "Center"), {10, 3, 0}, 1e-3);
    BoundsRecord record = BoundsOf(groupBounds);
    EXPECT_EQ(record.type, 1);
    EXPECT_TRUE(record.box.isEmpty);
    // The member centres are 10 apart, so a sphere that takes in both needs a radius of at least
    // 5.
    EXPECT_GE(record.sphere.radius, 5.0);
}

// A script element: its Render handler sees the pass's view and the element's
// transform, which is scaled, then turned, then moved.
TEST_F(BoundsTest, RenderIsRaisedWithTheViewInsideTheElementsTransform) {
    const host::ClassInfo* probe = H().DefineScriptClass("Probe", H().FindClass("Element3D"));
    ASSERT_NE(probe, nullptr);
    int calls = 0;
    TQ3Point3D seen{};
    // Counts the calls and maps the point (0, 0, 1) through the view's current local-to-world
    // matrix. The view arrives as an integer argument and is used only while the handler runs.
    H().SetClassHandler(probe, "Render", [&](ObjectRef, const std::vector<Value>& args) {
        ++calls;
        EXPECT_EQ(args.size(), 1u);
        TQ3ViewObject view = static_cast<TQ3ViewObject>(args.at(0).integer);
        TQ3Matrix4x4 m;
        EXPECT_EQ(Q3View_GetLocalToWorldMatrixState(view, &m), kQ3Success);
        TQ3Point3D p{0, 0, 1};
        Q3Point3D_Transform(&p, &m, &seen);
        return Value();
    });
    ObjectRef element = New("Probe");
    Place(element, {10, 0, 0});
    Set(element, "Scale", Value::Dbl(2));
    Call(element, "Yaw", {Value::Dbl(M_PI / 2)});
    Compute(element, 2);
    // The exact number of traversals is left open. The check matters because seen starts as all
    // zeros and is filled only by the handler.
    EXPECT_GE(calls, 1);
    // The point (0, 0, 1) is scaled to (0, 0, 2), turned to (2, 0, 0) and moved to (12, 0, 0). Any
    // other order of the three steps gives a different point.
    EXPECT_NEAR(seen.x, 12, 1e-4);
    EXPECT_NEAR(seen.y, 0, 1e-4);
    EXPECT_NEAR(seen.z, 0, 1e-4);

    // Reset so that the count covers only the hidden pass, in which Render must not be raised at
    // all.
    calls = 0;
    Set(element, "Visible", Value::Bool(false));
    Compute(element, 2);
    EXPECT_EQ(calls, 0);
}

TEST_F(BoundsTest, ABoundsComputationInsideABoundsPassGetsItsOwnResult) {
    const host::ClassInfo* probe = H().DefineScriptClass("NestedProbe", H().FindClass("Object3D"));
    ObjectRef inner = NewObjectWith(CubeText(2));
    Place(inner, {100, 0, 0});
    double innerMax = 0;
    // Starts a second, complete bounds pass while the outer one is still open. The inner object is
    // not a member of outer, so its box belongs in the nested result alone.
    H().SetClassHandler(probe, "Render", [&](ObjectRef, const std::vector<Value>&) {
        CallResult result = H().Call(inner, "ComputeBounds", {Value::Int(2)});
        if (result.result.object) {
            innerMax = BoundsOf(result.result.object).box.max.x;
            // The direct host call hands back a locked object, which the handler releases itself.
            H().Unlock(result.result.object);
        }
        return Value();
    });
    ObjectRef outer = New("NestedProbe");
    ObjectRef bounds = Compute(outer, 2);
    // The inner cube is centred at x = 100 and reaches 1 further, to 101. Since innerMax starts at
    // 0, a handler that was not called, or a nested pass without a result, fails here.
    EXPECT_NEAR(innerMax, 101, 1e-4);
    // The outer element drew nothing itself: its handler replaced Object3D's.
    EXPECT_EQ(BoundsOf(bounds).box.max.x < 50, true);
}

TEST_F(BoundsTest, ABoundsComputationOfItselfFromRenderEnds) {
    const host::ClassInfo* probe = H().DefineScriptClass("SelfProbe", H().FindClass("Element3D"));
    int calls = 0;
    // Each call asks for the bounds of the element being submitted, which can raise Render again.
    // The recursion has no stop of its own in the handler, so it must be ended by the module.
    H().SetClassHandler(probe, "Render", [&](ObjectRef self, const std::vector<Value>&) {
        ++calls;
        CallResult result = H().Call(self, "ComputeBounds", {Value::Int(1)});
        if (result.result.object) H().Unlock(result.result.object);
        return Value();
    });
    ObjectRef element = New("SelfProbe");
    EXPECT_NE(Compute(element, 2), nullptr);
    // More than one call shows that a nested pass does reach the handler again; the upper limit
    // only asks that the recursion ends, without fixing its depth.
    EXPECT_GT(calls, 1);
    EXPECT_LT(calls, 100000);
}

// Every member bounds the whole group from its handler: the nested
// computations get their result, and those they start in turn compute
// nothing, so the work stays a member count squared.
TEST_F(BoundsTest, MembersBoundingTheirGroupFromRenderStayCheap) {
    const host::ClassInfo* probe = H().DefineScriptClass("GroupProbe", H().FindClass("Object3D"));
    ObjectRef group = New("Group3D");
    constexpr int kMembers = 6;
    int calls = 0;
    std::vector<double> nestedMax;
    // Runs the nested group computation first and only then submits its own shape. The view passed
    // to the handler must therefore still accept submissions after another pass has begun and
    // ended.
    H().SetClassHandler(probe, "Render", [&](ObjectRef self, const std::vector<Value>& args) {
        ++calls;
        CallResult result = H().Call(group, "ComputeBounds", {Value::Int(2)});
        if (result.result.object) {
            // One that computed nothing reads as made: all zero.
            const double max = BoundsOf(result.result.object).box.max.x;
            if (max != 0) nestedMax.push_back(max);
            H().Unlock(result.result.object);
        }
        // This handler replaces Object3D's drawing, so it has to submit the shape itself or the
        // group would have no extent. The handle comes with a reference, which is disposed once
        // the shape is submitted.
        TQ3Object shape = static_cast<TQ3Object>(H().Call(self, "GetShapeHandle", {Value::Int(0)}).result.integer);
        Q3Object_Submit(shape, static_cast<TQ3ViewObject>(args.at(0).integer));
        Q3Object_Dispose(shape);
        return Value();
    });
    for (int i = 0; i < kMembers; ++i) {
        ObjectRef member = New("GroupProbe");
        Call(member, "AddShapeFromString", {Value::Str(CubeText(2))});
        // Members stand 3 apart, at x = 0, 3, up to 15. The last one reaches 15 + 1 = 16, the
        // maximum expected from the outer pass and from every nested one.
        Place(member, {3.0 * i, 0, 0});
        Call(group, "Append", {Value::Obj(member)});
    }
    ExpectNear(VectorProperty(Compute(group, 2), "Maximum"), {3 * (kMembers - 1) + 1, 1, 1});
    // The outer pass raises 6 calls, and each starts a nested pass that raises 6 more: 6 + 36 =
    // 42. The computations begun by those 36 raise none.
    EXPECT_EQ(calls, kMembers + kMembers * kMembers);
    // Only the 6 computations started directly from the outer pass give a nonzero maximum; the 36
    // below them read zero and were filtered out by the handler.
    ASSERT_EQ(nestedMax.size(), static_cast<size_t>(kMembers));
    for (double max : nestedMax) EXPECT_NEAR(max, 3 * (kMembers - 1) + 1, 1e-4);
}

TEST_F(BoundsTest, AHandlerMayEmptyTheGroupBeingSubmitted) {
    // The first member's handler drops every member, itself included, while
    // the group is being walked; the walk stops at the new end of the list.
    const host::ClassInfo* probe = H().DefineScriptClass("Emptier", H().FindClass("Element3D"));
    ObjectRef group = New("Group3D");
    int calls = 0;
    // Removing at index 0 until the count is zero also drops the member whose handler is running,
    // so the module must keep that element alive until the handler returns.
    H().SetClassHandler(probe, "Render", [&](ObjectRef, const std::vector<Value>&) {
        ++calls;
        while (H().Call(group, "Count", {}).result.integer > 0) H().Call(group, "Remove", {Value::Int(0)});
        return Value();
    });
    ObjectRef emptier = New("Emptier");
    ObjectRef other = NewObjectWith(CubeText(2));
    Call(group, "Append", {Value::Obj(emptier)});
    Call(group, "Append", {Value::Obj(other)});
    // Gives up the fixture's locks, leaving the group as the holder of both members. Removal
    // inside the handler then lets go of them for real, and neither reference may be used
    // afterwards.
    Release(emptier);
    Release(other);
    ObjectRef bounds = Compute(group, 2);
    // The second member was gone before the walk reached it, so the one call is the emptier's and
    // the cube contributes nothing to the box.
    EXPECT_EQ(calls, 1);
    EXPECT_TRUE(BoundsOf(bounds).box.isEmpty);
    EXPECT_EQ(Call(group, "Count").result.integer, 0);
}

TEST_F(BoundsTest, AnEndlessChainOfGroupsIsCutShort) {
    // Beyond a few hundred levels of groups inside groups, deeper members are
    // left out instead of exhausting the stack.
    ObjectRef outer = New("Group3D");
    ObjectRef near = NewObjectWith(CubeText(2));
    Call(outer, "Append", {Value::Obj(near)});
    ObjectRef inner = outer;
    for (int i = 0; i < 1000; ++i) {
        ObjectRef next = New("Group3D");
        Call(inner, "Append", {Value::Obj(next)});
        // The parent group now holds the lock that keeps next alive, so the reference stays usable
        // as inner on the following round.
        Release(next);
        inner = next;
    }
    ObjectRef far = NewObjectWith(CubeText(2));
    // Were the deepest member reached, the maximum x would be 101 instead of 1.
    Place(far, {100, 0, 0});
    Call(inner, "Append", {Value::Obj(far)});
    // Attached so that UpdateBounds has something to fill; both it and ComputeBounds must survive
    // the depth of the chain.
    AttachBounds(outer, 2);
    Call(outer, "UpdateBounds");
    ExpectNear(VectorProperty(Compute(outer, 2), "Maximum"), {1, 1, 1});
}

TEST_F(BoundsTest, TheBoundsViewIsMadeOnceAndRemadeAfterTheEngineStops) {
    // Keeps the engine running while the measured object comes and goes, so live counts can be
    // compared across its release.
    ObjectRef keeper = New("Element3D");
    const TQ3Uns32 before = Q3Object_GetLiveCount();
    ObjectRef object = NewObjectWith(CubeText(2));
    const TQ3Uns32 withShape = Q3Object_GetLiveCount();
    Compute(object, 2);
    const TQ3Uns32 afterFirst = Q3Object_GetLiveCount();
    EXPECT_GT(afterFirst, withShape);
    Compute(object, 1);
    // A pass of the other type reuses what the first one made; a view created for each call or
    // each type would raise the count.
    EXPECT_EQ(Q3Object_GetLiveCount(), afterFirst);
    Release(object);
    EXPECT_GT(Q3Object_GetLiveCount(), before);  // the bounds view outlives the object
    // The last element goes, and the engine stops with it. The bounds view made earlier is no
    // longer valid, so the next computation has to create another one.
    Release(keeper);
    EXPECT_FALSE(Q3IsInitialized());

    object = NewObjectWith(CubeText(2));
    ExpectNear(VectorProperty(Compute(object, 2), "Maximum"), {1, 1, 1});
}

TEST_F(BoundsTest, UnlitElementsShareOneNullShader) {
    ObjectRef a = NewObjectWith(CubeText(2));
    ObjectRef b = NewObjectWith(CubeText(2));
    // Run once beforehand so that the bounds view already exists and is part of the baseline
    // count.
    Compute(a, 2);
    const TQ3Uns32 lit = Q3Object_GetLiveCount();
    Set(a, "NullShader", Value::Bool(true));
    Set(a, "RenderBackFaces", Value::Bool(true));
    Set(b, "NullShader", Value::Bool(true));
    ExpectNear(VectorProperty(Compute(a, 2), "Maximum"), {1, 1, 1});
    // Exactly one object is added although both NullShader and RenderBackFaces were switched on,
    // so the back-face setting must not leave a live object of its own.
    EXPECT_EQ(Q3Object_GetLiveCount(), lit + 1);
    Compute(b, 2);
    // The second unlit element adds nothing, which a null shader held per element would.
    EXPECT_EQ(Q3Object_GetLiveCount(), lit + 1);
}

TEST_F(BoundsTest, ReplacingTheBoundsFromRenderLosesNothing) {
    // The handler swaps the element's own Bounds while UpdateBounds fills it.
    const host::ClassInfo* probe = H().DefineScriptClass("SwapProbe", H().FindClass("Object3D"));
    H().SetClassHandler(probe, "Render", [&](ObjectRef self, const std::vector<Value>&) {
        // Drops the element's lock on the very object UpdateBounds was asked to fill. With no
        // other lock left, UpdateBounds has to hold one of its own to write its result.
        H().SetProperty(self, "Bounds", Value::Nil());
        return Value();
    });
    ObjectRef element = New("SwapProbe");
    ObjectRef bounds = New("Bounds3D");
    Set(bounds, "Type", Value::Int(2));
    Set(element, "Bounds", Value::Obj(bounds));
    Release(bounds);  // the element holds the only lock now
    Call(element, "UpdateBounds");
    // The handler's change stands: finishing the update does not put the old object back.
    EXPECT_EQ(Get(element, "Bounds").object, nullptr);
}

}  // namespace
}  // namespace orvex::scene_test
