// The carried reference cube: it unpacks to the stream the generator builds,
// byte for byte, and the engine reads it as six textured meshes holding the
// generator's faces.
#include "control/DebugCube.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "Chart.h"
#include "CubeStream.h"
#include "Faces.h"
#include "Q3Engine.h"
#include "plugin/EngineUse.h"

namespace orvex {
namespace {

using cubegen::Face;

// Called without arguments, UnpackModel decodes the model carried in the program. The size is
// asserted first because the comparisons below read that many bytes from the buffer.
TEST(DebugCubeTest, CarriedModelUnpacksToTheGeneratedStream) {
    std::vector<uint8_t> stream = cubegen::BuildCubeStream();
    ByteBuffer* buffer = UnpackModel();
    ASSERT_NE(buffer, nullptr);
    ASSERT_EQ(ByteBufferSize(buffer), cubegen::kCubeStreamLength);
    EXPECT_EQ(std::memcmp(buffer->data, "3DMF", 4), 0);
    EXPECT_EQ(std::memcmp(buffer->data, stream.data(), stream.size()), 0);
    DisposeByteBuffer(buffer);
}

// The pixmap's bytes as the engine holds them.
std::vector<uint8_t> PixmapBytes(const TQ3StoragePixmap& pixmap) {
    TQ3Uns32 size = 0, read = 0;
    // A failed call gives an empty vector, which then shows up as a mismatch with the expected
    // texels in ExpectTexture.
    if (Q3Storage_GetSize(pixmap.image, &size) != kQ3Success) return {};
    std::vector<uint8_t> bytes(size);
    if (Q3Storage_GetData(pixmap.image, 0, size, bytes.data(), &read) != kQ3Success) return {};
    bytes.resize(read);
    return bytes;
}

// Splits each 16-bit texel high byte first, so 0x1234 becomes 0x12, 0x34. This is the layout the
// pixmap declares with kQ3EndianBig, and it does not depend on the host.
std::vector<uint8_t> BigEndianTexels(const Face& face) {
    std::vector<uint8_t> bytes;
    for (uint16_t texel : cubegen::TextureOf(face)) {
        bytes.push_back(uint8_t(texel >> 8));
        bytes.push_back(uint8_t(texel));
    }
    return bytes;
}

// Walks from the attribute set to the shader, its texture and the pixmap. Each getter hands out a
// new reference, so the three objects are disposed of at the end; one left over would also upset
// the live count in LoadsSixTexturedMeshes.
void ExpectTexture(TQ3AttributeSet set, const Face& face) {
    TQ3ShaderObject shader = 0;
    ASSERT_EQ(Q3AttributeSet_Get(set, kQ3AttributeTypeSurfaceShader, &shader), kQ3Success);
    EXPECT_EQ(Q3Object_GetLeafType(shader), kQ3SurfaceShaderTypeTexture);
    TQ3TextureObject texture = 0;
    ASSERT_EQ(Q3TextureShader_GetTexture(shader, &texture), kQ3Success);
    EXPECT_EQ(Q3Object_GetLeafType(texture), kQ3TextureTypePixmap);
    TQ3StoragePixmap pixmap{};
    ASSERT_EQ(Q3PixmapTexture_GetPixmap(texture, &pixmap), kQ3Success);
    EXPECT_EQ(pixmap.width, 256u);
    EXPECT_EQ(pixmap.height, 256u);
    // 256 texels of two bytes each, with no padding at the end of a row.
    EXPECT_EQ(pixmap.rowBytes, 512u);
    EXPECT_EQ(pixmap.pixelType, kQ3PixelTypeRGB16);
    EXPECT_EQ(pixmap.byteOrder, kQ3EndianBig);
    // Comparing inside EXPECT_TRUE keeps a failure to one line with the face's direction, instead
    // of a dump of 131072 bytes.
    EXPECT_TRUE(PixmapBytes(pixmap) == BigEndianTexels(face)) << face.direction;
    Q3Object_Dispose(pixmap.image);
    Q3Object_Dispose(texture);
    Q3Object_Dispose(shader);
}

void ExpectFace(TQ3GeometryObject mesh, const Face& face) {
    ASSERT_EQ(Q3Object_GetLeafType(mesh), kQ3GeometryTypeTriMesh);
    TQ3TriMeshData data{};
    ASSERT_EQ(Q3TriMesh_GetData(mesh, &data), kQ3Success);
    // The counts are asserted, not just expected, because the loops below index the arrays by
    // them.
    ASSERT_EQ(data.numPoints, 4u);
    ASSERT_EQ(data.numTriangles, 2u);
    EXPECT_EQ(data.numEdges, 0u);
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(data.points[i].x, face.corners[size_t(i)].x);
        EXPECT_EQ(data.points[i].y, face.corners[size_t(i)].y);
        EXPECT_EQ(data.points[i].z, face.corners[size_t(i)].z);
    }
    for (int t = 0; t < 2; ++t)
        for (int k = 0; k < 3; ++k) EXPECT_EQ(data.triangles[t].pointIndices[k], face.triangles[size_t(t)][size_t(k)]);
    ASSERT_EQ(data.numTriangleAttributeTypes, 1u);
    EXPECT_EQ(data.triangleAttributeTypes[0].attributeType, kQ3AttributeTypeNormal);
    // The attribute data is untyped; the type checked above is what makes this cast right. There
    // is one normal per triangle, and both triangles of a flat face share the face's normal.
    const auto* normals = static_cast<const TQ3Vector3D*>(data.triangleAttributeTypes[0].data);
    for (int t = 0; t < 2; ++t) {
        EXPECT_EQ(normals[t].x, face.normal.x);
        EXPECT_EQ(normals[t].y, face.normal.y);
        EXPECT_EQ(normals[t].z, face.normal.z);
    }
    ASSERT_EQ(data.numVertexAttributeTypes, 1u);
    EXPECT_EQ(data.vertexAttributeTypes[0].attributeType, kQ3AttributeTypeShadingUV);
    // One UV per point, in the same order as the points.
    const auto* uvs = static_cast<const TQ3Param2D*>(data.vertexAttributeTypes[0].data);
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(uvs[i].u, face.uvs[size_t(i)].u);
        EXPECT_EQ(uvs[i].v, face.uvs[size_t(i)].v);
    }
    ASSERT_NE(data.triMeshAttributeSet, 0u);
    ExpectTexture(data.triMeshAttributeSet, face);
    // Releases the arrays and references that Q3TriMesh_GetData handed out. A failed assertion
    // inside ExpectTexture returns only from that function, so this still runs.
    Q3TriMesh_EmptyData(&data);
}

