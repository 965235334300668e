// Geometries out: each one's data in its class's layout and, in a container
// with it, the attribute sets the reader gathers into GeometryParts.
#include <cstring>

#include "core/Object.h"
#include "geometry/Quadric.h"
#include "geometry/Records.h"
#include "geometry/TriMesh.h"
#include "io/Keywords.h"
#include "io/Reader.h"
#include "io/Writer.h"
#include "shader/Shader.h"

namespace q3::io {

// Handles are copied from the geometry, with 0 for no set. The three lists keep their zeros, so a
// set's position is the number of its vertex, face or segment.
struct WrittenParts {
    TQ3AttributeSet set = 0;
    std::vector<TQ3AttributeSet> vertexSets, faceSets, segmentSets;  // empty when none
    bool hasCaps = false;
    uint32_t caps = 0;
    TQ3AttributeSet topCap = 0, bottomCap = 0, faceCap = 0, interiorCap = 0;

    static bool AnyOf(const std::vector<TQ3AttributeSet>& sets) {
        for (TQ3AttributeSet s : sets)
            if (s) return true;
        return false;
    }
    // PutGeometry calls PutParts only when this is true, so whatever PutParts can write must be
    // tested here too. Leave one out and a geometry with just that part loses it.
    bool Any() const {
        return set || AnyOf(vertexSets) || AnyOf(faceSets) || AnyOf(segmentSets) || (hasCaps && caps) || topCap ||
               bottomCap || faceCap || interiorCap;
    }
};

namespace {

// A mesh's faces as files hold them: contours with indices only, faces
// with at least one contour.
struct MeshFace {
    // Borrowed pointers into the contour lists the FaceRecords refer to, which must stay alive and
    // unchanged meanwhile.
    std::vector<const Contour*> contours;
    TQ3AttributeSet set;
};

// Drops empty contours, then faces left with none, keeping the order of the rest: contour sizes
// {4, 0, 3} become {4, 3}. Gather and PutGeometry both number faces by this result, which keeps
// each set on its own face.
std::vector<MeshFace> MeshFaces(const std::vector<FaceRecord>& faces) {
    std::vector<MeshFace> out;
    for (const FaceRecord& face : faces) {
        MeshFace kept{{}, face.set};
        for (const Contour& c : *face.contours)
            if (!c.empty()) kept.contours.push_back(&c);
        if (!kept.contours.empty()) out.push_back(std::move(kept));
    }
    return out;
}

// The cast is unchecked, so D must be the data type that belongs to the object's leaf type.
// Callers settle that in their switch. The reference leads into the object and is good only while
// that lives.
template <typename D>
const Quadric<D>& QuadricOf(TQ3Object object) {
    return *static_cast<const Quadric<D>*>(Peek(object));
}

// A quadric's fields: its axes and origin (disks and ellipses have no
// orientation), a torus's ratio, the u range and, but for ellipses, the v range.
template <typename D>
void PutQuadric(Sink& s, const D& d) {
    if constexpr (requires { d.orientation; }) s.Vectors(&d.orientation, 1);
    s.Vectors(&d.majorRadius, 1);
    s.Vectors(&d.minorRadius, 1);
    s.Vectors(&d.origin, 1);
    if constexpr (requires { d.ratio; }) s.F32(d.ratio);
    // Reads four floats in a row from uMin, so the u and v limits must lie next to each other in
    // the struct.
    if constexpr (requires { d.vMin; }) s.Floats(&d.uMin, 4);
    else s.Floats(&d.uMin, 2);
}

void VertexSets(const std::vector<TQ3Vertex3D>& vertices, std::vector<TQ3AttributeSet>& sets) {
    sets.resize(vertices.size());
    for (size_t i = 0; i < vertices.size(); ++i) sets[i] = vertices[i].attributeSet;
}

// A quadric's caps and the sets of those it has.
template <typename D>
void GatherCaps(const D& d, WrittenParts& parts) {
    // The flags and the sets are independent: a set is kept, and written, even when the flag for
    // its cap is off.
    parts.hasCaps = true;
    parts.caps = d.caps;
    parts.interiorCap = d.interiorAttributeSet;
    if constexpr (requires { d.topAttributeSet; }) parts.topCap = d.topAttributeSet;
    if constexpr (requires { d.faceAttributeSet; }) parts.faceCap = d.faceAttributeSet;
    if constexpr (requires { d.bottomAttributeSet; }) parts.bottomCap = d.bottomAttributeSet;
}

// Gathers what the geometry's container holds besides its data.
void Gather(TQ3Object object, WrittenParts& parts) {
    Object* found = Peek(object);
    const TQ3ObjectType kind = found->LeafType();
    parts.set = static_cast<Geometry*>(found)->attributeSet;
    switch (kind) {
        case kQ3GeometryTypeBox: {
            TQ3BoxData data;
            const TQ3AttributeSet* faces;
            if (BoxRecord(object, data, faces) && faces) {
                parts.faceSets.resize(6);
                // Position i in the file belongs to engine face kBoxEngineFace[i]. All six entries
                // are filled, zeros included, so that a position still names a face.
                for (int i = 0; i < 6; ++i) parts.faceSets[i] = faces[kBoxEngineFace[i]];
            }
            break;
        }
        case kQ3GeometryTypeCone: GatherCaps(QuadricOf<TQ3ConeData>(object).data, parts); break;
        case kQ3GeometryTypeCylinder: GatherCaps(QuadricOf<TQ3CylinderData>(object).data, parts); break;
        case kQ3GeometryTypeEllipsoid: GatherCaps(QuadricOf<TQ3EllipsoidData>(object).data, parts); break;
        case kQ3GeometryTypeTorus: GatherCaps(QuadricOf<TQ3TorusData>(object).data, parts); break;
        case kQ3GeometryTypeTriangle:
        case kQ3GeometryTypePolygon:
        case kQ3GeometryTypeGeneralPolygon:
        case kQ3GeometryTypeMesh: {
            const std::vector<TQ3Vertex3D>* vertices;
            std::vector<FaceRecord> faces;
            if (!FacedRecord(object, vertices, faces)) break;
            VertexSets(*vertices, parts.vertexSets);
            // If face 1 of three has only empty contours, MeshFaces moves the set of face 2 to
            // position 1, which is where PutGeometry writes that face.
            if (kind == kQ3GeometryTypeMesh)
                for (const MeshFace& face : MeshFaces(faces)) parts.faceSets.push_back(face.set);
            break;
        }
        case kQ3GeometryTypeLine:
        case kQ3GeometryTypePolyLine: {
            LinearRecord record;
            if (!LinearRecordOf(object, record)) break;
            VertexSets(*record.vertices, parts.vertexSets);
            parts.segmentSets = *record.segmentSets;
            break;
        }
        default: break;
    }
}

}  // namespace

// Lists the objects a geometry refers to, through the same Gather that PutGeometry uses, so both
// see the same sets. A set shared by three vertices is listed three times. A trimesh keeps its
// attributes in arrays and takes a path of its own.
void GeometryChildren(TQ3Object geometry, std::vector<TQ3Object>& children) {
    Object* found = Peek(geometry);
    if (found->LeafType() == kQ3GeometryTypeTriMesh) {
        const TriMesh& mesh = *static_cast<const TriMesh*>(found);
        if (mesh.attributeSet) children.push_back(mesh.attributeSet);
        for (const auto* family : {&mesh.triangleAttributes, &mesh.edgeAttributes, &mesh.vertexAttributes})
            for (const TriMeshAttributeArray& array : *family) {
                if (array.type != kQ3AttributeTypeSurfaceShader) continue;
                // The bound stops before an incomplete handle at the end: with 8-byte handles, 20
                // bytes yield the two at 0 and 8.
                for (size_t at = 0; at + sizeof(TQ3Object) <= array.data.size(); at += sizeof(TQ3Object)) {
                    TQ3Object shader;
                    // The array is raw bytes, so the handle is copied out; reading it through a
                    // cast pointer could break alignment and aliasing rules.
                    std::memcpy(&shader, array.data.data() + at, sizeof shader);
                    if (shader) children.push_back(shader);
                }
            }
        return;
    }
    WrittenParts parts;
    Gather(geometry, parts);
    for (const auto* list : {&parts.vertexSets, &parts.faceSets, &parts.segmentSets})
        for (TQ3AttributeSet s : *list)
            if (s) children.push_back(s);
    for (TQ3AttributeSet s : {parts.topCap, parts.bottomCap, parts.faceCap, parts.interiorCap, parts.set})
        if (s) children.push_back(s);
}

// Writes a list record, then the sets, skipping elements without one. For {0, A, 0, B} the record
// holds 4, the packing word, 2 and the indices 1 and 3; A and B follow.
void Writer::PutSetList(TQ3ObjectType list, const std::vector<TQ3AttributeSet>& sets, int depth) {
    if (!WrittenParts::AnyOf(sets)) return;
    std::vector<uint32_t> listed;
    for (uint32_t i = 0; i < sets.size(); ++i)
        if (sets[i]) listed.push_back(i);
    sink_.Begin(cls::kContainer);
    sink_.Begin(list);
    sink_.U32(static_cast<uint32_t>(sets.size()));
    sink_.Enum(names::kPacking, 0);  // the listed indices are the ones that have sets
    sink_.U32(static_cast<uint32_t>(listed.size()));
    sink_.Indices(listed.data(), listed.size(), 0xFFFFFFFFu);
    sink_.End();
    // Put is given no index, so the sets must follow in the order of the listed indices.
    for (uint32_t i : listed) Put(sets[i], depth + 1);
    sink_.End();
}

// Must run after the End of the geometry's data record and before the End of its container,
// because the parts are siblings of that record.
void Writer::PutParts(const WrittenParts& parts, int depth) {
    if (parts.hasCaps && parts.caps) {
        sink_.Begin(cls::kCaps);
        sink_.Flags(names::kCaps, parts.caps);
        sink_.End();
    }
    PutSetList(cls::kVertexList, parts.vertexSets, depth);
    PutSetList(cls::kFaceList, parts.faceSets, depth);
    PutSetList(cls::kGeometryList, parts.segmentSets, depth);
    const std::pair<TQ3ObjectType, TQ3AttributeSet> caps[] = {{cls::kTopCap, parts.topCap},
                                                              {cls::kBottomCap, parts.bottomCap},
                                                              {cls::kFaceCap, parts.faceCap},
                                                              {cls::kInteriorCap, parts.interiorCap}};
    for (const auto& [type, set] : caps) {
        if (!set) continue;
        // An attribute set does not say which cap it belongs to, so each gets a container where an
        // empty record of the cap's type comes first and the set second.
        sink_.Begin(cls::kContainer);
        sink_.Begin(type);
        sink_.End();
        Put(set, depth + 1);
        sink_.End();
    }
    if (parts.set) Put(parts.set, depth + 1);
}

void Writer::PutGeometry(TQ3Object object, int depth) {
    const TQ3ObjectType kind = Peek(object)->LeafType();
    if (kind == kQ3GeometryTypeTriMesh) {
        PutTriMesh(object, depth);
        return;
    }
    WrittenParts parts;
    Gather(object, parts);
    const bool container = parts.Any();
    if (container) sink_.Begin(cls::kContainer);
    // The engine's leaf type doubles as the class code in the file.
    sink_.Begin(kind);
    Sink& s = sink_;
    auto point = [&s](const TQ3Point3D& p) { s.Vectors(&p, 1); };
    // Positions sit beside attribute handles in the vertex structs, so they are gathered into a
    // plain list that Vectors can take in one run. With a contour, vertices are picked by index:
    // {2, 0, 1} writes the points of vertices 2, 0 and 1. With null, all go out in stored order.
    auto points = [&s](const std::vector<TQ3Vertex3D>& vertices, const Contour* contour) {
        const size_t n = contour ? contour->size() : vertices.size();
        std::vector<TQ3Point3D> list(n);
        for (size_t i = 0; i < n; ++i) list[i] = vertices[contour ? (*contour)[i] : i].point;
        s.Vectors(list.data(), n);
    };
    switch (kind) {
        case kQ3GeometryTypeBox: {
            TQ3BoxData d;
            const TQ3AttributeSet* faces;
            BoxRecord(object, d, faces);
            s.Vectors(&d.orientation, 1);
            s.Vectors(&d.majorAxis, 1);
            s.Vectors(&d.minorAxis, 1);
            point(d.origin);
            break;
        }
        case kQ3GeometryTypeCone: PutQuadric(s, QuadricOf<TQ3ConeData>(object).data); break;
        case kQ3GeometryTypeCylinder: PutQuadric(s, QuadricOf<TQ3CylinderData>(object).data); break;
        case kQ3GeometryTypeDisk: PutQuadric(s, QuadricOf<TQ3DiskData>(object).data); break;
        case kQ3GeometryTypeEllipse: PutQuadric(s, QuadricOf<TQ3EllipseData>(object).data); break;
        case kQ3GeometryTypeEllipsoid: PutQuadric(s, QuadricOf<TQ3EllipsoidData>(object).data); break;
        case kQ3GeometryTypeTorus: PutQuadric(s, QuadricOf<TQ3TorusData>(object).data); break;
        case kQ3GeometryTypeTriangle:
        case kQ3GeometryTypePolygon:
        case kQ3GeometryTypeGeneralPolygon:
        case kQ3GeometryTypeMesh: {
            const std::vector<TQ3Vertex3D>* vertices;
            std::vector<FaceRecord> faces;
            FacedRecord(object, vertices, faces);
            if (kind == kQ3GeometryTypeTriangle) {
                points(*vertices, nullptr);
            } else if (kind == kQ3GeometryTypePolygon) {
                s.U32(static_cast<uint32_t>(vertices->size()));
                points(*vertices, nullptr);
            } else if (kind == kQ3GeometryTypeGeneralPolygon) {
                // Only the first face record is used, so there must be one. Its contours are
                // written as positions, not indices, each after its own count.
                const std::vector<Contour>& contours = *faces.front().contours;
                s.U32(static_cast<uint32_t>(contours.size()));
                for (const Contour& c : contours) {
                    s.U32(static_cast<uint32_t>(c.size()));
                    points(*vertices, &c);
                }
            } else {
                s.U32(static_cast<uint32_t>(vertices->size()));
                points(*vertices, nullptr);
                const std::vector<MeshFace> kept = MeshFaces(faces);
                uint32_t holes = 0;
                // The first contour is the outline and the others are holes. The subtraction
                // cannot wrap, since MeshFaces leaves no face without a contour. Faces with 1 and
                // 3 contours give 0 + 2 = 2 holes.
                for (const MeshFace& f : kept) holes += static_cast<uint32_t>(f.contours.size() - 1);
                s.U32(static_cast<uint32_t>(kept.size()));
                s.U32(holes);
                for (const MeshFace& f : kept)
                    for (size_t c = 0; c < f.contours.size(); ++c) {
                        const int32_t n = static_cast<int32_t>(f.contours[c]->size());
                        // The sign tells an outline from a hole: a square with a triangular hole
                        // writes 4 and four indices, then -3 and three indices.
                        s.I32(c == 0 ? n : -n);
                        s.Indices(f.contours[c]->data(), f.contours[c]->size(), 0xFFFFFFFFu);
                    }
            }
            break;
        }
        case kQ3GeometryTypeLine:
        case kQ3GeometryTypePolyLine:
        case kQ3GeometryTypePoint:
        case kQ3GeometryTypeMarker:
        case kQ3GeometryTypePixmapMarker: {
            LinearRecord r;
            LinearRecordOf(object, r);
            if (kind == kQ3GeometryTypePolyLine) s.U32(static_cast<uint32_t>(r.vertices->size()));
            if (kind == kQ3GeometryTypeLine || kind == kQ3GeometryTypePolyLine || kind == kQ3GeometryTypePoint) {
                points(*r.vertices, nullptr);
                break;
            }
            point(r.marker->location);
            s.I32(r.marker->xOffset);
            s.I32(r.marker->yOffset);
            if (kind == kQ3GeometryTypeMarker) {
                const TQ3Bitmap& b = r.marker->bitmap;
                s.U32(b.width);
                s.U32(b.height);
                s.U32(b.rowBytes);
                // A bit order other than kQ3EndianLittle goes out as big-endian; 0 and 1 are
                // values of names::kEndian.
                s.Enum(names::kEndian, b.bitOrder == kQ3EndianLittle ? 1 : 0);
                s.Bytes(r.bitmap->data(), r.bitmap->size());
            } else {
                const Texture* texture = static_cast<const Texture*>(Peek(r.pixmap));
                PutStoragePixmap(s, texture->pixmap, texture->image);
            }
            break;
        }
        case kQ3GeometryTypeNURBCurve:
        case kQ3GeometryTypeNURBPatch: {
            NurbRecord r;
            NurbRecordOf(object, r);
            if (kind == kQ3GeometryTypeNURBCurve) {
                s.U32(r.uOrder);
                s.U32(r.uCount);
                // Each control point is four floats in a row starting at x, and there are order
                // plus count knots: order 4 with 7 points writes 28 floats, then 11 knots.
                s.Floats(&r.points[0].x, size_t(r.uCount) * 4);
                s.Floats(r.uKnots, size_t(r.uOrder) + r.uCount);
            } else {
                s.U32(r.uOrder);
                s.U32(r.vOrder);
                // The v count goes before the u count, though the orders go u first. Swapping them
                // would keep the number of points but change the shape of the grid.
                s.U32(r.vCount);
                s.U32(r.uCount);
                s.Floats(&r.points[0].x, size_t(r.uCount) * r.vCount * 4);
                s.Floats(r.uKnots, size_t(r.uOrder) + r.uCount);
                s.Floats(r.vKnots, size_t(r.vOrder) + r.vCount);
            }
            break;
        }
        default: break;
    }
    sink_.End();
    if (container) {
        PutParts(parts, depth);
        sink_.End();
    }
}

// Works on the mesh's arrays directly, without Gather. The container is opened even when there are
// no attributes; it holds the trimesh record, the attribute arrays by family, and last the mesh's
// own set.
void Writer::PutTriMesh(TQ3Object object, int depth) {
    const TriMesh& mesh = *static_cast<const TriMesh*>(Peek(object));
    const uint32_t numTriangles = static_cast<uint32_t>(mesh.triangles.size()),
                   numEdges = static_cast<uint32_t>(mesh.edges.size()),
                   numPoints = static_cast<uint32_t>(mesh.points.size());
    const std::vector<TriMeshAttributeArray>* families[3] = {&mesh.triangleAttributes, &mesh.edgeAttributes,
                                                             &mesh.vertexAttributes};
    const uint32_t counts[3] = {numTriangles, numEdges, numPoints};
    // Three 4-byte indices a triangle, four an edge and three floats a point: 2 triangles, 5 edges
    // and 4 points need 24 + 80 + 48 = 152 bytes. Record headers and the bounding box are left
    // out, so this is an estimate.
    size_t bytes = size_t(numTriangles) * 12 + size_t(numEdges) * 16 + size_t(numPoints) * 12;
    for (const auto* family : families)
        for (const TriMeshAttributeArray& array : *family) bytes += array.data.size() + array.use.size();
    sink_.Reserve(bytes);
    sink_.Begin(cls::kContainer);
    sink_.Begin(cls::kTriMesh);
    for (int f = 0; f < 3; ++f) {
        sink_.U32(counts[f]);
        sink_.U32(static_cast<uint32_t>(families[f]->size()));
    }
    // Treats the triangles as one flat run of indices, which needs each to be exactly three 32-bit
    // values without padding. The last argument is the number of elements the indices refer to,
    // hence numTriangles for an edge's triangles.
    sink_.Indices(reinterpret_cast<const uint32_t*>(mesh.triangles.data()), size_t(numTriangles) * 3, numPoints);
    for (const TQ3TriMeshEdgeData& edge : mesh.edges) {
        sink_.Indices(edge.pointIndices, 2, numPoints);
        sink_.Indices(edge.triangleIndices, 2, numTriangles);
    }
    sink_.Vectors(mesh.points.data(), numPoints);
    sink_.Vectors(&mesh.bBox.min, 1);
    sink_.Vectors(&mesh.bBox.max, 1);
    sink_.Boolean(mesh.bBox.isEmpty == kQ3True);
    sink_.End();
    for (uint32_t f = 0; f < 3; ++f) {
        // Slots start over in each family, so a record needs both f and its slot to be told from
        // the others.
        uint32_t slot = 0;
        for (const TriMeshAttributeArray& array : *families[f]) {
            // Shader arrays hold handles, not numbers, so their record carries no values and the
            // shaders follow it as objects in a shared container.
            const bool shaders = array.type == kQ3AttributeTypeSurfaceShader;
            if (shaders) sink_.Begin(cls::kContainer);
            sink_.Begin(cls::kAttributeArray);
            sink_.U32(array.type);
            sink_.U32(0);
            sink_.U32(f);
            sink_.U32(slot++);
            sink_.U32(array.use.empty() ? 0 : 1);
            if (!array.use.empty()) {
                std::vector<uint32_t> use(array.use.begin(), array.use.end());
                sink_.Indices(use.data(), use.size(), 1);
            }
            const size_t n = counts[f];
            if (array.type == kQ3AttributeTypeHighlightState) {
                // The loop goes by the element count, not the data size, so the array must hold n
                // switches.
                for (size_t i = 0; i < n; ++i) {
                    TQ3Switch state;
                    std::memcpy(&state, array.data.data() + i * sizeof state, sizeof state);
                    sink_.Boolean(state == kQ3On);
                }
            } else if (!shaders) {
                // The length follows from the bytes: normals for 4 points take 48 bytes, hence 12
                // floats.
                sink_.Floats(reinterpret_cast<const float*>(array.data.data()), array.data.size() / sizeof(float));
            }
            sink_.End();
            if (!shaders) continue;
            for (size_t i = 0; i < n; ++i) {
                TQ3Object shader;
                std::memcpy(&shader, array.data.data() + i * sizeof shader, sizeof shader);
                // Position alone links a shader to its element, so nothing may be skipped. A
                // shader that cannot be written is replaced just like a missing one.
                if (shader && Writable(shader)) {
                    Put(shader, depth + 1);
                } else {
                    // A triangle without a shader of its own still takes its place.
                    sink_.Begin(cls::kContainer);
                    sink_.End();
                }
            }
            sink_.End();
        }
    }
    if (mesh.attributeSet) Put(mesh.attributeSet, depth + 1);
    sink_.End();
}

}  // namespace q3::io
