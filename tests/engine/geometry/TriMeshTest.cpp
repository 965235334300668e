/*
 * Checks triangle meshes made from the public record: that they copy what they are given, refuse
 * unsound records and release what they hold. DressedQuad supplies a good record with every
 * optional part these tests need, and each test alters or drops some of it. Reference counts on
 * the attribute set and the count of live objects show who owns what at each step. The last test
 * looks past the public calls at the view used for drawing and compares a stored mesh with a
 * record submitted directly.
 */
#include <vector>

#include "EngineFixture.h"
#include "SceneHelpers.h"
#include "geometry/TriMesh.h"

namespace {

using TriMeshTest = EngineTest;

// A quad with per-vertex colours and UVs, a triangle normal array and a
// whole-mesh attribute set.
struct DressedQuad {
    // The record ends up pointing into this object's own members, so the object must stay where it
    // is and keep its vectors unresized; a copy would still point at the first one's arrays.
    DressedQuad() : quad(0.0f) {
        colors = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}, {1, 1, 1}};
        uvs = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
        normals = {{0, 0, 1}, {0, 0, 1}};
        // The flags say which triangles have a normal of their own: the first does, the second
        // does not.
        use = {1, 0};
        vertexArrays[0] = {kQ3AttributeTypeDiffuseColor, colors.data(), nullptr};
        vertexArrays[1] = {kQ3AttributeTypeSurfaceUV, uvs.data(), nullptr};
        triangleArrays[0] = {kQ3AttributeTypeNormal, normals.data(), use.data()};
        set = Q3AttributeSet_New();
        // The quad fills in points and triangles first; the lines after it add the attributes,
        // which an assignment made later would wipe out.
        record = quad.Record();
        record.numVertexAttributeTypes = 2;
        record.vertexAttributeTypes = vertexArrays;
        record.numTriangleAttributeTypes = 1;
        record.triangleAttributeTypes = triangleArrays;
        record.triMeshAttributeSet = set;
    }
    // Releases only the reference made in the constructor. A mesh built from the record holds
    // another and may outlive this object.
    ~DressedQuad() { Q3Object_Dispose(set); }
    scene::Quad quad;
    std::vector<TQ3ColorRGB> colors;
    std::vector<TQ3Param2D> uvs;
    std::vector<TQ3Vector3D> normals;
    std::vector<char> use;
    TQ3TriMeshAttributeData vertexArrays[2]{}, triangleArrays[1]{};
    TQ3AttributeSet set = 0;
    TQ3TriMeshData record{};
};

TEST_F(TriMeshTest, NewCopiesAndGetDataHandsOutAnEngineCopy) {
    DressedQuad source;
    TQ3GeometryObject mesh = Q3TriMesh_New(&source.record);
    ASSERT_NE(mesh, 0u);
    // One reference for the source and one taken by the mesh.
    EXPECT_EQ(Q3Shared_GetReferenceCount(source.set), 2u);
    // Changing the caller's arrays afterwards changes nothing in the mesh.
    source.quad.points[0] = {99, 99, 99};
    source.colors[0] = {0, 0, 0};

    TQ3TriMeshData copy{};
    ASSERT_EQ(Q3TriMesh_GetData(mesh, &copy), kQ3Success);
    EXPECT_EQ(copy.numPoints, 4u);
    EXPECT_EQ(copy.numTriangles, 2u);
    // The copy must not lead back to the caller's array, and the coordinate -1 below shows that
    // the 99 written above never reached the mesh.
    EXPECT_NE(copy.points, source.quad.points.data());
    EXPECT_FLOAT_EQ(copy.points[0].x, -1.0f);
    EXPECT_EQ(copy.triangles[1].pointIndices[2], 3u);
    ASSERT_EQ(copy.numVertexAttributeTypes, 2u);
    EXPECT_EQ(copy.vertexAttributeTypes[0].attributeType, kQ3AttributeTypeDiffuseColor);
    EXPECT_FLOAT_EQ(static_cast<TQ3ColorRGB*>(copy.vertexAttributeTypes[0].data)[0].r, 1.0f);
    ASSERT_EQ(copy.numTriangleAttributeTypes, 1u);
    ASSERT_NE(copy.triangleAttributeTypes[0].attributeUseArray, nullptr);
    // The flag of the second triangle comes back as 0, so the use array is copied along with the
    // data.
    EXPECT_EQ(copy.triangleAttributeTypes[0].attributeUseArray[1], 0);
    EXPECT_FALSE(copy.bBox.isEmpty);
    EXPECT_FLOAT_EQ(copy.bBox.max.y, 1.0f);
    EXPECT_EQ(copy.triMeshAttributeSet, source.set);
    // The copied record holds a reference as well: source, mesh and copy make 3.
    EXPECT_EQ(Q3Shared_GetReferenceCount(source.set), 3u);

    ASSERT_EQ(Q3TriMesh_EmptyData(&copy), kQ3Success);
    // Pointers and counts are cleared as well as freed, which lets the same record be filled again
    // further down.
    EXPECT_EQ(copy.points, nullptr);
    EXPECT_EQ(copy.numPoints, 0u);
    EXPECT_EQ(Q3Shared_GetReferenceCount(source.set), 2u);

    // SetData replaces everything.
    scene::Cube cube(2);
    TQ3TriMeshData cubeRecord = cube.Record();
    ASSERT_EQ(Q3TriMesh_SetData(mesh, &cubeRecord), kQ3Success);
    // Replacing the data releases the set of the old data, leaving the source's own reference.
    EXPECT_EQ(Q3Shared_GetReferenceCount(source.set), 1u);
    ASSERT_EQ(Q3TriMesh_GetData(mesh, &copy), kQ3Success);
    EXPECT_EQ(copy.numTriangles, 12u);
    EXPECT_EQ(copy.triMeshAttributeSet, 0u);
    Q3TriMesh_EmptyData(&copy);
    Q3Object_Dispose(mesh);
}

