// Shared fixture of the mesh tests: the scene fixture (a fresh host with the
// module loaded, the leak checks at the end) plus meshes, lists and the raw
// engine record of a Trimesh as the engine's published layout has it.
#pragma once

#include <string>
#include <vector>

#include "../scene/SceneFixture.h"

namespace orvex::mesh_test {

using scene_test::ExpectNear;
using scene_test::Vec3;
using host::CallResult;
using host::ObjectRef;
using host::Value;

// 3DMF text of a triangle mesh: its points, triangles, and further members
// (attribute arrays, an attribute set) standing in its container.
std::string TriMeshText(const std::vector<Vec3>& points, const std::vector<std::vector<int>>& triangles,
                        const std::string& members = "");
// The text of one such mesh, with the 3DMF header, as a whole file.
std::string MeshFile(const std::string& body);

class MeshTest : public scene_test::SceneTest {
protected:
    // A Trimesh with the given counts.
    ObjectRef NewMesh(int32_t vertices, int32_t triangles = 0);
    // A list method's result (VertexPositions, VertexColors, ...), held by the fixture.
    ObjectRef ListOf(ObjectRef mesh, const std::string& method) { return CallObject(mesh, method); }

    // The engine record inside a Trimesh.
    TQ3TriMeshData& Record(ObjectRef mesh);
    // Every byte of its positions, triangles and vertex attribute arrays.
    std::vector<unsigned char> Bytes(ObjectRef mesh);

    // Elements of a VectorList through its members.
    Vec3 At(ObjectRef list, int32_t index);
    void SetAt(ObjectRef list, int32_t index, const Vec3& value);
    // Fills element i with (base + i, base + i + 0.25, base + i + 0.5).
    void Fill(ObjectRef list, int32_t count, double base);

    // The exception a call raised ("" for none); the call itself must succeed.
    std::string Raised(ObjectRef object, const std::string& method, const std::vector<Value>& args = {});

    // A bounds pass over an element: the box, empty when nothing was bounded.
    TQ3BoundingBox BoxOf(ObjectRef element);
};

}  // namespace orvex::mesh_test
