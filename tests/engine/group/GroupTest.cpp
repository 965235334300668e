/*
 * Checks group objects through the public calls: positions, refusal of bad members, ownership and
 * submission through a view. A group takes its own reference to each member, so a test still
 * disposes of what it made, and reference counts or the count of live objects show who holds what.
 * Position handles name entries, with 0 marking the end of a walk. The submission test runs a
 * bounding pass and reads the result from the box and the matrix.
 */
#include <vector>

#include "EngineFixture.h"
#include "SceneHelpers.h"

namespace {

using GroupTest = EngineTest;

// Lists the members in order. Each reference taken on the way is released at once, so the handles
// returned are for comparing and are valid only while the group or the test still holds the
// objects.
std::vector<TQ3Object> Members(TQ3GroupObject group) {
    std::vector<TQ3Object> out;
    TQ3GroupPosition position = 0;
    Q3Group_GetFirstPosition(group, &position);
    while (position) {
        TQ3Object object = 0;
        if (Q3Group_GetPositionObject(group, position, &object) == kQ3Success) {
            out.push_back(object);
            Q3Object_Dispose(object);
        }
        // A failed step may leave the position as it was, so going on could loop forever.
        if (Q3Group_GetNextPosition(group, &position) != kQ3Success) break;
    }
    return out;
}

TEST_F(GroupTest, PositionsWalkReplaceAndRemove) {
    TQ3GroupObject group = Q3DisplayGroup_New();
    TQ3Object a = Q3AttributeSet_New(), b = Q3AttributeSet_New(), c = Q3AttributeSet_New();
    TQ3GroupPosition pa = Q3Group_AddObject(group, a);
    TQ3GroupPosition pb = Q3Group_AddObject(group, b);
    ASSERT_NE(pa, 0u);
    ASSERT_NE(pb, 0u);
    EXPECT_NE(pa, pb);
    EXPECT_EQ(Q3Shared_GetReferenceCount(a), 2u) << "the group holds its own reference";
    EXPECT_EQ(Members(group), (std::vector<TQ3Object>{a, b}));

    // Replacing keeps the position and changes only its object: pa now names c, and the step back
    // from the last entry further down still arrives at pa.
    ASSERT_EQ(Q3Group_SetPositionObject(group, pa, c), kQ3Success);
    EXPECT_EQ(Q3Shared_GetReferenceCount(a), 1u);
    EXPECT_EQ(Members(group), (std::vector<TQ3Object>{c, b}));

    // Removal returns the object together with the group's reference. The count of b therefore
    // stays at 2, the test's and the one handed over, until the dispose below.
    TQ3Object removed = Q3Group_RemovePosition(group, pb);
    EXPECT_EQ(removed, b);
    EXPECT_EQ(Q3Shared_GetReferenceCount(b), 2u) << "the group's reference is handed over";
    Q3Object_Dispose(removed);

    // A removed position is stale, even if another entry is added later.
    Q3Group_AddObject(group, a);
    TQ3Object out = 0;
    EXPECT_EQ(Q3Group_GetPositionObject(group, pb, &out), kQ3Failure);
    EXPECT_EQ(LastError(), kQ3ErrorInvalidParameter);
    EXPECT_EQ(Q3Group_RemovePosition(group, pb), 0u);
    EXPECT_EQ(Q3Group_SetPositionObject(group, pb, a), kQ3Failure);
    // The position is passed by address and updated in place, so a copy is stepped and pb stays as
    // it was for comparison.
    TQ3GroupPosition stepped = pb;
    EXPECT_EQ(Q3Group_GetNextPosition(group, &stepped), kQ3Failure);
    stepped = 0;
    EXPECT_EQ(Q3Group_GetNextPosition(group, &stepped), kQ3Failure) << "stepping past the end ends a loop";

    TQ3Uns32 count = 0;
    Q3Group_CountObjects(group, &count);
    // The entries are now c, under pa, and the a added again at the end.
    EXPECT_EQ(count, 2u);
    TQ3GroupPosition last = 0, previous = 0;
    Q3Group_GetLastPosition(group, &last);
    previous = last;
    ASSERT_EQ(Q3Group_GetPreviousPosition(group, &previous), kQ3Success);
    EXPECT_EQ(previous, pa);
    Q3Group_EmptyObjects(group);
    Q3Group_CountObjects(group, &count);
    EXPECT_EQ(count, 0u);
    // Starting from a nonzero value shows that the call itself writes the 0 for an empty group.
    TQ3GroupPosition first = 123;
    EXPECT_EQ(Q3Group_GetFirstPosition(group, &first), kQ3Success);
    EXPECT_EQ(first, 0u);
    // Emptying released the group's references, which leaves one each for the test.
    for (TQ3Object o : {a, b, c}) EXPECT_EQ(Q3Shared_GetReferenceCount(o), 1u);
    for (TQ3Object o : {a, b, c, group}) Q3Object_Dispose(o);
}

TEST_F(GroupTest, RefusesCyclesAndWrongMembers) {
    TQ3GroupObject outer = Q3DisplayGroup_New(), inner = Q3DisplayGroup_New();
    ASSERT_NE(Q3Group_AddObject(outer, inner), 0u);
    // The inner group is already inside the outer one, so this would close a loop. Adding a group
    // to itself, next, is the shortest such loop.
    EXPECT_EQ(Q3Group_AddObject(inner, outer), 0u);
    EXPECT_EQ(LastError(), kQ3ErrorInvalidParameter);
    EXPECT_EQ(Q3Group_AddObject(inner, inner), 0u);
    EXPECT_EQ(Q3Group_AddObject(outer, 0), 0u);
    EXPECT_EQ(Q3Group_AddObject(outer, 0xDEADBEEFu), 0u);
    EXPECT_EQ(LastError(), kQ3ErrorInvalidObject);

    TQ3GroupObject lights = Q3LightGroup_New();
    TQ3Object set = Q3AttributeSet_New();
    // A light group takes lights only. The set is a valid object of the wrong kind, hence a
    // different error from the unknown handle above.
    EXPECT_EQ(Q3Group_AddObject(lights, set), 0u);
    EXPECT_EQ(LastError(), kQ3ErrorInvalidObjectType);
    TQ3LightData data{kQ3True, 1.0f, {1, 1, 1}};
    TQ3LightObject light = Q3AmbientLight_New(&data);
    if (light) {
        EXPECT_NE(Q3Group_AddObject(lights, light), 0u);
        Q3Object_Dispose(light);
    }
    EXPECT_EQ(Q3Group_GetType(lights), kQ3GroupTypeLight);
    EXPECT_EQ(Q3Group_GetType(outer), kQ3GroupTypeDisplay);
    for (TQ3Object o : {outer, inner, lights, set}) Q3Object_Dispose(o);
}

// Groups that hold the same subgroup twice at every level double their paths
// with each level; the cycle check still looks at each group once.
TEST_F(GroupTest, CycleCheckCopesWithSharedSubgroups) {
    // One empty group and 79 more above it, each holding the one below twice. The top thus reaches
    // the bottom by 2 to the power 79 paths, and a check that followed each path would not finish.
    std::vector<TQ3GroupObject> levels{Q3Group_New()};
    for (int i = 1; i < 80; ++i) {
        TQ3GroupObject g = Q3Group_New();
        ASSERT_NE(Q3Group_AddObject(g, levels.back()), 0u);
        ASSERT_NE(Q3Group_AddObject(g, levels.back()), 0u);
        levels.push_back(g);
    }
    EXPECT_EQ(Q3Group_AddObject(levels.front(), levels.back()), 0u);
    EXPECT_EQ(LastError(), kQ3ErrorInvalidParameter);
    TQ3GroupObject apart = Q3Group_New();
    // No cycle exists here, so the check cannot stop early at a match and has to cover all 80
    // groups before it accepts.
    EXPECT_NE(Q3Group_AddObject(apart, levels.back()), 0u);
    Q3Object_Dispose(apart);
    for (auto it = levels.rbegin(); it != levels.rend(); ++it) Q3Object_Dispose(*it);
}

// Groups nested from the top down can go deeper than any submission would;
// releasing the outermost frees them all without recursing level by level.
TEST_F(GroupTest, DeepNestingIsFreedWithoutRecursion) {
    TQ3GroupObject top = Q3Group_New();
    TQ3GroupObject at = top;
    for (int i = 0; i < 50000; ++i) {
        TQ3GroupObject inner = Q3Group_New();
        ASSERT_NE(Q3Group_AddObject(at, inner), 0u);
        Q3Object_Dispose(inner);  // the outer group holds it now
        at = inner;
    }
    // The 50000 nested groups plus the top one. Each inner group is held only by the one around
    // it, so disposing of the top releases the whole chain.
    EXPECT_EQ(Q3Object_GetLiveCount(), 50001u);
    Q3Object_Dispose(top);
    EXPECT_EQ(Q3Object_GetLiveCount(), 0u);
}

TEST_F(GroupTest, DisplayGroupSubmitsInOrderInsideItsOwnState) {
    // The cube reaches from -1 to 1, so the move by 10 puts it at 9 to 11 on x. Both cases expect
    // those bounds, as the transform applies inside the group either way.
    scene::Cube cube(2);
    TQ3TriMeshData record = cube.Record();
    TQ3GeometryObject mesh = Q3TriMesh_New(&record);
    TQ3Vector3D move{10, 0, 0};
    TQ3TransformObject shift = Q3TranslateTransform_New(&move);
    struct Case {
        TQ3DisplayGroupState state;
        float afterX;     // the translation in effect after the group
    } cases[] = {
        {kQ3DisplayGroupStateMaskIsDrawn, 0},
        {kQ3DisplayGroupStateMaskIsDrawn | kQ3DisplayGroupStateMaskIsInline, 10},
    };
    for (const Case& c : cases) {
        TQ3GroupObject group = Q3DisplayGroup_New();
        // Both cases add the same transform and mesh. The group releases only its own references,
        // so the two survive until the end of the test.
        Q3Group_AddObject(group, shift);  // the transform comes first, so it moves the mesh
        Q3Group_AddObject(group, mesh);
        // A light among the members draws nothing and fails nothing.
        TQ3LightData lightData{kQ3True, 1.0f, {1, 1, 1}};
        TQ3LightObject light = Q3AmbientLight_New(&lightData);
        ASSERT_NE(Q3Group_AddObject(group, light), 0u);
        Q3Object_Dispose(light);
        Q3DisplayGroup_SetState(group, c.state);
        TQ3ViewObject view = Q3View_New();
        ASSERT_EQ(Q3View_StartBoundingBox(view, kQ3ComputeBoundsExact), kQ3Success);
        EXPECT_EQ(Q3DisplayGroup_Submit(group, view), kQ3Success);
        TQ3Matrix4x4 m;
        // The matrix is read while the bounding pass is still open and shows the state the group
        // left behind. Translation sits in the bottom row, so value[3][0] is the x move.
        Q3View_GetLocalToWorldMatrixState(view, &m);
        EXPECT_FLOAT_EQ(m.value[3][0], c.afterX) << "the group's transform leaks only when inline";
        TQ3BoundingBox box;
        Q3View_EndBoundingBox(view, &box);
        EXPECT_FLOAT_EQ(box.min.x, 9.0f);
        EXPECT_FLOAT_EQ(box.max.x, 11.0f);
        Q3Object_Dispose(view);
        Q3Object_Dispose(group);
    }
    Q3Object_Dispose(shift);
    Q3Object_Dispose(mesh);
}

TEST_F(GroupTest, DisposingTheGroupReleasesItsMembers) {
    TQ3GroupObject group = Q3DisplayGroup_New(), child = Q3DisplayGroup_New();
    TQ3AttributeSet set = Q3AttributeSet_New();
    Q3Group_AddObject(child, set);
    Q3Group_AddObject(group, child);
    Q3Object_Dispose(set);
    Q3Object_Dispose(child);
    // The group, the child and the set are all still alive although the test let go of two of
    // them: the group holds the child and the child holds the set.
    EXPECT_EQ(Q3Object_GetLiveCount(), 3u);
    Q3Object_Dispose(group);
    EXPECT_EQ(Q3Object_GetLiveCount(), 0u);
    // Asking about a handle whose object is gone gives a plain no, so an old handle can be tested
    // this way.
    EXPECT_FALSE(Q3Object_IsValid(set));
}

}  // namespace
