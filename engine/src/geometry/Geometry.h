// The geometry base: an object with its attribute set and a cached
// tessellation into object-space triangles, lines and points (MeshView).
#pragma once

#include <memory>
#include <new>
#include <vector>

#include "Q3Engine.h"
#include "core/Engine.h"
#include "core/Object.h"
#include "render/RenderPass.h"

namespace q3 {

class TriangleBvh;
struct TriangleBounds;

// Arrays a MeshView can point into. Per-vertex arrays are either empty or
// as long as points; per-triangle arrays likewise for triangles.
struct MeshData {
    std::vector<TQ3Point3D> points;
    std::vector<TQ3Vector3D> normals;
    std::vector<TQ3ColorRGB> colors;
    std::vector<TQ3Param2D> uvs;
    std::vector<TQ3TriMeshTriangleData> triangles;
    std::vector<TQ3Vector3D> triangleNormals;
    std::vector<TQ3ColorRGB> triangleColors;
    std::vector<TQ3ShaderObject> triangleShaders;
    std::vector<TQ3Switch> triangleHighlights;
    std::vector<TQ3Uns32> lines;     // index pairs
    std::vector<TQ3Uns32> markers;
    std::vector<MarkerImage> markerImages;  // empty, or one per marker

    void Clear() { *this = MeshData(); }
    MeshView View() const;
};

class Geometry : public Object {
public:
    explicit Geometry(TQ3ObjectType kind)
        : Object({kQ3ObjectTypeShared, kQ3SharedTypeShape, kQ3ShapeTypeGeometry, kind}) {}
    ~Geometry() override;

    TQ3Status Submit(TQ3ViewObject view) override;
    // The tessellation, rebuilt when the geometry or one of its attribute
    // sets changed since the last build.
    virtual const MeshView& Mesh();
    // The tessellation as a rendering pass draws it; geometries that make
    // parts only drawing needs (face normals) make them here.
    virtual const MeshView& DrawingMesh() { return Mesh(); }
    // What a bounds pass folds in: the tessellation, unless the geometry's
    // points alone bound it.
    virtual const MeshView& BoundsMesh() { return Mesh(); }
    void Invalidate() {
        built_ = false;
        MarkEdited(*this);
    }
    // The pick tree over Mesh()'s triangles, built on the first pick that
    // reaches the geometry. Once the geometry was edited or its tessellation
    // rebuilt the old tree goes, and picks test every triangle until one
    // comes with nothing edited since the last: a mesh edited between picks
    // (a point dragged) costs each pick a plain loop, never a build. With
    // whenRepaid (a pick's kQ3PickTreesWhenRepaid) a geometry without a tree
    // is looped by the picks that reach it until those loops since it last
    // changed cost about a build (TriangleBvh::LoopsPerBuild), and the next
    // builds it. Null for the picks that loop, and when there is no memory
    // for a tree.
    const TriangleBvh* PickTree(bool whenRepaid = false);
    bool HasPickTree() const { return pickTree_ != nullptr; }
    // The box of Mesh()'s triangles, kept until the geometry changes.
    const TriangleBounds& PickBounds();

    // Replaces a held set reference (value 0 clears); invalidates the cache.
    void SetHeld(TQ3AttributeSet& slot, TQ3AttributeSet value);
    // Takes a reference for a set from a caller's record (0 stays 0).
    TQ3AttributeSet Hold(TQ3AttributeSet set);

    TQ3AttributeSet attributeSet = 0;

protected:
    // Fills the tessellation (called with data cleared).
    virtual void Build(MeshData& data) = 0;
    // Every set the tessellation reads (vertex, face, cap sets), for staleness.
    virtual void ListSets(std::vector<TQ3AttributeSet>& sets) const { (void)sets; }

private:
    bool Stale() const;
    MeshData data_;
    MeshView view_;
    mutable std::vector<TQ3AttributeSet> sets_;  // reused by Stale
    bool built_ = false;
    uint64_t builtStamp_ = 0;
    uint64_t meshBuilds_ = 0;                   // tessellations made so far
    struct DropTree {
        void operator()(TriangleBvh* tree) const;
    };
    std::unique_ptr<TriangleBvh, DropTree> pickTree_;
    uint64_t pickTreeEdit_ = 0, pickTreeBuild_ = 0;
    bool treeDropped_ = false;        // a tree was dropped by a change, and none built since
    uint8_t loops_ = 0;               // loops that stood for a tree since the geometry last changed (whenRepaid)
    uint64_t droppedAt_ = 0;          // LatestEdit() at the last pick that found it so
    struct DropBounds {
        void operator()(TriangleBounds* bounds) const;
    };
    std::unique_ptr<TriangleBounds, DropBounds> pickBounds_;
    uint64_t boundsEdit_ = 0, boundsBuild_ = 0;
};

// A geometry over a list of vertices whose attribute sets it holds.
class VertexGeometry : public Geometry {
public:
    using Geometry::Geometry;
    ~VertexGeometry() override;
    // Appends copies of the vertices, taking a reference to each vertex set.
    void TakeVertices(const TQ3Vertex3D* source, TQ3Uns32 count);
    std::vector<TQ3Vertex3D> vertices;

protected:
    void ListSets(std::vector<TQ3AttributeSet>& sets) const override;
};

// Releases an array of set references (for records the engine frees).
void ReleaseSets(TQ3AttributeSet* sets, TQ3Uns32 count);

// Checks a caller's optional attribute set handle: 0 or a live set.
bool ValidOptionalSet(TQ3AttributeSet set);

// Checks a caller's vertex array: present for its count, sets live.
bool ValidVertices(const TQ3Vertex3D* vertices, TQ3Uns32 count);

// Registers a new geometry object after its record was checked.
TQ3GeometryObject RegisterGeometry(std::unique_ptr<Geometry> geometry);

// Makes a G of the kind holding whole, lets fill copy the record into it
// and registers it; an allocation failure becomes kQ3ErrorOutOfMemory.
template <typename G, typename Fill>
TQ3GeometryObject MakeGeometry(TQ3ObjectType kind, TQ3AttributeSet whole, Fill fill) {
    if (!RequireRunning()) return 0;
    try {
        auto g = std::make_unique<G>(kind);
        g->attributeSet = g->Hold(whole);
        fill(*g);
        return RegisterGeometry(std::move(g));
    } catch (const std::bad_alloc&) {
        PostError(kQ3ErrorOutOfMemory);
        return 0;
    }
}

// Submits an unregistered geometry built from an immediate record.
TQ3Status SubmitImmediate(Geometry& geometry, TQ3ViewObject view);

}  // namespace q3
