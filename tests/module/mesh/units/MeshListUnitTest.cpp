// The list family's element count rule on raw records, the binding the mesh
// performs, and how many engine users meshes and lists count for.
#include "mesh/MeshList.h"

#include "../../scene/units/LinkedModuleFixture.h"
#include "plugin/EngineUse.h"

namespace orvex::linked_test {
namespace {

// A zero-filled record (a list whose constructor never ran) has no array:
// it must never be taken for one element at address 0.
TEST(MeshListRecordTest, OnlyARecordWithAnArrayHasElements) {
    // Only its address matters, as an array pointer that is not null; the huge counts below never
    // lead to a read.
    TQ3Vector3D element{};
    struct Case {
        void* items;
        int32_t lastIndex;
        uint32_t count;
    };
    // The count is lastIndex + 1 when there is an array and lastIndex is not negative, otherwise
    // 0. INT32_MAX must give 0x80000000, which only fits unsigned: a signed addition would
    // overflow.
    for (const Case& c : {Case{nullptr, 0, 0}, Case{nullptr, 5, 0}, Case{&element, -1, 0}, Case{&element, 0, 1},
                          Case{&element, INT32_MAX, 0x80000000u}, Case{&element, INT32_MIN, 0}}) {
        const MeshListData list{nullptr, c.items, c.lastIndex};
        EXPECT_EQ(ElementCount(&list), c.count) << c.lastIndex;
    }
    EXPECT_EQ(ElementCount(nullptr), 0u);
    const MeshListData one{nullptr, &element, 0}, none{};
    EXPECT_EQ(CommonCount({&one, &one}), 1u);
    // One list without elements brings the common count to 0, even beside a list that has one.
    EXPECT_EQ(CommonCount({&one, &none}), 0u);
}

class MeshListBindingTest : public LinkedModuleTest {};

TEST_F(MeshListBindingTest, BindingRepointingAndDetachingSetTheWholeRecord) {
    ObjectRef made = H().New("VectorList");
    const MeshListData* record = ListRecord(made, gVectorListDefinition);
    ASSERT_NE(record, nullptr);
    EXPECT_EQ(record->lastIndex, -1) << "a list a script makes is detached from the start";
    EXPECT_EQ(record->items, nullptr);
    H().Unlock(made);

    ObjectRef owner = H().New("Trimesh");
    TQ3Point3D points[4] = {};
    ObjectRef list = NewBoundList(gVectorListDefinition, owner, points, 4);
    record = ListRecord(list, gVectorListDefinition);
    // The pointer is fetched once and read again after each call below, so repointing and
    // detaching must change the record in place.
    ASSERT_NE(record, nullptr);
    EXPECT_EQ(record->owner, owner);
    // The list refers to the caller's array and does not copy it; the count of 4 is stored as last
    // index 3.
    EXPECT_EQ(record->items, points);
    EXPECT_EQ(record->lastIndex, 3);
    // A count of 0 is stored as last index -1, while owner and array pointer remain set.
    RepointList(list, gVectorListDefinition, points + 1, 0);
    EXPECT_EQ(record->owner, owner);
    EXPECT_EQ(record->items, points + 1);
    EXPECT_EQ(record->lastIndex, -1);
    DetachList(list, gVectorListDefinition);
    EXPECT_EQ(record->owner, nullptr);
    EXPECT_EQ(record->items, nullptr);
    EXPECT_EQ(record->lastIndex, -1);
    H().Unlock(list);
    H().Unlock(owner);
}

TEST_F(MeshListBindingTest, AMeshCountsTwiceAsAnEngineUserAndAListNotAtAll) {
    ObjectRef mesh = H().New("Trimesh");
    EXPECT_EQ(EngineUseCount(), 2u);
    // Gives the mesh vertices before the lists are made; the count of 2 must not move through this
    // either.
    Set(mesh, "VertexCount", Value::Int(3));
    for (const char* className : {"VectorList", "TriangleList", "ColorList", "UVList"}) {
        ObjectRef list = H().New(className);
        EXPECT_EQ(EngineUseCount(), 2u) << className;
        H().Unlock(list);
    }
    H().Unlock(mesh);
    EXPECT_EQ(EngineUseCount(), 0u);
}

}  // namespace
}  // namespace orvex::linked_test
