// Triangles, polygons, general polygons (contours with holes) and meshes
// (faces with holes over shared vertices). All are faces over a vertex list:
// each face is triangulated on its own plane and gets its own copies of its
// vertices, so flat faces keep flat normals.
#include <cmath>
#include <new>

#include "core/Engine.h"
#include "geometry/Records.h"
#include "core/Memory.h"
#include "geometry/MeshBuilder.h"
#include "geometry/Triangulate.h"

namespace q3 {
namespace {

// All contours of a face go to Triangulate together and index the owner's vertex list. Copying a
// Face copies only the set handle and takes no reference; the geometry that stores it does the
// releasing.
struct Face {
    std::vector<Contour> contours;
    TQ3AttributeSet set = 0;   // held
};

// Triangle, polygon, general polygon and mesh objects are all made as this class and differ only
// in their leaf type. FacedRecord's cast relies on that.
class FacedGeometry : public VertexGeometry {
public:
    using VertexGeometry::VertexGeometry;
    // Face has no destructor, so the references taken with Hold are given back here; vertex sets
    // are left to the base class.
    ~FacedGeometry() override {
        for (Face& f : faces) ReleaseAndClear(f.set);
    }

    std::vector<Face> faces;

    // Every point of the tessellation is a vertex or lies on an edge between
    // two, so the finite vertices bound it without cutting a face.
    const MeshView& BoundsMesh() override {
        // Refilled on every call, with no stale check. The returned view points into
        // boundsPoints_, so it holds only until the next call or the end of the geometry.
        boundsPoints_.clear();
        for (const TQ3Vertex3D& v : vertices)
            if (Finite(v.point)) boundsPoints_.push_back(v.point);
        boundsView_ = MeshView();
        boundsView_.numPoints = static_cast<TQ3Uns32>(boundsPoints_.size());
        boundsView_.points = boundsPoints_.empty() ? nullptr : boundsPoints_.data();
        return boundsView_;
    }

protected:
    void ListSets(std::vector<TQ3AttributeSet>& sets) const override {
        // Face sets count towards staleness too: without them, a new diffuse colour in a face's
        // set would leave the old tessellation in use. Faces without a set add a 0.
        VertexGeometry::ListSets(sets);
        for (const Face& f : faces) sets.push_back(f.set);
    }

    void Build(MeshData& mesh) override {
        // Same order as vertices, so a contour index is good for both arrays.
        std::vector<TQ3Point3D> points(vertices.size());
        for (size_t i = 0; i < vertices.size(); ++i) points[i] = vertices[i].point;
        const TQ3ColorRGB whole = FallbackColor(attributeSet);
        VertexCollector collector;
        std::vector<TQ3TriMeshTriangleData> triangles;
        std::vector<TQ3ColorRGB> faceColors;
        std::vector<bool> used(vertices.size(), false);
        bool anyFaceColor = false;
        // Index of the next collected vertex. Each step of next must be matched by exactly one Add
        // to the collector, or the triangles would point at the wrong vertices.
        TQ3Uns32 next = 0;
        std::vector<EdgePoint> added;
        // This face's copy of each vertex it uses; reset after each face
        // entry by entry, so a face costs only its own vertices.
        std::vector<TQ3Uns32> local(vertices.size(), UINT32_MAX), localAdded, touched;
        for (const Face& face : faces) {
            TQ3Vector3D normal;
            added.clear();
            // Indices in cut below vertices.size() name real vertices; those from there on name
            // entries of added. With 5 vertices, index 6 is added[1]. That is why added is emptied
            // for each face.
            auto cut = Triangulate(points, face.contours, &normal, &added);
            // Nothing was touched yet, so skipping the reset below is harmless; vertices used by
            // no other face are picked up by the loop after this one.
            if (cut.empty()) continue;
            // Starts as the geometry's colour, which a face without a diffuse of its own keeps.
            TQ3ColorRGB color = whole;
            bool faceColored = ReadDiffuse(face.set, &color);
            anyFaceColor |= faceColored;
            localAdded.assign(added.size(), UINT32_MAX);
            for (const auto& t : cut) {
                TQ3TriMeshTriangleData tri;
                for (int k = 0; k < 3; ++k) {
                    const TQ3Uns32 v = t[k];
                    const bool made = v >= vertices.size();
                    TQ3Uns32& slot = made ? localAdded[v - vertices.size()] : local[v];
                    // First use in this face makes the copy, later uses share it. A first face cut
                    // into (0,1,2) and (0,2,3) makes slots 0 to 3, its second triangle reusing 0
                    // and 2; a next face that starts at vertex 0 gets slot 4 for it.
                    if (slot == UINT32_MAX) {
                        slot = next++;
                        if (made) {
                            AddEdgePoint(collector, added[v - vertices.size()], normal, color);
                        } else {
                            used[v] = true;
                            touched.push_back(v);
                            collector.Add(points[v], ReadVertexAttributes(vertices[v].attributeSet), normal, color);
                        }
                    }
                    tri.pointIndices[k] = slot;
                }
                triangles.push_back(tri);
                // Stored for uncoloured faces as well, so that the array matches the triangles one
                // to one if it is kept.
                faceColors.push_back(color);
            }
            for (TQ3Uns32 v : touched) local[v] = UINT32_MAX;
            touched.clear();
        }
        // Vertices no triangle uses (faces too thin to fill, loose mesh
        // vertices) are still points of the geometry: bounds take them in.
        for (size_t v = 0; v < vertices.size(); ++v)
            if (!used[v] && Finite(points[v])) {
                // Told to keep whatever UVs the drawn vertices carry.
                VertexAttributes loose = ReadVertexAttributes(vertices[v].attributeSet);
                // Emit writes UVs only when every vertex has them, so one loose vertex without any
                // would strip them from the whole mesh. No triangle reads the zero UV it may get.
                loose.hasUV = true;
                // Added after all triangle corners, so the slots already given out stay right.
                collector.Add(points[v], loose, {0, 0, 1}, whole);
            }
        collector.Emit(mesh);
        mesh.triangles = std::move(triangles);
        // Left empty when no face has a diffuse: the vertices then already fall back to the
        // geometry's colour.
        if (anyFaceColor) mesh.triangleColors = std::move(faceColors);
        // Needs both the points and the triangles in place, as it works from the winding.
        ComputeTriangleNormals(mesh);
    }

private:
    std::vector<TQ3Point3D> boundsPoints_;
    MeshView boundsView_;

