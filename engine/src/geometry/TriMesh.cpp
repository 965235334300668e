/*
 * Keeps triangle meshes as vectors of their own, hands copies back to callers and offers the held
 * arrays as a MeshView for drawing. Input is validated first, then copied or moved in by Take, so
 * a refused record leaves a mesh as it was. Surface shader arrays need more than a byte copy,
 * because each element is a counted reference that must be taken and released along with the
 * array. The view points into the vectors and a scratch buffer; it is built on demand and goes
 * stale when Take replaces the contents. A record can also be submitted directly, without an
 * object.
 */
#include "geometry/TriMesh.h"

#include <cstring>
#include <new>

#include "core/Engine.h"
#include "core/Memory.h"
#include "math/Bounds.h"
#include "math/MathUtil.h"
#include "set/AttributeSet.h"
#include "view/View.h"

namespace q3 {
namespace {

// Stands in an edge's triangleIndices for a side with no triangle, so validation accepts it
// although it is not a triangle's index.
constexpr TQ3Uns32 kNoTriangle = 0xFFFFFFFFu;

// Element size of an attribute array type; 0 when it cannot be held.
TQ3Uns32 ElementSize(TQ3AttributeType type) { return AttributeSet::Size(type); }

// Checks one family of attribute arrays, each with elements values. A count of 0 needs no pointer
// at all, and without elements an array's data may be null.
bool ValidArrays(const TQ3TriMeshAttributeData* arrays, TQ3Uns32 count, TQ3Uns32 elements) {
    if (count == 0) return true;
    if (!NotNull(arrays)) return false;
    for (TQ3Uns32 i = 0; i < count; ++i) {
        // Types the engine cannot size (custom ones) are passed over.
        if (ElementSize(arrays[i].attributeType) == 0) continue;
        if (elements > 0 && !NotNull(arrays[i].data)) return false;
        // Multiplied in 64 bits because 32 would wrap: 0x40000000 elements of 12 bytes would come
        // out as 0 and pass the limit.
        if (uint64_t(elements) * ElementSize(arrays[i].attributeType) > kMaxAllocation) {
            PostError(kQ3ErrorOutOfMemory);
            return false;
        }
    }
    return true;
}

// Expects arrays that passed ValidArrays. Types that cannot be sized are dropped, so out may end
// up shorter than count. Running out of memory throws, which Assign catches.
void CopyArrays(const TQ3TriMeshAttributeData* arrays, TQ3Uns32 count, TQ3Uns32 elements,
                std::vector<TriMeshAttributeArray>& out) {
    out.clear();
    for (TQ3Uns32 i = 0; i < count; ++i) {
        if (ElementSize(arrays[i].attributeType) == 0) continue;
        TriMeshAttributeArray a;
        a.type = arrays[i].attributeType;
        size_t bytes = size_t(elements) * ElementSize(a.type);
        const unsigned char* src = static_cast<const unsigned char*>(arrays[i].data);
        // src may be null when there are no elements; the range is then empty and nothing is read.
        a.data.assign(src, src + bytes);
        // An empty use list means that every element carries the attribute, just as a null
        // attributeUseArray does in the record.
        if (arrays[i].attributeUseArray)
            a.use.assign(arrays[i].attributeUseArray, arrays[i].attributeUseArray + elements);
        if (a.type == kQ3AttributeTypeSurfaceShader) {
            // Each element is a shader reference of its own; bad ones become 0.
            for (TQ3Uns32 e = 0; e < elements; ++e) {
                // Handles are moved in and out with memcpy because the storage is a plain vector
                // of bytes.
                TQ3Object shader;
                std::memcpy(&shader, a.data.data() + e * sizeof shader, sizeof shader);
                Object* object = shader ? Peek(shader) : nullptr;
                // The stored handle gets its own reference, so it stays good after the caller
                // releases the shader it passed.
                shader = object && object->IsType(kQ3ShaderTypeSurface) ? AddReference(shader) : 0;
                std::memcpy(a.data.data() + e * sizeof shader, &shader, sizeof shader);
            }
        }
        out.push_back(std::move(a));
    }
}


// Copies a vector into a block that Q3TriMesh_EmptyData can free. An empty vector also gives null,
// so only ok tells a failure. It is cleared but never set here, which lets one flag gather the
// outcome of several calls. The byte copy requires plain data for T.
template <typename T>
T* Duplicate(const std::vector<T>& v, bool* ok) {
    if (v.empty()) return nullptr;
    T* copy = AllocateArrayOf<T>(v.size());
    if (!copy) {
        *ok = false;
        return nullptr;
    }
    std::memcpy(copy, v.data(), v.size() * sizeof(T));
    return copy;
}

// Turns held arrays into record form. When an inner copy fails, the outer block is still returned,
// so the caller can free what was made before the failure.
TQ3TriMeshAttributeData* ExportArrays(const std::vector<TriMeshAttributeArray>& arrays, bool* ok) {
    if (arrays.empty()) return nullptr;
    auto* out = AllocateArrayOf<TQ3TriMeshAttributeData>(arrays.size());
    if (!out) {
        *ok = false;
        return nullptr;
    }
    for (size_t i = 0; i < arrays.size(); ++i) {
        const TriMeshAttributeArray& a = arrays[i];
        out[i].attributeType = a.type;
        out[i].data = Duplicate(a.data, ok);
        // The field is written only when there are use flags, so this relies on the array
        // allocation being zeroed.
        if (!a.use.empty()) out[i].attributeUseArray = Duplicate(a.use, ok);
        // The exported handles get references of their own, so mesh and record can go in either
        // order. If the data could not be copied, no references are taken and none are owed.
        if (a.type == kQ3AttributeTypeSurfaceShader && out[i].data) {
            auto* bytes = static_cast<unsigned char*>(out[i].data);
            for (size_t offset = 0; offset + sizeof(TQ3Object) <= a.data.size(); offset += sizeof(TQ3Object)) {
                TQ3Object shader;
                std::memcpy(&shader, bytes + offset, sizeof shader);
                if (shader) AddReference(shader);
            }
        }
    }
    return out;
}

// Frees the inner blocks before the outer one that holds their pointers. Shader references have to
// be released before this, because the handles are in the blocks being freed.
void FreeArrays(TQ3TriMeshAttributeData*& arrays, TQ3Uns32 count) {
    if (!arrays) return;
    for (TQ3Uns32 i = 0; i < count; ++i) {
        Q3Memory_Free_(&arrays[i].data);
        // The free function takes the address of a void pointer, so a typed pointer goes through a
        // local one.
        void* use = arrays[i].attributeUseArray;
        Q3Memory_Free_(&use);
        arrays[i].attributeUseArray = nullptr;
    }
    void* block = arrays;
    Q3Memory_Free_(&block);
    arrays = nullptr;
}

// The record does not store the length of each array, so elements must be the count that goes with
// this family: triangles, edges or points.
void ReleaseExportedShaders(TQ3TriMeshAttributeData* arrays, TQ3Uns32 count, TQ3Uns32 elements) {
    if (!arrays) return;
    for (TQ3Uns32 i = 0; i < count; ++i) {
        if (arrays[i].attributeType != kQ3AttributeTypeSurfaceShader || !arrays[i].data) continue;
        auto* handles = static_cast<TQ3Object*>(arrays[i].data);
        for (TQ3Uns32 e = 0; e < elements; ++e) ReleaseAndClear(handles[e]);
    }
}

// An attribute's per-element values as a full array: straight from the
// record when every element carries it, else filled out with fill (and
// *use set to the record's use flags).
template <typename T>
const T* AttributeValues(const TQ3TriMeshAttributeData* arrays, TQ3Uns32 count, TQ3AttributeType type,
                         TQ3Uns32 elements, const T& fill, std::vector<T>& scratch, const char** use = nullptr) {
    if (!arrays || elements == 0) return nullptr;
    for (TQ3Uns32 i = 0; i < count; ++i) {
        const TQ3TriMeshAttributeData& a = arrays[i];
        // The first array of the wanted type that has data is used; later ones of the same type
        // are never reached.
        if (a.attributeType != type || !a.data) continue;
        // Returned in place, with scratch untouched and *use not written. Callers can tell from
        // this whether the values may be changed.
        if (!a.attributeUseArray) return static_cast<const T*>(a.data);
        // Copied as stored bits: a caller may have stored any value in an
        // enumeration (a highlight state), which readers take as its bits.
        const auto* bytes = static_cast<const unsigned char*>(a.data);
        // With use flags 1, 0, 1 and white as fill, the result is the first value, white, then the
        // third value.
        scratch.assign(elements, fill);
        for (TQ3Uns32 e = 0; e < elements; ++e)
            if (a.attributeUseArray[e]) std::memcpy(&scratch[e], bytes + size_t(e) * sizeof(T), sizeof(T));
        if (use) *use = a.attributeUseArray;
        return scratch.data();
    }
    return nullptr;
}

// The corner order decides the side: (0,0,0), (1,0,0), (0,1,0) gives a normal along +z. Indices
// are not tested, so the record must have been validated.
TQ3Vector3D FaceNormal(const TQ3TriMeshData& d, TQ3Uns32 triangle) {
    const TQ3Uns32* t = d.triangles[triangle].pointIndices;
    return Normalized(Cross(Sub(d.points[t[1]], d.points[t[0]]), Sub(d.points[t[2]], d.points[t[0]])));
}

}  // namespace

// Arrays of other types keep their data; only a surface shader array is released and emptied.
void ReleaseShaderReferences(TriMeshAttributeArray& a) {
    if (a.type != kQ3AttributeTypeSurfaceShader) return;
    for (size_t offset = 0; offset + sizeof(TQ3Object) <= a.data.size(); offset += sizeof(TQ3Object)) {
        TQ3Object shader;
        std::memcpy(&shader, a.data.data() + offset, sizeof shader);
        if (shader) Release(shader);
    }
    // Emptied so that a second call, for instance from a destructor, does not release the same
    // handles again.
    a.data.clear();
}

// Has to pass before a record is copied or viewed, since that code follows pointers and indices
// without tests of its own. Pointers come first because the index loops read through them. The
// record's box is not checked, as Take computes a new one.
bool ValidTriMeshData(const TQ3TriMeshData& d) {
    if ((d.numPoints > 0 && !NotNull(d.points)) || (d.numTriangles > 0 && !NotNull(d.triangles)) ||
        (d.numEdges > 0 && !NotNull(d.edges)))
        return false;
    // Widened to 64 bits before multiplying, so that a huge count cannot wrap to a small size.
    if (uint64_t(d.numTriangles) * sizeof(TQ3TriMeshTriangleData) > kMaxAllocation ||
        uint64_t(d.numPoints) * sizeof(TQ3Point3D) > kMaxAllocation ||
        uint64_t(d.numEdges) * sizeof(TQ3TriMeshEdgeData) > kMaxAllocation) {
        PostError(kQ3ErrorOutOfMemory);
        return false;
    }
    for (TQ3Uns32 i = 0; i < d.numTriangles; ++i) {
        // Indices are unsigned, so the upper bound is the only test needed. With no points, any
        // triangle is refused.
        const TQ3Uns32* t = d.triangles[i].pointIndices;
        if (t[0] >= d.numPoints || t[1] >= d.numPoints || t[2] >= d.numPoints) {
            PostError(kQ3ErrorInvalidData);
            return false;
        }
    }
    for (TQ3Uns32 i = 0; i < d.numEdges; ++i) {
        const TQ3TriMeshEdgeData& e = d.edges[i];
        bool ok = e.pointIndices[0] < d.numPoints && e.pointIndices[1] < d.numPoints;
        // A side without a triangle is allowed, but both end points of an edge must exist.
        for (TQ3Uns32 t : e.triangleIndices) ok = ok && (t < d.numTriangles || t == kNoTriangle);
        if (!ok) {
            PostError(kQ3ErrorInvalidData);
            return false;
        }
    }
    return ValidArrays(d.triangleAttributeTypes, d.numTriangleAttributeTypes, d.numTriangles) &&
           ValidArrays(d.edgeAttributeTypes, d.numEdgeAttributeTypes, d.numEdges) &&
           ValidArrays(d.vertexAttributeTypes, d.numVertexAttributeTypes, d.numPoints) &&
           ValidOptionalSet(d.triMeshAttributeSet);
}

// Uses the record's arrays in place where it can and fills scratch where it cannot. The view then
// points into both, so both must outlive it unchanged. The record must already be valid.
MeshView TriMeshView(const TQ3TriMeshData& d, MeshData& scratch, bool computeNormals) {
    MeshView view;
    view.numPoints = d.numPoints;
    view.points = d.points;
    view.numTriangles = d.numTriangles;
    view.triangles = d.triangles;
    const TQ3ColorRGB white{1.0f, 1.0f, 1.0f};
    const TQ3Vector3D zero{0.0f, 0.0f, 0.0f};
    const TQ3Param2D origin{0.0f, 0.0f};
    // These stay null unless the array came with use flags. Only then are the normals in scratch,
    // where gaps can be filled; otherwise the view points at the record's memory, which must not
    // be written.
    const char* vertexNormalUse = nullptr;
    const char* triangleNormalUse = nullptr;
    view.normals = AttributeValues(d.vertexAttributeTypes, d.numVertexAttributeTypes, kQ3AttributeTypeNormal,
                                   d.numPoints, zero, scratch.normals, &vertexNormalUse);
    view.colors = AttributeValues(d.vertexAttributeTypes, d.numVertexAttributeTypes, kQ3AttributeTypeDiffuseColor,
                                  d.numPoints, white, scratch.colors);
    view.uvs = AttributeValues(d.vertexAttributeTypes, d.numVertexAttributeTypes, kQ3AttributeTypeSurfaceUV,
                               d.numPoints, origin, scratch.uvs);
    // Surface uvs win over shading uvs. Sharing scratch.uvs is fine, because the second lookup
    // runs only when the first found nothing.
    if (!view.uvs)
        view.uvs = AttributeValues(d.vertexAttributeTypes, d.numVertexAttributeTypes, kQ3AttributeTypeShadingUV,
                                   d.numPoints, origin, scratch.uvs);
    view.triangleNormals =
        AttributeValues(d.triangleAttributeTypes, d.numTriangleAttributeTypes, kQ3AttributeTypeNormal, d.numTriangles,
                        zero, scratch.triangleNormals, &triangleNormalUse);
    view.triangleColors = AttributeValues(d.triangleAttributeTypes, d.numTriangleAttributeTypes,
                                          kQ3AttributeTypeDiffuseColor, d.numTriangles, white, scratch.triangleColors);
    // Triangles without a shader of their own read as 0.
    view.triangleShaders = AttributeValues(d.triangleAttributeTypes, d.numTriangleAttributeTypes,
                                           kQ3AttributeTypeSurfaceShader, d.numTriangles, TQ3ShaderObject(0),
                                           scratch.triangleShaders);
    view.triangleHighlights = AttributeValues(d.triangleAttributeTypes, d.numTriangleAttributeTypes,
                                              kQ3AttributeTypeHighlightState, d.numTriangles, kQ3Off,
                                              scratch.triangleHighlights);
    // Triangles without a normal of their own get their face's.
    if (triangleNormalUse)
        for (TQ3Uns32 i = 0; i < d.numTriangles; ++i)
            if (!triangleNormalUse[i]) scratch.triangleNormals[i] = FaceNormal(d, i);
    if (computeNormals) AddFaceNormals(view, scratch);
    // Vertices without a normal of their own get the mean of their faces'.
    if (vertexNormalUse) {
        // Gaps were filled with zero above, so the sums can start straight away. Face normals are
        // added at unit length, so large and small faces weigh the same: faces along +x and +y
        // give about (0.71, 0.71, 0).
        for (TQ3Uns32 i = 0; i < d.numTriangles; ++i) {
            TQ3Vector3D n = FaceNormal(d, i);
            for (TQ3Uns32 v : d.triangles[i].pointIndices)
                if (!vertexNormalUse[v]) scratch.normals[v] = Add(scratch.normals[v], n);
        }
        for (TQ3Uns32 v = 0; v < d.numPoints; ++v)
            if (!vertexNormalUse[v]) scratch.normals[v] = Normalized(scratch.normals[v]);
    }
    return view;
}

// Computes one normal for each triangle, unless the view already has triangle normals. The results
// live in scratch, which must therefore last as long as the view.
void AddFaceNormals(MeshView& view, MeshData& scratch) {
    if (view.triangleNormals || view.numTriangles == 0) return;
    scratch.triangleNormals.resize(view.numTriangles);
    for (TQ3Uns32 i = 0; i < view.numTriangles; ++i) {
        const TQ3Uns32* t = view.triangles[i].pointIndices;
        const TQ3Point3D* p = view.points;
        scratch.triangleNormals[i] = Normalized(Cross(Sub(p[t[1]], p[t[0]]), Sub(p[t[2]], p[t[0]])));
    }
    // Taken after the resize, which may have moved the storage.
    view.triangleNormals = scratch.triangleNormals.data();
}

// Gives back the shader references of arrays that no mesh took over. The attribute set is not
// released here.
TriMeshArrays::~TriMeshArrays() {
    for (auto* family : {&triangleAttributes, &edgeAttributes, &vertexAttributes})
        for (TriMeshAttributeArray& a : *family) ReleaseShaderReferences(a);
}

// Checks arrays already held as vectors and tidies them on the way: types that cannot be sized are
// removed and bad shader handles zeroed. Arrays that are refused may therefore have been partly
// changed.
bool ValidTriMeshArrays(TriMeshArrays& arrays) {
    const struct {
        std::vector<TriMeshAttributeArray>* family;
        size_t elements;
    } families[] = {{&arrays.triangleAttributes, arrays.triangles.size()},
                    {&arrays.edgeAttributes, arrays.edges.size()},
                    {&arrays.vertexAttributes, arrays.points.size()}};
    for (const auto& f : families) {
        std::vector<TriMeshAttributeArray>& family = *f.family;
        // i advances only past an array that is kept, because erasing one moves the next into its
        // place.
        for (size_t i = 0; i < family.size();) {
            TriMeshAttributeArray& a = family[i];
            if (ElementSize(a.type) == 0) {
                ReleaseShaderReferences(a);
                family.erase(family.begin() + i);
                continue;
            }
            // An array shorter or longer than its count would be read past its end.
            if (a.data.size() != f.elements * ElementSize(a.type) || (!a.use.empty() && a.use.size() != f.elements)) {
                PostError(kQ3ErrorInvalidData);
                return false;
            }
            if (a.type == kQ3AttributeTypeSurfaceShader) {
                // Each element is a reference of the arrays' own; anything but a
                // live surface shader becomes 0.
                for (size_t offset = 0; offset < a.data.size(); offset += sizeof(TQ3Object)) {
                    TQ3Object shader;
                    std::memcpy(&shader, a.data.data() + offset, sizeof shader);
                    Object* object = shader ? Peek(shader) : nullptr;
                    if (object && object->IsType(kQ3ShaderTypeSurface)) continue;
                    // A live object of another kind gives its reference back before the slot is
                    // zeroed. A handle that finds no object has none to give.
                    if (object) Release(shader);
                    shader = 0;
                    std::memcpy(a.data.data() + offset, &shader, sizeof shader);
                }
            }
            ++i;
        }
    }
    // Tested before the casts below, which would cut a count of 0x100000001 down to 1.
    if (arrays.triangles.size() > UINT32_MAX || arrays.edges.size() > UINT32_MAX || arrays.points.size() > UINT32_MAX) {
        PostError(kQ3ErrorOutOfMemory);
        return false;
    }
    // The record's own checks over the same arrays (indices, sizes, the set).
    TQ3TriMeshData d{};
    // Borrows the vectors without copying. The attribute counts stay 0, since those arrays were
    // checked above.
    d.numTriangles = static_cast<TQ3Uns32>(arrays.triangles.size());
    d.triangles = arrays.triangles.data();
    d.numEdges = static_cast<TQ3Uns32>(arrays.edges.size());
    d.edges = arrays.edges.data();
    d.numPoints = static_cast<TQ3Uns32>(arrays.points.size());
    d.points = arrays.points.data();
    d.triMeshAttributeSet = arrays.attributeSet;
    return ValidTriMeshData(d);
}

// Replaces everything the mesh holds. Nothing is validated here, so the arrays must have been
// checked before.
void TriMesh::Take(TriMeshArrays&& arrays) {
    // Goes first, while the old handles are still there; the moves below overwrite them.
    ReleaseShaders();
    triangles = std::move(arrays.triangles);
    edges = std::move(arrays.edges);
    points = std::move(arrays.points);
    triangleAttributes = std::move(arrays.triangleAttributes);
    edgeAttributes = std::move(arrays.edgeAttributes);
    vertexAttributes = std::move(arrays.vertexAttributes);
    // Moved-from arrays are left empty, so their destructor releases nothing twice.
    arrays.triangleAttributes.clear();
    arrays.edgeAttributes.clear();
    arrays.vertexAttributes.clear();
    // The box is always recomputed: a caller's box may be stale or unset.
    bBox = TQ3BoundingBox{{0, 0, 0}, {0, 0, 0}, kQ3True};
    // With no points the box keeps its empty flag.
    for (const TQ3Point3D& p : points) BoxAddPoint(bBox, p);
    SetHeld(attributeSet, arrays.attributeSet);
    // The built view still points at the old storage, so it must not be used until Mesh() has
    // rebuilt it.
    viewBuilt_ = false;
    MarkEdited(*this);
}

// Needs a record that passed ValidTriMeshData, and returns false only when memory runs out.
bool TriMesh::Assign(const TQ3TriMeshData& d) {
    // Copied aside first: on failure the mesh keeps what it had.
    TriMeshArrays copy;
    try {
        // With a count of 0 the pointer may be null, and the empty range then copies nothing.
        copy.triangles.assign(d.triangles, d.triangles + d.numTriangles);
        copy.edges.assign(d.edges, d.edges + d.numEdges);
        copy.points.assign(d.points, d.points + d.numPoints);
        CopyArrays(d.triangleAttributeTypes, d.numTriangleAttributeTypes, d.numTriangles, copy.triangleAttributes);
        CopyArrays(d.edgeAttributeTypes, d.numEdgeAttributeTypes, d.numEdges, copy.edgeAttributes);
        CopyArrays(d.vertexAttributeTypes, d.numVertexAttributeTypes, d.numPoints, copy.vertexAttributes);
    } catch (const std::bad_alloc&) {
        // On return the destructor of copy gives back the shader references in the arrays it
        // already holds.
        PostError(kQ3ErrorOutOfMemory);
        return false;
    }
    copy.attributeSet = d.triMeshAttributeSet;
    Take(std::move(copy));
    return true;
}

// Empties all three attribute families, not just their shader arrays, so it suits only a caller
// that is discarding or replacing them.
void TriMesh::ReleaseShaders() {
    for (auto* family : {&triangleAttributes, &edgeAttributes, &vertexAttributes})
        for (TriMeshAttributeArray& a : *family) ReleaseShaderReferences(a);
    triangleAttributes.clear();
    edgeAttributes.clear();
    vertexAttributes.clear();
}

// Builds a local record and hands it over only when complete, so *out is untouched on failure. The
// copies are not tested one by one; ok gathers their results.
TQ3Status TriMesh::Export(TQ3TriMeshData* out) const {
    TQ3TriMeshData d{};
    bool ok = true;
    d.numTriangles = static_cast<TQ3Uns32>(triangles.size());
    d.triangles = Duplicate(triangles, &ok);
    d.numEdges = static_cast<TQ3Uns32>(edges.size());
    d.edges = Duplicate(edges, &ok);
    d.numPoints = static_cast<TQ3Uns32>(points.size());
    d.points = Duplicate(points, &ok);
    d.numTriangleAttributeTypes = static_cast<TQ3Uns32>(triangleAttributes.size());
    d.triangleAttributeTypes = ExportArrays(triangleAttributes, &ok);
    d.numEdgeAttributeTypes = static_cast<TQ3Uns32>(edgeAttributes.size());
    d.edgeAttributeTypes = ExportArrays(edgeAttributes, &ok);
    d.numVertexAttributeTypes = static_cast<TQ3Uns32>(vertexAttributes.size());
    d.vertexAttributeTypes = ExportArrays(vertexAttributes, &ok);
    d.bBox = bBox;
    d.triMeshAttributeSet = attributeSet ? AddReference(attributeSet) : 0;
    if (!ok) {
        // Some counts may be set here while their pointers are null. The freeing helpers test the
        // pointer first, so a half-built record can be emptied like a finished one.
        Q3TriMesh_EmptyData(&d);
        return kQ3Failure;
    }
    *out = d;
    return kQ3Success;
}

// Builds the view on the first call after a change and returns the same one until the next. Its
// triangle normals may be missing, unless the mesh has its own or DrawingMesh has added them to
// this shared view.
const MeshView& TriMesh::Mesh() {
    if (!viewBuilt_) {
        // A record that borrows the held vectors, so that TriMeshView can serve objects and
        // submitted records alike. Edges are left out because the view does not use them.
        TQ3TriMeshData d{};
        d.numTriangles = static_cast<TQ3Uns32>(triangles.size());
        d.triangles = triangles.empty() ? nullptr : const_cast<TQ3TriMeshTriangleData*>(triangles.data());
        d.numPoints = static_cast<TQ3Uns32>(points.size());
        d.points = points.empty() ? nullptr : const_cast<TQ3Point3D*>(points.data());
        // Views of the held arrays in the record's form.
        std::vector<TQ3TriMeshAttributeData> triangleArrays, vertexArrays;
        for (TriMeshAttributeArray& a : triangleAttributes)
            triangleArrays.push_back({a.type, a.data.empty() ? nullptr : a.data.data(), a.use.empty() ? nullptr : a.use.data()});
        for (TriMeshAttributeArray& a : vertexAttributes)
            vertexArrays.push_back({a.type, a.data.empty() ? nullptr : a.data.data(), a.use.empty() ? nullptr : a.use.data()});
        // The two descriptor vectors end with this block. That is fine because the view keeps
        // pointers to the values they describe, not to the descriptors.
        d.numTriangleAttributeTypes = static_cast<TQ3Uns32>(triangleArrays.size());
        d.triangleAttributeTypes = triangleArrays.empty() ? nullptr : triangleArrays.data();
        d.numVertexAttributeTypes = static_cast<TQ3Uns32>(vertexArrays.size());
        d.vertexAttributeTypes = vertexArrays.empty() ? nullptr : vertexArrays.data();
        scratch_.Clear();
        view_ = TriMeshView(d, scratch_, false);
        viewBuilt_ = true;
        // The fresh view has lost any computed face normals, so DrawingMesh must add them again.
        faceNormalsBuilt_ = false;
    }
    return view_;
}

// Mesh() has to run first, as it may rebuild the view and reset the flag tested next. The flag is
// also set when the mesh has its own triangle normals, and AddFaceNormals then changes nothing.
const MeshView& TriMesh::DrawingMesh() {
    Mesh();
    if (!faceNormalsBuilt_) {
        AddFaceNormals(view_, scratch_);
        faceNormalsBuilt_ = true;
    }
    return view_;
}

// Takes the arrays by value and moves them into the mesh without copying. If they are refused, the
// parameter's destructor releases their shader references, so a caller that moved them in has
// nothing to undo.
TQ3GeometryObject AdoptTriMesh(TriMeshArrays arrays) {
    if (!ValidTriMeshArrays(arrays) || !RequireRunning()) return 0;
    try {
        auto mesh = std::make_unique<TriMesh>();
        mesh->Take(std::move(arrays));
        return RegisterGeometry(std::move(mesh));
    } catch (const std::bad_alloc&) {
        PostError(kQ3ErrorOutOfMemory);
        return 0;
    }
}

}  // namespace q3

