// Triangle meshes with their per-triangle, per-edge and per-vertex attribute
// arrays, and triangle grids (read as triangle meshes).
#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>

#include "core/Object.h"
#include "geometry/TriMesh.h"
#include "io/Keywords.h"
#include "io/Reader.h"

namespace q3::io {
namespace {

enum Family { kTriangles = 0, kEdges = 1, kVertices = 2 };

// Floats per element of a built-in attribute type; 0 for types kept apart.
uint32_t FloatsPerElement(TQ3AttributeType type) {
    switch (type) {
        case kQ3AttributeTypeSurfaceUV:
        case kQ3AttributeTypeShadingUV: return 2;
        case kQ3AttributeTypeNormal:
        case kQ3AttributeTypeDiffuseColor:
        case kQ3AttributeTypeSpecularColor:
        case kQ3AttributeTypeTransparencyColor: return 3;
        case kQ3AttributeTypeAmbientCoefficient:
        case kQ3AttributeTypeSpecularControl:
        case kQ3AttributeTypeHighlightState: return 1;
        case kQ3AttributeTypeSurfaceTangent: return 6;
        default: return 0;
    }
}

bool IsColor(TQ3AttributeType type) {
    return type == kQ3AttributeTypeDiffuseColor || type == kQ3AttributeTypeSpecularColor ||
           type == kQ3AttributeTypeTransparencyColor;
}

// Files carry zero-length and overlong normals; the renderer wants unit ones.
void Normalize(float* v, size_t count) {
    for (size_t i = 0; i + 2 < count; i += 3) {
        // In double, so that tiny and huge components neither underflow nor
        // overflow: what comes out is unit to the last bit a float holds.
        const double x = v[i], y = v[i + 1], z = v[i + 2];
        const double length = std::sqrt(x * x + y * y + z * z);
        // Unit ones are kept as they are: normalising again would move their
        // last bits, and a file written back would not read the same.
        if (std::fabs(length - 1.0) <= 1e-6) continue;
        if (std::isfinite(length) && length > 1e-20) {
            v[i] = float(x / length);
            v[i + 1] = float(y / length);
            v[i + 2] = float(z / length);
        } else {
            v[i] = 0;
            v[i + 1] = 0;
            v[i + 2] = 1;
        }
    }
}

}  // namespace

// What a triangle mesh object holds, as its stages read it: the counts, then
// the topology (triangles, edges, points), then the attribute arrays and set.
struct TriMeshParts {
    uint32_t counts[3] = {0, 0, 0};  // by Family
    TriMeshArrays arrays;
    // Each attribute array with the slot that orders it among its family's.
    std::vector<std::pair<uint32_t, TriMeshAttributeArray>> attributes[3];
    Owned set;