    static bool Finite(const TQ3Point3D& p) { return std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z); }

    // A vertex made where edges cross: its place and attributes lie between
    // the edge's ends.
    void AddEdgePoint(VertexCollector& collector, const EdgePoint& e, const TQ3Vector3D& normal,
                      const TQ3ColorRGB& color) const {
        const TQ3Point3D &p = vertices[e.from].point, &q = vertices[e.to].point;
        const float t = e.t;
        // t runs from e.from (0) to e.to (1): between 2 and 6, a t of 0.25 gives 3.
        auto mix = [t](float a, float b) { return a + (b - a) * t; };
        VertexAttributes a = ReadVertexAttributes(vertices[e.from].attributeSet);
        VertexAttributes b = ReadVertexAttributes(vertices[e.to].attributeSet);
        VertexAttributes m;
        // With a normal at only one end there is nothing to blend, and Add's fallback, the face
        // normal, is used.
        m.hasNormal = a.hasNormal && b.hasNormal;
        // A blend of unit vectors is shorter than one: halfway between two perpendicular ones it
        // is about 0.71 long.
        if (m.hasNormal)
            m.normal = Normalized({mix(a.normal.x, b.normal.x), mix(a.normal.y, b.normal.y), mix(a.normal.z, b.normal.z)});
        // One coloured end is enough, since the other can stand in with the face's colour. A red
        // end and a white face give (1, 0.5, 0.5) halfway.
        m.hasColor = a.hasColor || b.hasColor;
        if (m.hasColor) {
            TQ3ColorRGB ca = a.hasColor ? a.color : color, cb = b.hasColor ? b.color : color;
            m.color = {mix(ca.r, cb.r), mix(ca.g, cb.g), mix(ca.b, cb.b)};
        }
        // UVs have no fallback, so both ends must carry them.
        m.hasUV = a.hasUV && b.hasUV;
        if (m.hasUV) m.uv = {mix(a.uv.u, b.uv.u), mix(a.uv.v, b.uv.v)};
        collector.Add({mix(p.x, q.x), mix(p.y, q.y), mix(p.z, q.z)}, m, normal, color);
    }
};

// The indices first, first + 1 and so on: Sequence(4, 3) is 4, 5, 6. A count of 0 gives an empty
// contour.
Contour Sequence(TQ3Uns32 first, TQ3Uns32 count) {
    Contour c(count);
    for (TQ3Uns32 i = 0; i < count; ++i) c[i] = first + i;
    return c;
}

}  // namespace

// Lends out pointers into the live geometry, without copies or new set references, so the caller
// must not use them after it changes or goes away. On false the outputs are left as they were.
bool FacedRecord(TQ3Object geometry, const std::vector<TQ3Vertex3D>*& vertices, std::vector<FaceRecord>& faces) {
    Object* object = Peek(geometry);
    if (!object) return false;
    const TQ3ObjectType kind = object->LeafType();
    if (kind != kQ3GeometryTypeTriangle && kind != kQ3GeometryTypePolygon && kind != kQ3GeometryTypeGeneralPolygon &&
        kind != kQ3GeometryTypeMesh)
        return false;
    // Sound only because the leaf type was checked just above.
    const FacedGeometry& g = *static_cast<const FacedGeometry*>(object);
    vertices = &g.vertices;
    faces.clear();
    for (const Face& face : g.faces) faces.push_back({&face.contours, face.set});
    return true;
}

}  // namespace q3

using namespace q3;

