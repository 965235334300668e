/*
 * Builds the meshes the tests work on and reads them back two ways: through the script-visible
 * members, and straight from the engine record. NewMesh creates a Trimesh, ListOf gives its lists,
 * and Fill writes through SetAt, so data enters by host calls. Record exposes the stored arrays,
 * and Bytes flattens them so that a test can compare a snapshot from before an operation with one
 * from after it. TriMeshText and MeshFile compose files as text instead.
 */
#include "MeshFixture.h"

#include <sstream>

namespace orvex::mesh_test {

std::string TriMeshText(const std::vector<Vec3>& points, const std::vector<std::vector<int>>& triangles,
                        const std::string& members) {
    // The counts come first, so one triangle over three points starts "TriMesh ( 1 0 0 0 3 0".
    // Each inner vector must hold at least three indices.
    std::ostringstream text;
    text << "Container (\n  TriMesh ( " << triangles.size() << " 0 0 0 " << points.size() << " 0\n   ";
    for (const auto& t : triangles) text << " " << t[0] << " " << t[1] << " " << t[2];
    text << "\n   ";
    for (const Vec3& p : points) text << " " << p.x << " " << p.y << " " << p.z;
    text << "\n    0 0 0 0 0 0 True )\n" << members << ")\n";
    return text.str();
}

std::string MeshFile(const std::string& body) { return "3DMetafile ( 1 6 Stream toc> )\n" + body; }

ObjectRef MeshTest::NewMesh(int32_t vertices, int32_t triangles) {
    ObjectRef mesh = New("Trimesh");
    Set(mesh, "VertexCount", Value::Int(vertices));
    Set(mesh, "TriangleCount", Value::Int(triangles));
    return mesh;
}

TQ3TriMeshData& MeshTest::Record(ObjectRef mesh) {
    return *static_cast<TQ3TriMeshData*>(H().RecordOf(mesh, H().FindClass("Trimesh")));
}

std::vector<unsigned char> MeshTest::Bytes(ObjectRef mesh) {
    const TQ3TriMeshData& m = Record(mesh);
    std::vector<unsigned char> bytes;
    auto add = [&](const void* data, size_t size) {
        if (data != nullptr) bytes.insert(bytes.end(), static_cast<const unsigned char*>(data),
                                          static_cast<const unsigned char*>(data) + size);
    };
    add(m.points, m.numPoints * sizeof(TQ3Point3D));
    add(m.triangles, m.numTriangles * sizeof(TQ3TriMeshTriangleData));
    for (TQ3Uns32 i = 0; i < m.numVertexAttributeTypes; ++i) {
        const TQ3AttributeType type = m.vertexAttributeTypes[i].attributeType;
        // Both UV types are two floats, 8 bytes a vertex; other types are taken as three floats,
        // 12 bytes. An attribute of another size would need its own case here.
        const size_t size = type == kQ3AttributeTypeSurfaceUV || type == kQ3AttributeTypeShadingUV ? 8 : 12;
        add(m.vertexAttributeTypes[i].data, m.numPoints * size);
    }
    return bytes;
}

Vec3 MeshTest::At(ObjectRef list, int32_t index) {
    const Value i = Value::Int(index);
    return {Call(list, "X", {i}).result.number, Call(list, "Y", {i}).result.number, Call(list, "Z", {i}).result.number};
}

void MeshTest::SetAt(ObjectRef list, int32_t index, const Vec3& value) {
    Call(list, "SetXYZ", {Value::Int(index), Value::Dbl(value.x), Value::Dbl(value.y), Value::Dbl(value.z)});
}

void MeshTest::Fill(ObjectRef list, int32_t count, double base) {
    // Quarters and halves are exact in single precision for small bases, so tests can compare with
    // zero tolerance: base 1 gives element 2 as (3, 3.25, 3.5).
    for (int32_t i = 0; i < count; ++i) SetAt(list, i, {base + i, base + i + 0.25, base + i + 0.5});
}

std::string MeshTest::Raised(ObjectRef object, const std::string& method, const std::vector<Value>& args) {
    return Call(object, method, args).exceptionClass;
}

TQ3BoundingBox MeshTest::BoxOf(ObjectRef element) {
    return BoundsOf(CallObject(element, "ComputeBounds", {Value::Int(2)})).box;
}

}  // namespace orvex::mesh_test