TEST(DebugCubeTest, LoadsSixTexturedMeshes) {
    AcquireEngine();
    // Taken after the engine has started, so that objects it makes for itself do not count as
    // leaks.
    TQ3Uns32 liveAtStart = Q3Object_GetLiveCount();
    TQ3GroupObject group = LoadDebugCube();
    ASSERT_NE(group, 0u);
    EXPECT_EQ(Q3Object_GetLeafType(group), kQ3GroupTypeDisplay);
    TQ3Uns32 count = 0;
    Q3Group_CountObjects(group, &count);
    EXPECT_EQ(count, 6u);
    TQ3GroupPosition position = 0;
    Q3Group_GetFirstPosition(group, &position);
    // Meshes are matched to faces by position, so the group has to keep the generator's order.
    // Should the group be too short, the loop stops early and the count check above has already
    // failed.
    for (const Face& face : cubegen::Faces()) {
        if (position == 0) break;
        TQ3Object mesh = 0;
        Q3Group_GetPositionObject(group, position, &mesh);
        ExpectFace(mesh, face);
        Q3Object_Dispose(mesh);
        Q3Group_GetNextPosition(group, &position);
    }
    Q3Object_Dispose(group);
    // Has to be read before the engine is released; equality means that loading and reading the
    // cube left no object behind.
    EXPECT_EQ(Q3Object_GetLiveCount(), liveAtStart);
    ReleaseEngine();
    EXPECT_FALSE(Q3IsInitialized());
}

// Relies on earlier tests having released every use of the engine they acquired.
TEST(DebugCubeTest, NoGroupWithoutTheEngine) {
    ASSERT_FALSE(Q3IsInitialized());
    EXPECT_EQ(LoadDebugCube(), 0u);
}

}  // namespace
}  // namespace orvex
