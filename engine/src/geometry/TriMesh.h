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

class TriMesh : public Geometry {
public:
    TriMesh() : Geometry(kQ3GeometryTypeTriMesh) {}
    ~TriMesh() override { ReleaseShaders(); }

    // Copies a record that ValidTriMeshData accepted.
    bool Assign(const TQ3TriMeshData& data);
    // An engine-allocated copy with new set references.
    TQ3Status Export(TQ3TriMeshData* data) const;
    const MeshView& Mesh() override;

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
};

// Checks a caller's record: arrays present for their counts, point indices
// below numPoints (kQ3ErrorInvalidData), attribute sets live. Attribute
// arrays of types without a known element size are left out of the copy.
bool ValidTriMeshData(const TQ3TriMeshData& data);

// A view over a record's arrays; attribute arrays with use flags are filled
// out into scratch. With computeNormals, missing triangle normals are
// computed into scratch too.
MeshView TriMeshView(const TQ3TriMeshData& data, MeshData& scratch, bool computeNormals);

}  // namespace q3
