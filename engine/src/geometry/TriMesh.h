// Triangle meshes: the engine's copy of a TQ3TriMeshData record. The view
// of a mesh points straight at its arrays (and, for immediate submission,
// at the caller's arrays) so that large meshes are never copied to draw.
#pragma once

#include "geometry/Geometry.h"

namespace q3 {

struct TriMeshAttributeArray {
    TQ3AttributeType type = 0;
    std::vector<unsigned char> data;   // count x element size
    std::vector<char> use;             // empty: every element carries it
};

// Releases the surface shader references an attribute array holds.
void ReleaseShaderReferences(TriMeshAttributeArray& array);

// Arrays a triangle mesh takes over whole instead of copying them (the
// reader's). Surface shader handles in an attribute array are references the
// arrays own.
struct TriMeshArrays {
    std::vector<TQ3TriMeshTriangleData> triangles;
    std::vector<TQ3TriMeshEdgeData> edges;
    std::vector<TQ3Point3D> points;
    std::vector<TriMeshAttributeArray> triangleAttributes, edgeAttributes, vertexAttributes;
    TQ3AttributeSet attributeSet = 0;  // borrowed: the mesh takes a reference of its own

    TriMeshArrays() = default;
    TriMeshArrays(TriMeshArrays&&) = default;
    TriMeshArrays& operator=(TriMeshArrays&&) = default;
    ~TriMeshArrays();
};

class TriMesh : public Geometry {
public:
    TriMesh() : Geometry(kQ3GeometryTypeTriMesh) {}
    ~TriMesh() override { ReleaseShaders(); }

    // Copies a record that ValidTriMeshData accepted.
    bool Assign(const TQ3TriMeshData& data);
    // Takes over arrays that ValidTriMeshArrays accepted.
    void Take(TriMeshArrays&& arrays);
    // An engine-allocated copy with new set references.
    TQ3Status Export(TQ3TriMeshData* data) const;
    // Points, triangles and the attributes the mesh carries; face normals are
    // made only for drawing (DrawingMesh), which is the one pass that uses them.
    const MeshView& Mesh() override;
    const MeshView& DrawingMesh() override;

    std::vector<TQ3TriMeshTriangleData> triangles;
    std::vector<TQ3TriMeshEdgeData> edges;
    std::vector<TQ3Point3D> points;
    std::vector<TriMeshAttributeArray> triangleAttributes, edgeAttributes, vertexAttributes;
    TQ3BoundingBox bBox{};

protected:
    void Build(MeshData&) override {}

private:
    void ReleaseShaders();
    MeshData scratch_;
    MeshView view_;
    bool viewBuilt_ = false;
    bool faceNormalsBuilt_ = false;
};

// Checks arrays for a mesh as ValidTriMeshData checks a record, and that each
// attribute array holds its count of elements; attribute arrays of types
// without a known element size are dropped (their shader references released).
bool ValidTriMeshArrays(TriMeshArrays& arrays);

// A new triangle mesh over the arrays, without copying them; 0 when they are
// refused (the arrays and their references are let go either way).
TQ3GeometryObject AdoptTriMesh(TriMeshArrays arrays);

// Checks a caller's record: arrays present for their counts, point indices
// below numPoints (kQ3ErrorInvalidData), attribute sets live. Attribute
// arrays of types without a known element size are left out of the copy.
bool ValidTriMeshData(const TQ3TriMeshData& data);

// A view over a record's arrays; attribute arrays with use flags are filled
// out into scratch. With computeNormals, missing triangle normals are
// computed into scratch too (see AddFaceNormals).
MeshView TriMeshView(const TQ3TriMeshData& data, MeshData& scratch, bool computeNormals);

// Gives a view without triangle normals its faces' normals, made in scratch.
void AddFaceNormals(MeshView& view, MeshData& scratch);

}  // namespace q3
