// Trimesh through the host: counts, vertex attributes, the lists it binds,
// re-points and detaches, copied meshes, and what its Render handler
// submits (seen through bounds passes).
#include <cstdint>

#include "MeshFixture.h"

namespace orvex::mesh_test {
namespace {

class TrimeshTest : public MeshTest {
protected:
    int64_t Count(ObjectRef mesh, const char* name) { return Get(mesh, name).integer; }
    bool Has(ObjectRef mesh, const char* name) { return Get(mesh, name).boolean; }
    // The first mesh of a shape read from text, copied out as a Trimesh.
    ObjectRef CopiedMesh(const std::string& text) {
        ObjectRef object = NewObjectWith(MeshFile(text));
        return CallObject(object, "Trimesh", {Value::Int(0)});
    }
};

// An empty exception name from Raised means the call went through. The two lists that belong to
// any mesh can be had even when it has no elements, while the three attribute lists read as nil
// until their attribute is switched on.
TEST_F(TrimeshTest, ANewMeshHasNothing) {
    ObjectRef mesh = New("Trimesh");
    EXPECT_EQ(Count(mesh, "VertexCount"), 0);
    EXPECT_EQ(Count(mesh, "TriangleCount"), 0);
    for (const char* name : {"HasVertexColors", "HasVertexUVs", "HasVertexNormals"}) EXPECT_FALSE(Has(mesh, name));
    for (const char* list : {"VertexPositions", "Triangles"}) {
        ObjectRef empty = ListOf(mesh, list);
        ASSERT_NE(empty, nullptr) << list;
        // Copying an empty list onto itself is allowed: there is nothing to copy, so no index is
        // out of range.
        EXPECT_EQ(Raised(empty, "Copy", {Value::Obj(empty)}), "");
    }
    EXPECT_EQ(Raised(ListOf(mesh, "VertexPositions"), "X", {Value::Int(0)}), "OutOfBoundsException");
    for (const char* list : {"VertexNormals", "VertexColors", "VertexUVs"}) EXPECT_EQ(ListOf(mesh, list), nullptr);
    // The bounds pass gets nothing from a mesh without vertices, so the box stays empty rather
    // than shrinking to a point at the origin.
    EXPECT_TRUE(BoxOf(mesh).isEmpty);
}

TEST_F(TrimeshTest, NegativeCountsRaiseAndChangeNothing) {
    ObjectRef mesh = NewMesh(4, 2);
    // This position is a marker. A count that is accepted zeroes the positions, so finding (1, 2,
    // 3) afterwards shows that the refused counts left the old array in place.
    SetAt(ListOf(mesh, "VertexPositions"), 3, {1, 2, 3});
    for (const char* count : {"VertexCount", "TriangleCount"}) {
        // The property is set on the host directly because the test needs the exception class of
        // the failed call.
        CallResult result = H().SetProperty(mesh, count, Value::Int(-1));
        EXPECT_EQ(result.exceptionClass, "OutOfBoundsException") << count;
    }
    EXPECT_EQ(Count(mesh, "VertexCount"), 4);
    EXPECT_EQ(Count(mesh, "TriangleCount"), 2);
    ExpectNear(At(ListOf(mesh, "VertexPositions"), 3), {1, 2, 3}, 0);
}

// 12 x 357913942 is 2^32 + 8: in 32-bit arithmetic a block of 8 bytes.
TEST_F(TrimeshTest, CountsTooLargeForTheEngineGiveNoElements) {
    ObjectRef mesh = NewMesh(3, 1);
    ObjectRef positions = ListOf(mesh, "VertexPositions");
    ObjectRef triangles = ListOf(mesh, "Triangles");
    // The three values fail in different ways. The first wraps to 8 bytes, INT32_MAX wraps to
    // 4294967284, and 100000000 x 12 is 1200000000, which fits in 32 bits, so a check for wrapping
    // alone would let it through.
    for (int32_t huge : {357913942, INT32_MAX, 100000000}) {
        Set(mesh, "VertexCount", Value::Int(huge));
        Set(mesh, "TriangleCount", Value::Int(huge));
        EXPECT_EQ(Count(mesh, "VertexCount"), 0) << huge;
        EXPECT_EQ(Count(mesh, "TriangleCount"), 0) << huge;
        // The list was fetched while the mesh had three vertices. Index 0 must raise now, or the
        // list would still be reaching into the array the mesh has given up.
        EXPECT_EQ(Raised(positions, "X", {Value::Int(0)}), "OutOfBoundsException");
        EXPECT_EQ(Raised(triangles, "A", {Value::Int(1)}), "OutOfBoundsException");
    }
    Set(mesh, "VertexCount", Value::Int(2));
    EXPECT_EQ(Raised(positions, "X", {Value::Int(1)}), "") << "the same list sees the next array";
}

TEST_F(TrimeshTest, ANewVertexCountRepointsThePositionsAndClearsEverything) {
    ObjectRef mesh = NewMesh(4, 1);
    for (const char* name : {"HasVertexColors", "HasVertexUVs", "HasVertexNormals"}) Set(mesh, name, Value::Bool(true));
    ObjectRef positions = ListOf(mesh, "VertexPositions");
    Fill(positions, 4, 1);
    ObjectRef colors = ListOf(mesh, "VertexColors");

    // Setting the present value is no shortcut: the positions are cleared and the three attributes
    // are dropped just as for a different count. The list object must stay the same, since a
    // script may be holding it.
    Set(mesh, "VertexCount", Value::Int(4));  // its present value
    EXPECT_EQ(ListOf(mesh, "VertexPositions"), positions) << "the same list object";
    for (int32_t i = 0; i < 4; ++i) ExpectNear(At(positions, i), {0, 0, 0}, 0);
    for (const char* name : {"HasVertexColors", "HasVertexUVs", "HasVertexNormals"}) EXPECT_FALSE(Has(mesh, name));
    EXPECT_EQ(Record(mesh).numVertexAttributeTypes, 0u);
    // The colour list is still held here although its attribute is gone. It has to be detached, so
    // that index 0 raises instead of reading the old colours, and the property itself turns to
    // nil.
    EXPECT_EQ(Raised(colors, "Item", {Value::Int(0)}), "OutOfBoundsException");
    EXPECT_EQ(ListOf(mesh, "VertexColors"), nullptr);

    // The bound follows the new count in both directions: with six vertices index 5 is the last
    // one accepted, and with none even index 0 raises.
    Set(mesh, "VertexCount", Value::Int(6));
    EXPECT_EQ(Raised(positions, "X", {Value::Int(5)}), "");
    EXPECT_EQ(Raised(positions, "X", {Value::Int(6)}), "OutOfBoundsException");
    Set(mesh, "VertexCount", Value::Int(0));
    EXPECT_EQ(Raised(positions, "X", {Value::Int(0)}), "OutOfBoundsException");

    // Whether an attribute is present does not depend on there being elements: with no vertices
    // the list is made all the same, and its first index is already out of range.
    Set(mesh, "HasVertexColors", Value::Bool(true));
    ObjectRef fresh = ListOf(mesh, "VertexColors");
    EXPECT_NE(fresh, nullptr) << "a mesh of no vertices still has an empty colour list";
    EXPECT_EQ(Raised(fresh, "Item", {Value::Int(0)}), "OutOfBoundsException");
}

TEST_F(TrimeshTest, ANewTriangleCountRepointsTheTrianglesWithEveryIndexZero) {
    ObjectRef mesh = NewMesh(3, 1);
    ObjectRef triangles = ListOf(mesh, "Triangles");
    // The first argument is the triangle and the other three are its corners. Giving triangle 0
    // the corners 0, 1, 2 makes B and C non-zero, so the zeros read below prove that the old
    // indices were not carried over.
    Call(triangles, "SetABC", {Value::Int(0), Value::Int(0), Value::Int(1), Value::Int(2)});
    Set(mesh, "TriangleCount", Value::Int(3));
    EXPECT_EQ(ListOf(mesh, "Triangles"), triangles);
    for (int32_t i = 0; i < 3; ++i)
        for (const char* corner : {"A", "B", "C"}) EXPECT_EQ(Call(triangles, corner, {Value::Int(i)}).result.integer, 0);
    EXPECT_EQ(Raised(triangles, "A", {Value::Int(3)}), "OutOfBoundsException");
}

TEST_F(TrimeshTest, AttributesAreAddedOnceAndRemovedOnlyWhenPresent) {
    ObjectRef mesh = NewMesh(3);
    // Removing an attribute the mesh lacks must leave the count at 0 and not take it below.
    Set(mesh, "HasVertexNormals", Value::Bool(false));
    EXPECT_EQ(Record(mesh).numVertexAttributeTypes, 0u);
    Set(mesh, "HasVertexColors", Value::Bool(true));
    // The second switch must find the colours already there. Adding them again would give two
    // colour entries and a count of 2.
    Set(mesh, "HasVertexColors", Value::Bool(true));
    EXPECT_TRUE(Has(mesh, "HasVertexColors"));
    EXPECT_EQ(Record(mesh).numVertexAttributeTypes, 1u);
    Set(mesh, "HasVertexNormals", Value::Bool(true));
    Set(mesh, "HasVertexUVs", Value::Bool(true));
    EXPECT_EQ(Record(mesh).numVertexAttributeTypes, 3u);

    // Zero-filled: black colours, zero normals and coordinates.
    ObjectRef colors = ListOf(mesh, "VertexColors");
    EXPECT_EQ(Call(colors, "Item", {Value::Int(2)}).result.integer, 0);
    ExpectNear(At(ListOf(mesh, "VertexNormals"), 2), {0, 0, 0}, 0);
    // Vertex 1 is painted green so that the colours can be recognised after another attribute has
    // been removed.
    H().Assign(colors, "Item", {Value::Int(1)}, Value::Col(0x00FF00));

    // The normals were switched on between the colours and the coordinates. Taking them out must
    // neither detach the colour list nor change its data, and the coordinates must still be found
    // afterwards.
    Set(mesh, "HasVertexNormals", Value::Bool(false));
    EXPECT_FALSE(Has(mesh, "HasVertexNormals"));
    EXPECT_EQ(ListOf(mesh, "VertexColors"), colors) << "the other lists stay bound";
    EXPECT_EQ(Call(colors, "Item", {Value::Int(1)}).result.integer, 0x00FF00);
    EXPECT_TRUE(Has(mesh, "HasVertexUVs"));
}

TEST_F(TrimeshTest, PositionsOutliveTheirMeshDetached) {
    ObjectRef mesh = NewMesh(3);
    ObjectRef positions = ListOf(mesh, "VertexPositions");
    ObjectRef again = ListOf(mesh, "VertexPositions");
    EXPECT_EQ(again, positions);
    // The test still holds the list when it gives up the mesh, so the mesh has to detach the list
    // as it goes. Index 0 then raises, where a list left bound would point at freed positions.
    Release(mesh);
    EXPECT_EQ(Raised(positions, "X", {Value::Int(0)}), "OutOfBoundsException");
    // A call that works on the whole list has no index to check. On a detached list it must find
    // zero elements and do nothing.
    Call(positions, "MultiplyAllBy", {Value::Dbl(2)});
}

// A copy of a mesh that carries shading coordinates only (type 2).
TEST_F(TrimeshTest, ShadingCoordinatesOfACopiedMeshAreItsUVs) {
    // The six numbers at the end of the text are one U, V pair for each vertex: (0.25, 0.5),
    // (0.75, 1) and (0, 0.125).
    ObjectRef mesh = CopiedMesh(TriMeshText({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}, {{0, 1, 2}},
                                            "  AttributeArray ( 2 0 2 0 0  0.25 0.5  0.75 1  0 0.125 )\n"));
    ASSERT_NE(mesh, nullptr);
    ASSERT_EQ(Record(mesh).numVertexAttributeTypes, 1u);
    EXPECT_EQ(Record(mesh).vertexAttributeTypes[0].attributeType, kQ3AttributeTypeShadingUV);
    EXPECT_TRUE(Has(mesh, "HasVertexUVs"));
    ObjectRef uvs = ListOf(mesh, "VertexUVs");
    ASSERT_NE(uvs, nullptr);
    // U of vertex 1 is 0.75 and V of vertex 2 is 0.125, so V is handed out as stored and not
    // flipped. Both are exact in binary, which is why they can be compared without a tolerance.
    EXPECT_EQ(Call(uvs, "U", {Value::Int(1)}).result.number, 0.75);
    EXPECT_EQ(Call(uvs, "V", {Value::Int(2)}).result.number, 0.125);

    // Switching on what is on adds no surface coordinates, which would be
    // drawn before the shading ones.
    Set(mesh, "HasVertexUVs", Value::Bool(true));
    EXPECT_EQ(Record(mesh).numVertexAttributeTypes, 1u);
    EXPECT_EQ(ListOf(mesh, "VertexUVs"), uvs);

    // Switching off has to remove the type the mesh really carries. If it looked for surface
    // coordinates alone, the shading entry would stay and the count would remain 1.
    Set(mesh, "HasVertexUVs", Value::Bool(false));
    EXPECT_FALSE(Has(mesh, "HasVertexUVs"));
    EXPECT_EQ(Record(mesh).numVertexAttributeTypes, 0u);
    EXPECT_EQ(ListOf(mesh, "VertexUVs"), nullptr);
    EXPECT_EQ(Raised(uvs, "U", {Value::Int(0)}), "OutOfBoundsException");
}

// Indices are stored as given; a mesh naming a vertex it does not have is
// skipped when drawn (nothing is submitted), and drawn again once it is whole.
TEST_F(TrimeshTest, AMeshNamingMissingVerticesIsSkippedUntilItIsWhole) {
    ObjectRef mesh = NewMesh(3, 1);
    ObjectRef positions = ListOf(mesh, "VertexPositions");
    SetAt(positions, 0, {-1, 0, 0});
    SetAt(positions, 1, {2, 0, 0});
    SetAt(positions, 2, {0, 3, 0});
    ObjectRef triangles = ListOf(mesh, "Triangles");
    // The mesh has vertices 0 to 2, so corner 3 names none. The setter does not raise, because the
    // indices are checked when the mesh is drawn.
    EXPECT_EQ(Raised(triangles, "SetABC", {Value::Int(0), Value::Int(0), Value::Int(1), Value::Int(3)}), "");
    EXPECT_TRUE(BoxOf(mesh).isEmpty);
    // Minus one is accepted and stored as well, and the mesh remains undrawable.
    H().Assign(triangles, "C", {Value::Int(0)}, Value::Int(-1));
    EXPECT_TRUE(BoxOf(mesh).isEmpty);

    // With corners 0, 1, 2 the mesh is whole. Its vertices span x from -1 to 2 and y from 0 to 3,
    // which is the box expected below.
    H().Assign(triangles, "C", {Value::Int(0)}, Value::Int(2));
    TQ3BoundingBox box = BoxOf(mesh);
    ASSERT_FALSE(box.isEmpty);
    ExpectNear({box.min.x, box.min.y, box.min.z}, {-1, 0, 0});
    ExpectNear({box.max.x, box.max.y, box.max.z}, {2, 3, 0});

    // Edits through the list show at the next pass.
    SetAt(positions, 1, {5, 0, 0});
    EXPECT_NEAR(BoxOf(mesh).max.x, 5, 1e-5);

    // Two vertices leave 0 and 1 as valid indices. The triangle list is not touched by a new
    // vertex count, so corner C still says 2 and the mesh is skipped again.
    Set(mesh, "VertexCount", Value::Int(2));  // the triangle keeps index 2
    EXPECT_EQ(Call(triangles, "C", {Value::Int(0)}).result.integer, 2);
    EXPECT_TRUE(BoxOf(mesh).isEmpty);
}

// The edges of a copied mesh name its vertices; they go with a new count,
// so that the mesh rebuilt to fewer vertices can be drawn.
TEST_F(TrimeshTest, EdgesOfACopiedMeshGoWithANewCount) {
    // The text describes two triangles, one edge and four points. The edge joins vertices 0 and 3,
    // and vertex 3 is the one that disappears below.
    const std::string text =
        "Container (\n  TriMesh ( 2 0 1 0 4 0\n    0 1 2  0 2 3\n    0 3 0 1\n"
        "    0 0 0  1 0 0  1 1 0  0 1 0\n    0 0 0 1 1 0 False )\n)\n";
    ObjectRef mesh = CopiedMesh(text);
    ASSERT_NE(mesh, nullptr);
    ASSERT_EQ(Record(mesh).numEdges, 1u);
    EXPECT_FALSE(BoxOf(mesh).isEmpty);

    // Going from four vertices to three would leave the edge naming vertex 3, and the mesh would
    // then be skipped for good, since the test has no list through which to repair an edge.
    Set(mesh, "VertexCount", Value::Int(3));
    Set(mesh, "TriangleCount", Value::Int(1));
    EXPECT_EQ(Record(mesh).numEdges, 0u);
    // The new count zeroed the positions, so a largest y of 4 can only come from this vertex and
    // shows that the rebuilt mesh is drawn.
    SetAt(ListOf(mesh, "VertexPositions"), 2, {0, 4, 0});
    Call(ListOf(mesh, "Triangles"), "SetABC", {Value::Int(0), Value::Int(0), Value::Int(1), Value::Int(2)});
    EXPECT_NEAR(BoxOf(mesh).max.y, 4, 1e-5);
}

TEST_F(TrimeshTest, TheMeshIsPlacedAsAnElement) {
    ObjectRef mesh = NewMesh(2, 1);
    SetAt(ListOf(mesh, "VertexPositions"), 1, {1, 1, 1});
    Place(mesh, {10, 0, 0});
    // Scale applies before the placement: the far corner becomes 1 x 2 + 10 = 12 in x. The other
    // order would give (1 + 10) x 2 = 22.
    Set(mesh, "Scale", Value::Dbl(2));
    TQ3BoundingBox box = BoxOf(mesh);
    ExpectNear({box.min.x, box.min.y, box.min.z}, {10, 0, 0});
    ExpectNear({box.max.x, box.max.y, box.max.z}, {12, 2, 2});
}

TEST_F(TrimeshTest, EveryMaterialReadSharesTheMeshsOneSet) {
    ObjectRef mesh = NewMesh(3, 1);
    EXPECT_EQ(Record(mesh).triMeshAttributeSet, 0u);
    // Reading the property has a side effect: a mesh without an attribute set gets one. The second
    // read must find that set and make just another material object over it.
    ObjectRef first = Get(mesh, "Material").object;
    ObjectRef second = Get(mesh, "Material").object;
    ASSERT_TRUE(first != nullptr && second != nullptr);
    EXPECT_NE(first, second);
    const TQ3AttributeSet set = Record(mesh).triMeshAttributeSet;
    ASSERT_NE(set, 0u) << "the first read gives the mesh a set";
    // Scripts see the handle as a signed 32-bit integer, hence the cast before comparing.
    EXPECT_EQ(Get(first, "Handle").integer, static_cast<int32_t>(set));
    EXPECT_EQ(Get(second, "Handle").integer, static_cast<int32_t>(set));

    // The colour is switched on first so that it is written into the shared set. While it is off,
    // a material keeps the colour to itself and the second one would not see it.
    Set(first, "HasDiffuseColor", Value::Bool(true));
    Set(first, "DiffuseColor", Value::Col(0xFF0000));
    EXPECT_EQ(Get(second, "DiffuseColor").integer, 0xFF0000);
    TQ3ColorRGB color{};
    // The engine's set is asked as well: 0xFF0000 must arrive there as red 1 and green 0.
    ASSERT_EQ(Q3AttributeSet_Get(set, kQ3AttributeTypeDiffuseColor, &color), kQ3Success);
    EXPECT_EQ(color.r, 1.0f);
    EXPECT_EQ(color.g, 0.0f);
}

TEST_F(TrimeshTest, AssigningAMaterialSharesItsSetAndNilRemovesIt) {
    ObjectRef mesh = NewMesh(3, 1);
    ObjectRef material = New("Material");
    Set(mesh, "Material", Value::Obj(material));
    EXPECT_EQ(static_cast<int32_t>(Record(mesh).triMeshAttributeSet), Get(material, "Handle").integer);
    // Assigning the set the mesh already has must keep the reference counts balanced. One
    // reference too few would show once the material is released, when the mesh's own is the one
    // that keeps the set valid.
    Set(mesh, "Material", Value::Obj(material));  // the same set again
    Release(material);
    ASSERT_NE(Record(mesh).triMeshAttributeSet, 0u);
    EXPECT_TRUE(Q3Object_IsValid(Record(mesh).triMeshAttributeSet)) << "the mesh keeps a reference of its own";

    // Nil takes the set away from the mesh, and the next read of the property starts over with a
    // new one that has no diffuse colour.
    Set(mesh, "Material", Value::Nil());
    EXPECT_EQ(Record(mesh).triMeshAttributeSet, 0u);
    ObjectRef fresh = Get(mesh, "Material").object;
    ASSERT_NE(fresh, nullptr);
    EXPECT_NE(Record(mesh).triMeshAttributeSet, 0u);
    EXPECT_FALSE(Get(fresh, "HasDiffuseColor").boolean);
}

}  // namespace
}  // namespace orvex::mesh_test