    ~TriMeshParts() {
        // Arrays not handed to the mesh give back their shader references.
        for (auto& family : attributes)
            for (auto& entry : family) ReleaseShaderReferences(entry.second);
    }
};

namespace {

// Counts: triangles, edges and points, each followed by the count of its
// attribute arrays (which the arrays themselves make known again).
bool ReadTriMeshCounts(Fields& fields, TriMeshParts& parts) {
    uint32_t declared[3];
    return fields.U32(parts.counts[kTriangles]) && fields.U32(declared[kTriangles]) && fields.U32(parts.counts[kEdges]) &&
           fields.U32(declared[kEdges]) && fields.U32(parts.counts[kVertices]) && fields.U32(declared[kVertices]) &&
           parts.counts[kVertices] > 0;
}

// Topology: the triangles, the edges and the points, read straight into the
// arrays the mesh will own. Triangles that name missing points make the mesh
// invalid (the mesh refuses them); edges are optional, so bad ones are
// dropped or unlinked.
bool ReadTriMeshTopology(Fields& fields, TriMeshParts& parts) {
    const uint32_t numTriangles = parts.counts[kTriangles], numEdges = parts.counts[kEdges],
                   numPoints = parts.counts[kVertices];
    const uint32_t pointBytes = IndexBytes(numPoints), triangleBytes = IndexBytes(numTriangles);
    TriMeshArrays& arrays = parts.arrays;
    if (!fields.Fits(numTriangles, 3 * pointBytes, 3)) return false;
    arrays.triangles.resize(numTriangles);
    if (!fields.Indices(reinterpret_cast<TQ3Uns32*>(arrays.triangles.data()), size_t(numTriangles) * 3, numPoints) ||
        !fields.Fits(numEdges, 2 * (pointBytes + triangleBytes), 4))
        return false;
    arrays.edges.resize(numEdges);
    for (TQ3TriMeshEdgeData& edge : arrays.edges)
        if (!fields.Indices(edge.pointIndices, 2, numPoints) || !fields.Indices(edge.triangleIndices, 2, numTriangles))
            return false;
    if (!fields.Fits(numPoints, 12, 3)) return false;
    arrays.points.resize(numPoints);
    if (!fields.Vectors(arrays.points.data(), numPoints)) return false;
    bool edgesValid = true;
    for (TQ3TriMeshEdgeData& edge : arrays.edges) {
        if (edge.pointIndices[0] >= numPoints || edge.pointIndices[1] >= numPoints) edgesValid = false;
        for (TQ3Uns32& t : edge.triangleIndices)
            if (t >= numTriangles) t = 0xFFFFFFFFu;
    }
    if (!edgesValid) arrays.edges.clear();
    return true;
}

// The values of a built-in attribute array as the engine holds them: unit
// normals, colours clamped to [0, 1], highlight states as switches.
bool ReadAttributeValues(Fields& data, TriMeshAttributeArray& array, uint32_t count) {
    const uint32_t each = FloatsPerElement(array.type);
    if (each == 0 || !data.Fits(count, 4 * each, each)) return false;
    array.data.resize(size_t(count) * each * sizeof(float));
    float* values = reinterpret_cast<float*>(array.data.data());
    const size_t n = size_t(count) * each;
    if (array.type == kQ3AttributeTypeHighlightState) {
        for (size_t i = 0; i < n; ++i) {
            uint32_t state;
            if (!data.Enum(names::kBoolean, state)) return false;
            TQ3Switch s = state ? kQ3On : kQ3Off;
            std::memcpy(&values[i], &s, sizeof s);
        }
        return true;
    }
    if (!data.Floats(values, n)) return false;
    if (array.type == kQ3AttributeTypeNormal) Normalize(values, n);
    if (IsColor(array.type))
        for (size_t i = 0; i < n; ++i) values[i] = std::isnan(values[i]) ? 0.0f : std::min(1.0f, std::max(0.0f, values[i]));
    return true;
}

// Assembly: each family's arrays in slot order, handed with the topology to
// a mesh that takes them over.
TQ3Object AssembleTriMesh(TriMeshParts& parts) {
    std::vector<TriMeshAttributeArray>* families[3] = {&parts.arrays.triangleAttributes, &parts.arrays.edgeAttributes,
                                                       &parts.arrays.vertexAttributes};
    for (int family = 0; family < 3; ++family) {
        auto& read = parts.attributes[family];
        std::stable_sort(read.begin(), read.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
        for (auto& [slot, array] : read) families[family]->push_back(std::move(array));
        read.clear();
    }
    parts.arrays.attributeSet = parts.set.Get();
    return AdoptTriMesh(std::move(parts.arrays));
}

}  // namespace

void Reader::ReadTriMeshArray(const Node& header, Members shaders, TriMeshParts& parts, int depth) {
    auto data = form_->Data(header);
    uint32_t type, reserved, family, slot, useFlag;
    if (!data->U32(type) || !data->U32(reserved) || !data->U32(family) || !data->U32(slot) || !data->U32(useFlag) ||
        family > kVertices)
        return;
    if (family == kEdges && parts.arrays.edges.empty()) return;
    // One array per attribute type and family: the first one read counts.
    for (const auto& other : parts.attributes[family])
        if (other.second.type == static_cast<TQ3AttributeType>(type)) return;
    const uint32_t n = parts.counts[family];
    TriMeshAttributeArray array;
    array.type = static_cast<TQ3AttributeType>(type);
    if (useFlag == 1) {
        if (!data->Fits(n, 1, 1)) return;
        std::vector<uint32_t> use(n);
        if (!data->Indices(use.data(), n, 1)) return;
        array.use.resize(n);
        for (uint32_t i = 0; i < n; ++i) array.use[i] = use[i] ? 1 : 0;
    }
    if (array.type == kQ3AttributeTypeSurfaceShader) {
        array.data.assign(size_t(n) * sizeof(TQ3Object), 0);
        // The array owns each shader's reference from here on.
        parts.attributes[family].emplace_back(slot, std::move(array));
        TriMeshAttributeArray& held = parts.attributes[family].back().second;
        size_t next = 0;
        ForEach(shaders, [&](const Node& member) {
            if (next >= n) return;
            Owned shader(Build(member, depth + 1));
            if (shader && Q3Object_IsType(shader.Get(), kQ3ShaderTypeSurface)) {
                TQ3Object handle = shader.Release();
                std::memcpy(held.data.data() + next * sizeof handle, &handle, sizeof handle);
            }
            ++next;
        });
        return;
    }
    if (!ReadAttributeValues(*data, array, n)) return;
    parts.attributes[family].emplace_back(slot, std::move(array));
}

// Attributes: the attribute arrays (bare or in a container with their
// shaders) and the mesh's attribute set, among the container's members.
void Reader::ReadTriMeshAttributes(Members members, TriMeshParts& parts, int depth) {
    ForEach(members, [&](const Node& member) {
        if (member.type == cls::kAttributeArray) {
            ReadTriMeshArray(member, Members{member.end, member.end}, parts, depth);
            return;
        }
        if (member.type == cls::kContainer) {
            Node inner;
            Members rest;
            if (Root(member, inner, rest) && inner.type == cls::kAttributeArray) {
                ReadTriMeshArray(inner, rest, parts, depth);
                return;
            }
        }
        Owned set(AttributeSetOf(member, depth));
        if (set) parts.set = std::move(set);
    });
}

TQ3Object Reader::MakeTriMesh(const Node& root, Members members, int depth) {
    auto fields = form_->Data(root);
    TriMeshParts parts;
    if (!ReadTriMeshCounts(*fields, parts) || !ReadTriMeshTopology(*fields, parts)) {
        PostError(kQ3ErrorInvalidMetafile);
        return 0;
    }
    ReadTriMeshAttributes(members, parts, depth);
    return AssembleTriMesh(parts);
}

TQ3Object Reader::MakeTriGrid(const Node& root, Members members, int depth) {
    auto fields = form_->Data(root);
    uint32_t rows, columns;
    if (!fields->U32(rows) || !fields->U32(columns) || rows < 2 || columns < 2 ||
        !fields->Fits(uint64_t(rows) * columns, 12, 3)) {
        PostError(kQ3ErrorInvalidMetafile);
        return 0;
    }
    uint32_t numPoints = rows * columns;
    TriMeshArrays arrays;
    std::vector<TQ3Point3D>& points = arrays.points;
    points.resize(numPoints);
    if (!fields->Vectors(points.data(), numPoints)) {
        PostError(kQ3ErrorInvalidMetafile);
        return 0;
    }
    GeometryParts parts;
    parts.vertexCount = numPoints;
    parts.faceCount = 2 * (rows - 1) * (columns - 1);
    ReadParts(members, parts, depth);
    // Each cell splits into two triangles, alternating the diagonal.
    std::vector<TQ3TriMeshTriangleData>& triangles = arrays.triangles;
    triangles.reserve(parts.faceCount);
    for (uint32_t r = 0; r + 1 < rows; ++r) {
        for (uint32_t c = 0; c + 1 < columns; ++c) {
            uint32_t a = r * columns + c, b = a + 1, d = a + columns, e = d + 1;
            if ((r + c) % 2 == 0) {
                triangles.push_back({{a, d, b}});
                triangles.push_back({{b, d, e}});
            } else {
                triangles.push_back({{a, d, e}});
                triangles.push_back({{a, e, b}});
            }
        }
    }
    arrays.attributeSet = parts.set.Get();
    return AdoptTriMesh(std::move(arrays));
}

}  // namespace q3::io
