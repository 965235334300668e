// Object3D's materials and meshes through the host: the numbering of the
// attribute sets of its current shape, reading, replacing and removing them
// in place, and the triangle meshes copied out as Trimesh elements.
#include <cstdint>

#include "MeshFixture.h"

namespace orvex::mesh_test {
namespace {

// A display group holding an attribute set A, then a box with its own set B
// and sets C on engine face 0 and D on engine face 2. (The file lists faces
// by axis: its face 2 is the engine's face 2, its face 5 the engine's 0.)
const char* const kGroupAndBox = R"(3DMetafile ( 1 6 Stream toc> )
BeginGroup ( DisplayGroup ( ) )
  Container ( AttributeSet ( ) DiffuseColor ( 1 0 0 ) )
  Container ( Box ( )
    Container ( AttributeSet ( ) DiffuseColor ( 0 1 0 ) )
    Container ( FaceAttributeSetList ( 6 Include 2 2 5 )
      Container ( AttributeSet ( ) DiffuseColor ( 0 0 1 ) )
      Container ( AttributeSet ( ) DiffuseColor ( 1 1 0 ) ) ) )
EndGroup ( )
)";
// The text lists D's set before C's, so the expected order A, B, C, D holds only if face sets are
// numbered by engine face (0, then 2) and not by their order in the file.
constexpr int32_t kA = 0xFF0000, kB = 0x00FF00, kC = 0xFFFF00, kD = 0x0000FF;

// Reads and writes the slots by index through the host, so each test compares the whole list of
// colours and notices a slot that moved as well as one that changed.
class ObjectMaterialsTest : public MeshTest {
protected:
    int64_t MaterialCount(ObjectRef object) { return Get(object, "MaterialCount").integer; }
    int64_t TrimeshCount(ObjectRef object) { return Get(object, "TrimeshCount").integer; }
    // Gives a new Material object on each call, but over the same engine set; an index outside the
    // slots gives null.
    ObjectRef MaterialAt(ObjectRef object, int32_t index) { return CallObject(object, "Material", {Value::Int(index)}); }
    // The diffuse colour of each material in walk order.
    std::vector<int64_t> Colors(ObjectRef object) {
        std::vector<int64_t> colors;
        for (int32_t i = 0; i < MaterialCount(object); ++i) {
            ObjectRef material = MaterialAt(object, i);
            // -1 stands for a null material. No 0xRRGGBB colour is negative, so a missing slot
            // shows up as a mismatch in the comparison instead of a call on null.
            colors.push_back(material != nullptr ? Get(material, "DiffuseColor").integer : -1);
        }
        return colors;
    }
    // Writes the indexed property Material(index); a null material is the script's nil and empties
    // the slot. The checks demand that no exception is raised either, so tests that use an index
    // without a slot also prove that it is ignored silently.
    void Assign(ObjectRef object, int32_t index, ObjectRef material) {
        CallResult result = H().Assign(object, "Material", {Value::Int(index)}, Value::Obj(material));
        EXPECT_TRUE(result.ok) << result.error;
        EXPECT_TRUE(result.exceptionClass.empty()) << result.exceptionClass;
    }
};

TEST_F(ObjectMaterialsTest, SetsAreNumberedInWalkOrder) {
    ObjectRef object = NewObjectWith(kGroupAndBox);
    EXPECT_EQ(MaterialCount(object), 4);
    // The group's set comes first, then the box's own, then its faces. The four faces without a
    // set take no number, which is why D on face 2 is slot 3.
    EXPECT_EQ(Colors(object), (std::vector<int64_t>{kA, kB, kC, kD}));
    // 4 is one past the last slot; the negative indices must be refused as well and not wrap round
    // to a valid one.
    for (int32_t missing : {4, -1, INT32_MIN}) EXPECT_EQ(MaterialAt(object, missing), nullptr) << missing;
}

TEST_F(ObjectMaterialsTest, AMaterialEditsTheShapesSetInPlace) {
    ObjectRef object = NewObjectWith(kGroupAndBox);
    ObjectRef first = MaterialAt(object, 0);
    ObjectRef second = MaterialAt(object, 0);
    ASSERT_TRUE(first != nullptr && second != nullptr);
    // Two distinct objects with an equal Handle: the set is shared, not the Material, so an edit
    // through one must be visible through the other and in the shape.
    EXPECT_NE(first, second);
    EXPECT_EQ(Get(first, "Handle").integer, Get(second, "Handle").integer);
    Set(first, "DiffuseColor", Value::Col(0x123456));
    EXPECT_EQ(Get(second, "DiffuseColor").integer, 0x123456);
    EXPECT_EQ(Colors(object), (std::vector<int64_t>{0x123456, kB, kC, kD}));
}

TEST_F(ObjectMaterialsTest, NilEmptiesASlotAndTheLaterOnesMoveDown) {
    ObjectRef object = NewObjectWith(kGroupAndBox);
    // Slot 1 is the box's own set. Once it is gone, C moves from 2 to 1 and D from 3 to 2, so an
    // index kept from before a removal may name another set.
    Assign(object, 1, nullptr);
    EXPECT_EQ(Colors(object), (std::vector<int64_t>{kA, kC, kD}));
    // A set standing in the group leaves it.
    Assign(object, 0, nullptr);
    EXPECT_EQ(Colors(object), (std::vector<int64_t>{kC, kD}));
    // After the two removals C is slot 0 and D slot 1, so this call removes D and leaves C.
    Assign(object, 1, nullptr);
    EXPECT_EQ(Colors(object), (std::vector<int64_t>{kC}));
}

TEST_F(ObjectMaterialsTest, AMaterialTakesASlotAndSharesItsSet) {
    ObjectRef object = NewObjectWith(kGroupAndBox);
    ObjectRef material = New("Material");
    Set(material, "DiffuseColor", Value::Col(0x808080));
    Set(material, "HasDiffuseColor", Value::Bool(true));
    // Assigning to a slot that does not exist changes nothing. Index 4, just past the end, shows
    // that assignment does not append either.
    for (int32_t missing : {7, 4, -1}) Assign(object, missing, material);
    EXPECT_EQ(Colors(object), (std::vector<int64_t>{kA, kB, kC, kD}));

    // Slot 3 is a face of the box and slot 0 a set standing in the group: two different places to
    // store a set, both of which must take the material. Replacing keeps the numbering, so the
    // order of the two does not matter.
    for (int32_t slot : {3, 0}) Assign(object, slot, material);
    EXPECT_EQ(Colors(object), (std::vector<int64_t>{0x808080, kB, kC, 0x808080}));
    // The slot holds the material's own set and not a copy, so the next change of colour reaches
    // both slots with no further assignment.
    EXPECT_EQ(Get(MaterialAt(object, 3), "Handle").integer, Get(material, "Handle").integer);
    Set(material, "DiffuseColor", Value::Col(0x010203));
    EXPECT_EQ(Colors(object), (std::vector<int64_t>{0x010203, kB, kC, 0x010203}));
}

TEST_F(ObjectMaterialsTest, WithoutACurrentShapeThereIsNothing) {
    ObjectRef object = New("Object3D");
    EXPECT_EQ(MaterialCount(object), 0);
    Set(object, "Shape", Value::Int(5));  // no shapes: stores -1
    Call(object, "AddShapeFromString", {Value::Str(kGroupAndBox)});
    // Adding a shape does not select it. Without this the checks below would run on a selected
    // shape and prove nothing about the unselected state.
    ASSERT_EQ(Get(object, "Shape").integer, -1);
    EXPECT_EQ(MaterialCount(object), 0);
    EXPECT_EQ(TrimeshCount(object), 0);
    EXPECT_EQ(MaterialAt(object, 0), nullptr);
    EXPECT_EQ(CallObject(object, "Trimesh", {Value::Int(0)}), nullptr);
    // Must neither raise an exception nor touch the shape that is present but not selected; the
    // count of 4 after selecting it confirms the latter.
    Assign(object, 0, nullptr);
    Set(object, "Shape", Value::Int(0));
    EXPECT_EQ(MaterialCount(object), 4);
}

// Cones have face and bottom slots, cylinders face, bottom and top, each
// after the geometry's own; interior sets are no slots.
TEST_F(ObjectMaterialsTest, QuadricSlotsFollowTheirOwnSet) {
    // The red value identifies the slot. The values used are multiples of 0.125, which to_string's
    // six decimals write out exactly.
    auto set = [](double red) {
        return "Container ( AttributeSet ( ) DiffuseColor ( " + std::to_string(red) + " 0 0 ) )";
    };
    auto cap = [&](const char* kind, double red) { return std::string("Container ( ") + kind + " ( ) " + set(red) + " )"; };
    // The caps stand out of slot order and each geometry's own set comes last, so the numbering
    // cannot follow the text. The interior cap has red 1, which would appear as 0xFF0000 if it
    // were counted.
    const std::string text = std::string("3DMetafile ( 1 6 Stream toc> )\nBeginGroup ( DisplayGroup ( ) )\n") +
                             "Container ( Cone ( ) " + cap("BottomCapAttributeSet", 0.375) + " " +
                             cap("InteriorCapAttributeSet", 1) + " " + cap("FaceCapAttributeSet", 0.25) + " " +
                             set(0.125) + " )\n" + "Container ( Cylinder ( ) " + cap("TopCapAttributeSet", 0.875) +
                             " " + cap("BottomCapAttributeSet", 0.75) + " " + cap("FaceCapAttributeSet", 0.625) + " " +
                             set(0.5) + " )\nEndGroup ( )\n";
    ObjectRef object = NewObjectWith(text);
    std::vector<int64_t> expected;
    // The cone's three slots, then the cylinder's four. The channel is cut off, not rounded: 0.125
    // * 255 = 31.875 gives 31, so the first colour is 0x1F0000.
    for (double red : {0.125, 0.25, 0.375, 0.5, 0.625, 0.75, 0.875})
        expected.push_back(static_cast<int64_t>(static_cast<float>(red) * 255.0) << 16);
    EXPECT_EQ(Colors(object), expected);
}

// Meshes in group order, depth first; other objects are passed over.
TEST_F(ObjectMaterialsTest, MeshesOfNestedGroupsAreNumberedInOrder) {
    // The number of points tells the meshes apart. Their y alternates between 0 and 1, so the one
    // triangle (0,0), (1,1), (2,0) has an area; points after the third belong to no triangle.
    auto mesh = [](int points) {
        std::vector<Vec3> p;
        for (int i = 0; i < points; ++i) p.push_back({double(i), double(i % 2), 0});
        return TriMeshText(p, {{0, 1, 2}});
    };
    // The tree is 3, (4, Box, (5)), 6. Depth first this reads 3, 4, 5, 6, so mesh i has 3 + i
    // points; a walk level by level would give 3, 6, 4, 5.
    const std::string text = "3DMetafile ( 1 6 Stream toc> )\nBeginGroup ( DisplayGroup ( ) )\n" + mesh(3) +
                             "BeginGroup ( DisplayGroup ( ) )\n" + mesh(4) + "Box ( )\n" +
                             "BeginGroup ( DisplayGroup ( ) )\n" + mesh(5) + "EndGroup ( )\n" + "EndGroup ( )\n" +
                             mesh(6) + "EndGroup ( )\n";
    ObjectRef object = NewObjectWith(text);
    ASSERT_EQ(TrimeshCount(object), 4);
    for (int32_t i = 0; i < 4; ++i) {
        ObjectRef copy = CallObject(object, "Trimesh", {Value::Int(i)});
        ASSERT_NE(copy, nullptr) << i;
        EXPECT_EQ(Get(copy, "VertexCount").integer, 3 + i);
    }
    EXPECT_EQ(CallObject(object, "Trimesh", {Value::Int(4)}), nullptr);
    EXPECT_EQ(CallObject(object, "Trimesh", {Value::Int(-1)}), nullptr);
    // Neither the meshes nor the box carry an attribute set, and a geometry without one takes up
    // no slot.
    EXPECT_EQ(MaterialCount(object), 0);
}

TEST_F(ObjectMaterialsTest, ACopiedMeshIsIndependentAndStandsAtTheOrigin) {
    const std::string text = MeshFile(TriMeshText({{1, 0, 0}, {2, 0, 0}, {1, 1, 0}}, {{0, 1, 2}},
                                                  "  Container ( AttributeSet ( ) DiffuseColor ( 0 0 1 ) )\n"));
    ObjectRef object = NewObjectWith(text);
    // The object is moved and scaled so that a copy which took over its placement would differ
    // from the position and scale expected below.
    Place(object, {1, 2, 3});
    Set(object, "Scale", Value::Dbl(2));
    ObjectRef copy = CallObject(object, "Trimesh", {Value::Int(0)});
    ASSERT_NE(copy, nullptr);
    ExpectNear(PositionOf(copy), {0, 0, 0}, 0);
    ExpectNear(VectorProperty(copy, "ScaleVector"), {1, 1, 1}, 0);
    double orientation[4];
    QuaternionOf(Get(copy, "Orientation").object, orientation);
    EXPECT_EQ(orientation[0], 1.0);
    TQ3BoundingBox box = BoxOf(copy);
    // These are the points as the file has them. With the object's placement applied, the box
    // would run from (3, 2, 3) to (5, 4, 3).
    ExpectNear({box.min.x, box.min.y, box.min.z}, {1, 0, 0});
    ExpectNear({box.max.x, box.max.y, box.max.z}, {2, 1, 0});

    ObjectRef positions = ListOf(copy, "VertexPositions");
    // Changes both a point and the material of the first copy; a second copy taken from the shape
    // must still show the file's values.
    SetAt(positions, 0, {100, 0, 0});
    Set(copy, "Material", Value::Nil());
    ObjectRef again = CallObject(object, "Trimesh", {Value::Int(0)});
    ExpectNear(At(ListOf(again, "VertexPositions"), 0), {1, 0, 0}, 0);
    EXPECT_EQ(Get(Get(again, "Material").object, "DiffuseColor").integer, 0x0000FF);
    EXPECT_EQ(MaterialCount(object), 1) << "the mesh's own set is its one slot";
    // Position 1 plus scale 2 times the largest x of 2 makes 5. Had the edit of point 0 reached
    // the shape, it would be 1 + 2 * 100 = 201.
    EXPECT_NEAR(BoxOf(object).max.x, 1 + 2 * 2, 1e-4) << "the shape keeps its points";
}

// The copy holds a set of its own with every attribute of the shape's:
// editing the copy's material leaves the loaded shape as it was.
TEST_F(ObjectMaterialsTest, ACopiedMeshHasItsOwnCopyOfTheAttributeSet) {
    const std::string text = MeshFile(TriMeshText({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}, {{0, 1, 2}},
                                                  "  Container ( AttributeSet ( ) DiffuseColor ( 0 0 1 )\n"
                                                  "    TransparencyColor ( 0.5 0.25 0.75 ) )\n"));
    ObjectRef object = NewObjectWith(text);
    ObjectRef copy = CallObject(object, "Trimesh", {Value::Int(0)});
    ASSERT_NE(copy, nullptr);
    ObjectRef copied = Get(copy, "Material").object;
    ObjectRef shapes = MaterialAt(object, 0);
    ASSERT_TRUE(copied != nullptr && shapes != nullptr);
    // The Handle is cast back to the engine's type so that the test can ask the engine directly
    // about an attribute other than the diffuse colour.
    const auto copiedSet = static_cast<TQ3AttributeSet>(Get(copied, "Handle").integer);
    const auto shapesSet = static_cast<TQ3AttributeSet>(Get(shapes, "Handle").integer);
    EXPECT_NE(copiedSet, shapesSet);
    TQ3ColorRGB transparency{};
    ASSERT_EQ(Q3AttributeSet_Get(copiedSet, kQ3AttributeTypeTransparencyColor, &transparency), kQ3Success);
    // 0.5, 0.25 and 0.75 are exact in binary, so they can be compared without a tolerance.
    EXPECT_EQ(transparency.r, 0.5f);
    EXPECT_EQ(transparency.g, 0.25f);
    EXPECT_EQ(transparency.b, 0.75f);
    EXPECT_EQ(Get(copied, "DiffuseColor").integer, 0x0000FF);

    Set(copied, "DiffuseColor", Value::Col(0x00FF00));
    // Clearing goes past the Material straight to the engine set, so it would show in the shape if
    // the two shared one.
    Q3AttributeSet_Clear(copiedSet, kQ3AttributeTypeTransparencyColor);
    EXPECT_EQ(Colors(object), (std::vector<int64_t>{0x0000FF}));
    EXPECT_EQ(Q3AttributeSet_Contains(shapesSet, kQ3AttributeTypeTransparencyColor), kQ3True);
    EXPECT_EQ(Get(Get(CallObject(object, "Trimesh", {Value::Int(0)}), "Material").object, "DiffuseColor").integer,
              0x0000FF);
}

// A bare mesh as the shape, as a picture shape is: its own set is the one
// slot, and it is its own one mesh.
TEST_F(ObjectMaterialsTest, ABareMeshShapeIsItsOwnMeshAndSlot) {
    ObjectRef object = New("Object3D");
    TQ3Point3D points[3] = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}};
    TQ3TriMeshTriangleData triangle{{0, 1, 2}};
    TQ3TriMeshData data{};
    data.numTriangles = 1;
    data.triangles = &triangle;
    data.numPoints = 3;
    data.points = points;
    // Both passes add to the same object: the mesh without a set becomes shape 0, the one with a
    // set shape 1, hence the index selected below.
    for (bool withSet : {false, true}) {
        data.triMeshAttributeSet = withSet ? Q3AttributeSet_New() : 0;
        TQ3GeometryObject mesh = Q3TriMesh_New(&data);
        ASSERT_NE(mesh, 0u);
        Call(object, "AddShapeFromHandle", {Value::Int(static_cast<int32_t>(mesh))});
        // Gives up the test's own reference, and only after the object has been handed the mesh;
        // disposed of earlier, the mesh would be gone before it could be added. The set's
        // reference is given up likewise once the mesh holds it.
        Q3Object_Dispose(mesh);
        if (withSet) Q3Object_Dispose(data.triMeshAttributeSet);
        Set(object, "Shape", Value::Int(withSet ? 1 : 0));
        EXPECT_EQ(TrimeshCount(object), 1);
        EXPECT_EQ(MaterialCount(object), withSet ? 1 : 0);
        ObjectRef copy = CallObject(object, "Trimesh", {Value::Int(0)});
        ASSERT_NE(copy, nullptr);
        EXPECT_EQ(Get(copy, "VertexCount").integer, 3);
        EXPECT_EQ(CallObject(object, "Trimesh", {Value::Int(1)}), nullptr);
    }
}

}  // namespace
}  // namespace orvex::mesh_test