using namespace q3;

extern "C" {

// Answers 0 for a null or invalid record, when the engine is not running, or when the copy fails.
// The mesh copies the arrays, so the caller may free its own afterwards.
Q3_EXTERN TQ3GeometryObject Q3TriMesh_New(const TQ3TriMeshData* data) {
    if (!NotNull(data) || !ValidTriMeshData(*data)) return 0;
    if (!RequireRunning()) return 0;
    auto mesh = std::make_unique<TriMesh>();
    if (!mesh->Assign(*data)) return 0;
    return RegisterGeometry(std::move(mesh));
}

// The caller owns the arrays and references it receives and gives them back through
// Q3TriMesh_EmptyData. What data held before is overwritten, not freed.
Q3_EXTERN TQ3Status Q3TriMesh_GetData(TQ3GeometryObject mesh, TQ3TriMeshData* data) {
    TriMesh* m = Get<TriMesh>(mesh, kQ3GeometryTypeTriMesh);
    if (!m || !NotNull(data)) return kQ3Failure;
    return m->Export(data);
}

// The record is checked in full and copied aside before the mesh changes, so a failure leaves the
// old contents in place.
Q3_EXTERN TQ3Status Q3TriMesh_SetData(TQ3GeometryObject mesh, const TQ3TriMeshData* data) {
    TriMesh* m = Get<TriMesh>(mesh, kQ3GeometryTypeTriMesh);
    if (!m || !NotNull(data) || !ValidTriMeshData(*data)) return kQ3Failure;
    return m->Assign(*data) ? kQ3Success : kQ3Failure;
}

// Meant for records filled by Q3TriMesh_GetData: the blocks go to the engine's own free function,
// so a record built in the caller's memory must not be passed. Shader references go first, while
// their handles and the element counts can still be read.
Q3_EXTERN TQ3Status Q3TriMesh_EmptyData(TQ3TriMeshData* data) {
    if (!NotNull(data)) return kQ3Failure;
    TQ3TriMeshData& d = *data;
    ReleaseExportedShaders(d.triangleAttributeTypes, d.numTriangleAttributeTypes, d.numTriangles);
    ReleaseExportedShaders(d.edgeAttributeTypes, d.numEdgeAttributeTypes, d.numEdges);
    ReleaseExportedShaders(d.vertexAttributeTypes, d.numVertexAttributeTypes, d.numPoints);
    FreeArrays(d.triangleAttributeTypes, d.numTriangleAttributeTypes);
    FreeArrays(d.edgeAttributeTypes, d.numEdgeAttributeTypes);
    FreeArrays(d.vertexAttributeTypes, d.numVertexAttributeTypes);
    void* block = d.triangles;
    Q3Memory_Free_(&block);
    block = d.edges;
    Q3Memory_Free_(&block);
    block = d.points;
    Q3Memory_Free_(&block);
    if (d.triMeshAttributeSet) Release(d.triMeshAttributeSet);
    // Zeroed so that a second call finds null pointers and zero counts instead of blocks already
    // freed.
    d = TQ3TriMeshData{};
    return kQ3Success;
}

Q3_EXTERN TQ3Status Q3TriMesh_Submit(const TQ3TriMeshData* data, TQ3ViewObject view) {
    if (!NotNull(data)) return kQ3Failure;
    // A bad record draws nothing; the view is checked by SubmitGeometry.
    if (!ValidTriMeshData(*data)) return kQ3Failure;
    // The view points into scratch and the caller's record, so both have to last until
    // SubmitGeometry returns.
    MeshData scratch;
    MeshView mesh = TriMeshView(*data, scratch, false);
    return SubmitGeometry(view, mesh, data->triMeshAttributeSet, 0);
}

}  // extern "C"