TEST_F(TriMeshTest, BadRecordsAreRefused) {
    scene::Quad quad(0.0f);
    struct Case {
        const char* what;
        // Some faults lie in the record and others in the arrays it points to, so the function
        // gets both.
        void (*spoil)(TQ3TriMeshData&, scene::Quad&);
        TQ3Error error;
    } cases[] = {
        {"index = numPoints", [](TQ3TriMeshData&, scene::Quad& q) { q.triangles[1].pointIndices[2] = 4; },
         kQ3ErrorInvalidData},
        {"huge index", [](TQ3TriMeshData&, scene::Quad& q) { q.triangles[0].pointIndices[0] = 0xFFFFFFFFu; },
         kQ3ErrorInvalidData},
        {"no points", [](TQ3TriMeshData& d, scene::Quad&) { d.points = nullptr; }, kQ3ErrorNULLParameter},
        {"no triangles", [](TQ3TriMeshData& d, scene::Quad&) { d.triangles = nullptr; }, kQ3ErrorNULLParameter},
        {"stale set", [](TQ3TriMeshData& d, scene::Quad&) { d.triMeshAttributeSet = 0x00700003u; },
         kQ3ErrorInvalidObject},
        {"attribute array without data",
         [](TQ3TriMeshData& d, scene::Quad&) {
             // static, because the record keeps pointing at it after the lambda has returned.
             static TQ3TriMeshAttributeData empty{kQ3AttributeTypeNormal, nullptr, nullptr};
             d.numVertexAttributeTypes = 1;
             d.vertexAttributeTypes = &empty;
         },
         kQ3ErrorNULLParameter},
        {"huge count", [](TQ3TriMeshData& d, scene::Quad&) { d.numTriangles = 0xFFFFFFFFu; }, kQ3ErrorOutOfMemory},
    };
    TQ3ViewObject view = Q3View_New();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case spoils a new quad, so no fault carries over into the next.
        scene::Quad spoiled(0.0f);
        TQ3TriMeshData record = spoiled.Record();
        c.spoil(record, spoiled);
        EXPECT_EQ(Q3TriMesh_New(&record), 0u);
        EXPECT_EQ(LastError(), c.error);
        // Immediate submission of the same record draws nothing and says why.
        ASSERT_EQ(Q3View_StartBoundingBox(view, kQ3ComputeBoundsExact), kQ3Success);
        // The direct path must give the same error as making an object, and the box left empty
        // shows that no part of the record was used before the refusal.
        EXPECT_EQ(Q3TriMesh_Submit(&record, view), kQ3Failure);
        EXPECT_EQ(LastError(), c.error);
        TQ3BoundingBox box;
        Q3View_EndBoundingBox(view, &box);
        EXPECT_TRUE(box.isEmpty);
    }
    EXPECT_EQ(Q3TriMesh_New(nullptr), 0u);
    EXPECT_EQ(Q3TriMesh_EmptyData(nullptr), kQ3Failure);
    Q3Object_Dispose(view);
    // With the view gone nothing may be left alive, so a mesh half made before its refusal would
    // show up here.
    EXPECT_EQ(Q3Object_GetLiveCount(), 0u);
    (void)quad;
}