extern "C" {

Q3_EXTERN TQ3GeometryObject Q3Triangle_New(const TQ3TriangleData* data) {
    if (!NotNull(data) || !ValidVertices(data->vertices, 3) || !ValidOptionalSet(data->triangleAttributeSet))
        return 0;
    return MakeGeometry<FacedGeometry>(kQ3GeometryTypeTriangle, data->triangleAttributeSet, [&](FacedGeometry& g) {
        g.TakeVertices(data->vertices, 3);
        // The face has no set of its own; its colour comes from the geometry's set in Build.
        g.faces.push_back({{Sequence(0, 3)}, 0});
    });
}

Q3_EXTERN TQ3GeometryObject Q3Polygon_New(const TQ3PolygonData* data) {
    if (!NotNull(data)) return 0;
    if (data->numVertices < 3) {
        PostError(kQ3ErrorInvalidData);
        return 0;
    }
    if (!ValidVertices(data->vertices, data->numVertices) || !ValidOptionalSet(data->polygonAttributeSet))
        return 0;
    return MakeGeometry<FacedGeometry>(kQ3GeometryTypePolygon, data->polygonAttributeSet, [&](FacedGeometry& g) {
        g.TakeVertices(data->vertices, data->numVertices);
        g.faces.push_back({{Sequence(0, data->numVertices)}, 0});
    });
}

Q3_EXTERN TQ3GeometryObject Q3GeneralPolygon_New(const TQ3GeneralPolygonData* data) {
    if (!NotNull(data)) return 0;
    if (data->numContours == 0) {
        PostError(kQ3ErrorInvalidData);
        return 0;
    }
    if (!NotNull(data->contours) || !ValidOptionalSet(data->generalPolygonAttributeSet)) return 0;
    // 64 bits wide, so that adding up 32-bit counts does not wrap.
    uint64_t total = 0;
    for (TQ3Uns32 c = 0; c < data->numContours; ++c) {
        if (!ValidVertices(data->contours[c].vertices, data->contours[c].numVertices)) return 0;
        total += data->contours[c].numVertices;
    }
    if (total * sizeof(TQ3Vertex3D) > kMaxAllocation) {
        PostError(kQ3ErrorOutOfMemory);
        return 0;
    }
    return MakeGeometry<FacedGeometry>(kQ3GeometryTypeGeneralPolygon, data->generalPolygonAttributeSet, [&](FacedGeometry& g) {
        // Reserved whole: taking the contours one by one must not regrow
        // the list once per contour.
        g.vertices.reserve(total);
        // All contours belong to this single face, which is what lets one cut a hole in another.
        Face face;
        face.contours.reserve(data->numContours);
        for (TQ3Uns32 c = 0; c < data->numContours; ++c) {
            const TQ3GeneralPolygonContourData& contour = data->contours[c];
            // Read before the vertices are appended: after a contour of 4, the next one starts at
            // 4.
            TQ3Uns32 first = static_cast<TQ3Uns32>(g.vertices.size());
            g.TakeVertices(contour.vertices, contour.numVertices);
            face.contours.push_back(Sequence(first, contour.numVertices));
        }
        g.faces.push_back(std::move(face));
    });
}

Q3_EXTERN TQ3GeometryObject Q3Mesh_New(const TQ3MeshData* data) {
    if (!NotNull(data) || !ValidVertices(data->vertices, data->numVertices) ||
        !ValidOptionalSet(data->meshAttributeSet))
        return 0;
    if (data->numFaces > 0 && !NotNull(data->faces)) return 0;
    // The whole record is checked before anything is made, so the fill step below can copy without
    // tests of its own.
    for (TQ3Uns32 f = 0; f < data->numFaces; ++f) {
        const TQ3MeshFaceData& face = data->faces[f];
        if (!ValidOptionalSet(face.faceAttributeSet)) return 0;
        if (face.numContours > 0 && !NotNull(face.contours)) return 0;
        for (TQ3Uns32 c = 0; c < face.numContours; ++c) {
            const TQ3MeshContourData& contour = face.contours[c];
            if (contour.numVertexIndices > 0 && !NotNull(contour.vertexIndices)) return 0;
            for (TQ3Uns32 i = 0; i < contour.numVertexIndices; ++i)
                if (contour.vertexIndices[i] >= data->numVertices) {
                    // Build uses these indices on its arrays unchecked, so one out of range must
                    // be refused here.
                    PostError(kQ3ErrorInvalidData);
                    return 0;
                }
        }
    }
    return MakeGeometry<FacedGeometry>(kQ3GeometryTypeMesh, data->meshAttributeSet, [&](FacedGeometry& g) {
        g.TakeVertices(data->vertices, data->numVertices);
        for (TQ3Uns32 f = 0; f < data->numFaces; ++f) {
            const TQ3MeshFaceData& source = data->faces[f];
            Face face;
            for (TQ3Uns32 c = 0; c < source.numContours; ++c)
                face.contours.emplace_back(source.contours[c].vertexIndices,
                                           source.contours[c].vertexIndices + source.contours[c].numVertexIndices);
            // Takes the reference that ~FacedGeometry releases.
            face.set = g.Hold(source.faceAttributeSet);
            g.faces.push_back(std::move(face));
        }
    });
}

}  // extern "C"
