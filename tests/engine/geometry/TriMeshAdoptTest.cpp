// The reader's way of making a triangle mesh: the mesh takes the arrays over
// (the same memory, no copy) after the checks Q3TriMesh_New makes, and face
// normals are made only when the mesh is drawn.
#include <cstring>
#include <string>
#include <vector>

#include "EngineFixture.h"
#include "core/Object.h"
#include "geometry/TriMesh.h"

namespace {

using TriMeshAdoptTest = EngineTest;

// Two triangles over four points, with per-vertex colours and a shader per triangle.
q3::TriMeshArrays Square(TQ3ShaderObject shader) {
    // The arrays returned own what they hold, among it one reference to the shader, which passes
    // on with them when they are moved.
    q3::TriMeshArrays arrays;
    arrays.points = {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}};
    arrays.triangles = {{{0, 1, 2}}, {{0, 2, 3}}};
    q3::TriMeshAttributeArray colours;
    colours.type = kQ3AttributeTypeDiffuseColor;
    // One colour for each of the four points. resize fills the bytes with zero, so all the colours
    // are black.
    colours.data.resize(4 * sizeof(TQ3ColorRGB));
    arrays.vertexAttributes.push_back(std::move(colours));
    q3::TriMeshAttributeArray shaders;
    shaders.type = kQ3AttributeTypeSurfaceShader;
    // Only the first triangle has a shader; 0 marks the second as having none. The extra reference
    // belongs to the arrays, so the caller keeps its own.
    const TQ3Object handles[2] = {Q3Shared_GetReference(shader), 0};
    shaders.data.resize(sizeof handles);
    // Attribute data is raw bytes whatever its type, so the handles are copied in as bytes, in
    // triangle order.
    std::memcpy(shaders.data.data(), handles, sizeof handles);
    arrays.triangleAttributes.push_back(std::move(shaders));
    return arrays;
}

TEST_F(TriMeshAdoptTest, TheMeshTakesTheArraysThemselves) {
    TQ3ShaderObject shader = Q3TextureShader_New(0);
    ASSERT_NE(shader, 0u);
    q3::TriMeshArrays arrays = Square(shader);
    // The addresses are noted before the move, as the vectors are empty or unspecified after it.
    // Equal addresses in the mesh then prove that nothing was copied.
    const TQ3Point3D* points = arrays.points.data();
    const TQ3TriMeshTriangleData* triangles = arrays.triangles.data();
    const unsigned char* colours = arrays.vertexAttributes[0].data.data();
    TQ3GeometryObject mesh = q3::AdoptTriMesh(std::move(arrays));
    ASSERT_NE(mesh, 0u);
    // The public calls hand out copies of the data, so the test looks at the object itself. The
    // cast relies on the handle having just come from AdoptTriMesh.
    auto* m = static_cast<q3::TriMesh*>(q3::Peek(mesh));
    EXPECT_EQ(m->points.data(), points);
    EXPECT_EQ(m->triangles.data(), triangles);
    EXPECT_EQ(m->vertexAttributes.at(0).data.data(), colours);
    // One reference is the test's and one came with the arrays. A third would mean that the mesh
    // took another and left the first behind.
    EXPECT_EQ(Q3Shared_GetReferenceCount(shader), 2u) << "the mesh holds the arrays' reference";
    EXPECT_FALSE(m->bBox.isEmpty);
    EXPECT_FLOAT_EQ(m->bBox.max.y, 1);

    // Bounding and picking get no face normals; drawing does.
    EXPECT_EQ(m->Mesh().triangleNormals, nullptr);
    // This has to come after the check on Mesh(), because the face normals are made by this call.
    const q3::MeshView& drawn = m->DrawingMesh();
    ASSERT_NE(drawn.triangleNormals, nullptr);
    EXPECT_FLOAT_EQ(drawn.triangleNormals[1].z, 1);
    Q3Object_Dispose(mesh);
    // Disposing the mesh releases the reference that the arrays brought in.
    EXPECT_EQ(Q3Shared_GetReferenceCount(shader), 1u);
    Q3Object_Dispose(shader);
}

TEST_F(TriMeshAdoptTest, RefusedArraysAreLetGoWithTheirReferences) {
    TQ3ShaderObject shader = Q3TextureShader_New(0);
    struct Case {
        const char* name;
        void (*spoil)(q3::TriMeshArrays&);
        TQ3Error error;
    } cases[] = {
        {"a triangle names a missing point", [](q3::TriMeshArrays& a) { a.triangles[1].pointIndices[2] = 4; },
         kQ3ErrorInvalidData},
        {"an attribute array shorter than its count",
         [](q3::TriMeshArrays& a) { a.vertexAttributes[0].data.resize(3 * sizeof(TQ3ColorRGB)); }, kQ3ErrorInvalidData},
        {"use flags longer than the count", [](q3::TriMeshArrays& a) { a.vertexAttributes[0].use.assign(5, 1); },
         kQ3ErrorInvalidData},
        {"an edge names a missing triangle",
         [](q3::TriMeshArrays& a) { a.edges.push_back({{0, 1}, {0, 2}}); }, kQ3ErrorInvalidData},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Made afresh for each case, since the call takes the arrays even when it refuses them.
        q3::TriMeshArrays arrays = Square(shader);
        c.spoil(arrays);
        // Clears an error left from before, so that the next check sees the one from this call.
        Q3Error_Get(nullptr);
        EXPECT_EQ(q3::AdoptTriMesh(std::move(arrays)), 0u);
        EXPECT_EQ(LastError(), c.error);
        // With no mesh to hold it, the arrays' reference must have been released by the refusal; 2
        // here would be a leak.
        EXPECT_EQ(Q3Shared_GetReferenceCount(shader), 1u);
    }
    Q3Object_Dispose(shader);
}

// Arrays of types the engine cannot size are dropped; shader entries that
// are no live surface shader become empty.
TEST_F(TriMeshAdoptTest, UnknownArraysAndBadShadersAreLeftOut) {
    TQ3ShaderObject shader = Q3TextureShader_New(0);
    TQ3Object notAShader = Q3AttributeSet_New();
    q3::TriMeshArrays arrays = Square(shader);
    q3::TriMeshAttributeArray custom;
    custom.type = 0x7A7A7A7A;
    // Seven bytes do not divide among four points, which does no harm as the array is dropped
    // without its size being judged.
    custom.data.resize(7);
    arrays.vertexAttributes.push_back(std::move(custom));
    const TQ3Object second = Q3Shared_GetReference(notAShader);
    // Overwrites the second triangle's empty entry with a live object of the wrong kind. The
    // arrays now own that reference too.
    std::memcpy(arrays.triangleAttributes[0].data.data() + sizeof(TQ3Object), &second, sizeof second);
    TQ3GeometryObject mesh = q3::AdoptTriMesh(std::move(arrays));
    ASSERT_NE(mesh, 0u);
    auto* m = static_cast<q3::TriMesh*>(q3::Peek(mesh));
    // Just the colours are left.
    EXPECT_EQ(m->vertexAttributes.size(), 1u);
    TQ3Object kept[2];
    std::memcpy(kept, m->triangleAttributes.at(0).data.data(), sizeof kept);
    EXPECT_EQ(kept[0], shader);
    EXPECT_EQ(kept[1], 0u);
    // Emptying the entry must also release the reference it held, or the count would stay at 2.
    EXPECT_EQ(Q3Shared_GetReferenceCount(notAShader), 1u);
    Q3Object_Dispose(mesh);
    Q3Object_Dispose(notAShader);
    Q3Object_Dispose(shader);
}

}  // namespace