TEST_F(TriMeshTest, CustomAttributeArraysAreLeftOut) {
    DressedQuad source;
    int custom[4] = {1, 2, 3, 4};
    // The custom type sits between two known ones, so the test shows that the arrays after it are
    // kept and close up: the UVs move from place 2 to place 1.
    TQ3TriMeshAttributeData arrays[3] = {source.vertexArrays[0], {-7, custom, nullptr}, source.vertexArrays[1]};
    source.record.vertexAttributeTypes = arrays;
    source.record.numVertexAttributeTypes = 3;
    TQ3GeometryObject mesh = Q3TriMesh_New(&source.record);
    ASSERT_NE(mesh, 0u);
    TQ3TriMeshData copy{};
    ASSERT_EQ(Q3TriMesh_GetData(mesh, &copy), kQ3Success);
    ASSERT_EQ(copy.numVertexAttributeTypes, 2u);
    EXPECT_EQ(copy.vertexAttributeTypes[1].attributeType, kQ3AttributeTypeSurfaceUV);
    Q3TriMesh_EmptyData(&copy);
    Q3Object_Dispose(mesh);
}

TEST_F(TriMeshTest, EmptyDataFreesARecordBuiltWithTheAllocator) {
    TQ3TriMeshData d{};
    d.numPoints = 3;
    // Every block comes from the engine's allocator because EmptyData releases them with it;
    // memory from new or a local array could not be used here. The points are all zero, so the
    // only triangle has no area and the mesh is still made.
    d.points = static_cast<TQ3Point3D*>(Q3Memory_AllocateClear(3 * sizeof(TQ3Point3D)));
    d.numTriangles = 1;
    d.triangles = static_cast<TQ3TriMeshTriangleData*>(Q3Memory_AllocateClear(sizeof(TQ3TriMeshTriangleData)));
    d.triangles[0] = {{0, 1, 2}};
    d.numVertexAttributeTypes = 1;
    d.vertexAttributeTypes =
        static_cast<TQ3TriMeshAttributeData*>(Q3Memory_AllocateClear(sizeof(TQ3TriMeshAttributeData)));
    d.vertexAttributeTypes[0].attributeType = kQ3AttributeTypeNormal;
    d.vertexAttributeTypes[0].data = Q3Memory_AllocateClear(3 * sizeof(TQ3Vector3D));
    // The deepest level of the record: each attribute entry owns two blocks, the data and the use
    // flags, and these have to go before the array of entries.
    d.vertexAttributeTypes[0].attributeUseArray = static_cast<char*>(Q3Memory_AllocateClear(3));
    // The record owns this reference, so no handle is kept for disposing it separately. The mesh
    // takes another, and the set lives until both are released.
    d.triMeshAttributeSet = Q3AttributeSet_New();
    TQ3GeometryObject mesh = Q3TriMesh_New(&d);
    EXPECT_NE(mesh, 0u);
    // Emptied while the mesh is alive, which works only because the mesh shares no memory with the
    // record.
    EXPECT_EQ(Q3TriMesh_EmptyData(&d), kQ3Success);  // leaks would show under the sanitizer
    Q3Object_Dispose(mesh);
}

TEST_F(TriMeshTest, ViewCarriesTheAttributeArrays) {
    DressedQuad source;
    TQ3GeometryObject mesh = Q3TriMesh_New(&source.record);
    q3::Geometry* geometry = q3::Get<q3::Geometry>(mesh, kQ3ShapeTypeGeometry);
    ASSERT_NE(geometry, nullptr);
    const q3::MeshView& view = geometry->Mesh();
    EXPECT_EQ(view.numPoints, 4u);
    EXPECT_EQ(view.numTriangles, 2u);
    ASSERT_NE(view.colors, nullptr);
    EXPECT_FLOAT_EQ(view.colors[2].b, 1.0f);
    ASSERT_NE(view.uvs, nullptr);
    EXPECT_FLOAT_EQ(view.uvs[1].u, 1.0f);
    // Nothing is made up for the vertices; missing triangle normals, by contrast, are filled in as
    // the next check shows.
    EXPECT_EQ(view.normals, nullptr) << "no vertex normals in the record";
    ASSERT_NE(view.triangleNormals, nullptr);
    // Triangle 1 has no normal of its own (use flag 0): it gets its face's.
    EXPECT_FLOAT_EQ(view.triangleNormals[1].z, 1.0f);
    EXPECT_EQ(view.triangleColors, nullptr);

    // The immediate path shows the caller's own arrays.
    source.record.triangleAttributeTypes = nullptr;
    source.record.numTriangleAttributeTypes = 0;
    q3::MeshData scratch;
    // Equal pointers show that nothing is copied on this path, so the view is good only while the
    // caller's arrays are. scratch is declared first and so outlives the view.
    q3::MeshView immediate = q3::TriMeshView(source.record, scratch, false);
    EXPECT_EQ(immediate.points, source.quad.points.data());
    EXPECT_EQ(immediate.triangles, source.quad.triangles.data());
    EXPECT_EQ(immediate.colors, source.colors.data());
    EXPECT_EQ(immediate.triangleNormals, nullptr);
    Q3Object_Dispose(mesh);
}

}  // namespace
