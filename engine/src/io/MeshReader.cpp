// Triangle meshes with their per-triangle, per-edge and per-vertex attribute
// arrays, and triangle grids (read as triangle meshes).
#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>

#include "core/Object.h"
#include "io/Keywords.h"
#include "io/Reader.h"

namespace q3::io {
namespace {

enum Family { kTriangles = 0, kEdges = 1, kVertices = 2 };

struct MeshArray {
    TQ3AttributeType type = 0;
    uint32_t slot = 0;
    std::vector<float> values;
    std::vector<TQ3Object> shaders;  // surface shaders, owned
    std::vector<char> used;

    MeshArray() = default;
    MeshArray(MeshArray&&) = default;
    MeshArray& operator=(MeshArray&&) = default;
    ~MeshArray() {
        for (TQ3Object shader : shaders)
            if (shader) q3::Release(shader);
    }
};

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
        float x = v[i], y = v[i + 1], z = v[i + 2];
        float length = std::sqrt(x * x + y * y + z * z);
        if (std::isfinite(length) && length > 1e-20f) {
            v[i] = x / length;
            v[i + 1] = y / length;
            v[i + 2] = z / length;
        } else {
            v[i] = 0;
            v[i + 1] = 0;
            v[i + 2] = 1;
        }
    }
}

}  // namespace

TQ3Object Reader::MakeTriMesh(const Node& root, Members members, int depth) {
    auto fields = form_->Data(root);
    uint32_t counts[3], declared[3];
    if (!fields->U32(counts[kTriangles]) || !fields->U32(declared[kTriangles]) || !fields->U32(counts[kEdges]) ||
        !fields->U32(declared[kEdges]) || !fields->U32(counts[kVertices]) || !fields->U32(declared[kVertices])) {
        PostError(kQ3ErrorInvalidMetafile);
        return 0;
    }
    uint32_t numTriangles = counts[kTriangles], numEdges = counts[kEdges], numPoints = counts[kVertices];
    uint32_t pointBytes = IndexBytes(numPoints), triangleBytes = IndexBytes(numTriangles);
    if (numPoints == 0 || !fields->Fits(numTriangles, 3 * pointBytes, 3)) {
        PostError(kQ3ErrorInvalidMetafile);
        return 0;
    }
    // The big arrays are filled by the reads, so they start uninitialised.
    auto triangles = std::make_unique_for_overwrite<TQ3TriMeshTriangleData[]>(numTriangles);
    if (!fields->Indices(reinterpret_cast<TQ3Uns32*>(triangles.get()), size_t(numTriangles) * 3, numPoints) ||
        !fields->Fits(numEdges, 2 * (pointBytes + triangleBytes), 4)) {
        PostError(kQ3ErrorInvalidMetafile);
        return 0;
    }
    std::vector<TQ3TriMeshEdgeData> edges(numEdges);
    for (TQ3TriMeshEdgeData& edge : edges) {
        if (!fields->Indices(edge.pointIndices, 2, numPoints) || !fields->Indices(edge.triangleIndices, 2, numTriangles)) {
            PostError(kQ3ErrorInvalidMetafile);
            return 0;
        }
    }
    if (!fields->Fits(numPoints, 12, 3)) {
        PostError(kQ3ErrorInvalidMetafile);
        return 0;
    }
    auto points = std::make_unique_for_overwrite<TQ3Point3D[]>(numPoints);
    if (!fields->Vectors(points.get(), numPoints)) {
        PostError(kQ3ErrorInvalidMetafile);
        return 0;
    }
    // Triangles that name missing points make the mesh invalid (the engine
    // refuses it); edges are optional, so bad ones are dropped or unlinked.
    bool edgesValid = true;
    for (TQ3TriMeshEdgeData& edge : edges) {
        if (edge.pointIndices[0] >= numPoints || edge.pointIndices[1] >= numPoints) edgesValid = false;
        for (TQ3Uns32& t : edge.triangleIndices)
            if (t >= numTriangles) t = 0xFFFFFFFFu;
    }
    if (!edgesValid) edges.clear();

    std::vector<MeshArray> arrays[3];
    Owned meshSet;
    auto readArray = [&](const Node& header, Members shaders) {
        auto data = form_->Data(header);
        uint32_t type, reserved, family, slot, useFlag;
        if (!data->U32(type) || !data->U32(reserved) || !data->U32(family) || !data->U32(slot) ||
            !data->U32(useFlag) || family > kVertices)
            return;
        if (family == kEdges && edges.empty()) return;
        uint32_t n = counts[family];
        MeshArray array;
        array.type = static_cast<TQ3AttributeType>(type);
        array.slot = slot;
        if (useFlag == 1) {
            if (!data->Fits(n, 1, 1)) return;
            std::vector<uint32_t> use(n);
            if (!data->Indices(use.data(), n, 1)) return;
            array.used.assign(use.begin(), use.end());
            for (char& u : array.used) u = u ? 1 : 0;
        }
        if (array.type == kQ3AttributeTypeSurfaceShader) {
            array.shaders.assign(n, 0);
            size_t next = 0;
            ForEach(shaders, [&](const Node& member) {
                if (next >= n) return;
                Owned shader(Build(member, depth + 1));
                if (shader && Q3Object_IsType(shader.Get(), kQ3ShaderTypeSurface)) array.shaders[next] = shader.Release();
                ++next;
            });
        } else {
            uint32_t each = FloatsPerElement(array.type);
            if (each == 0 || !data->Fits(n, 4 * each, each)) return;
            array.values.resize(size_t(n) * each);
            if (array.type == kQ3AttributeTypeHighlightState) {
                for (float& v : array.values) {
                    uint32_t state;
                    if (!data->Enum(names::kBoolean, state)) return;
                    TQ3Switch s = state ? kQ3On : kQ3Off;
                    std::memcpy(&v, &s, sizeof v);
                }
            } else if (!data->Floats(array.values.data(), array.values.size())) {
                return;
            }
            if (array.type == kQ3AttributeTypeNormal) Normalize(array.values.data(), array.values.size());
            if (IsColor(array.type))
                for (float& v : array.values) v = std::isnan(v) ? 0.0f : std::min(1.0f, std::max(0.0f, v));
        }
        // One array per attribute type and family.
        for (const MeshArray& other : arrays[family])
            if (other.type == array.type) return;
        arrays[family].push_back(std::move(array));
    };
    ForEach(members, [&](const Node& member) {
        if (member.type == cls::kAttributeArray) {
            readArray(member, Members{member.end, member.end});
            return;
        }
        if (member.type == cls::kContainer) {
            Node inner;
            Members rest;
            if (Root(member, inner, rest) && inner.type == cls::kAttributeArray) {
                readArray(inner, rest);
                return;
            }
        }
        Owned set(AttributeSetOf(member, depth));
        if (set) meshSet = std::move(set);
    });

    std::vector<TQ3TriMeshAttributeData> records[3];
    for (int family = 0; family < 3; ++family) {
        std::stable_sort(arrays[family].begin(), arrays[family].end(),
                         [](const MeshArray& a, const MeshArray& b) { return a.slot < b.slot; });
        for (MeshArray& array : arrays[family]) {
            void* data = array.shaders.empty() ? static_cast<void*>(array.values.data())
                                               : static_cast<void*>(array.shaders.data());
            records[family].push_back({array.type, data, array.used.empty() ? nullptr : array.used.data()});
        }
    }
    TQ3TriMeshData data{};
    data.triMeshAttributeSet = meshSet.Get();
    data.numTriangles = numTriangles;
    data.triangles = triangles.get();
    data.numTriangleAttributeTypes = static_cast<TQ3Uns32>(records[kTriangles].size());
    data.triangleAttributeTypes = records[kTriangles].empty() ? nullptr : records[kTriangles].data();
    data.numEdges = static_cast<TQ3Uns32>(edges.size());
    data.edges = edges.empty() ? nullptr : edges.data();
    data.numEdgeAttributeTypes = static_cast<TQ3Uns32>(records[kEdges].size());
    data.edgeAttributeTypes = records[kEdges].empty() ? nullptr : records[kEdges].data();
    data.numPoints = numPoints;
    data.points = points.get();
    data.numVertexAttributeTypes = static_cast<TQ3Uns32>(records[kVertices].size());
    data.vertexAttributeTypes = records[kVertices].empty() ? nullptr : records[kVertices].data();
    // The engine takes the box from the points, not from the file.
    data.bBox = {{0, 0, 0}, {0, 0, 0}, kQ3True};
    return Q3TriMesh_New(&data);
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
    std::vector<TQ3Point3D> points(numPoints);
    if (!fields->Vectors(points.data(), numPoints)) {
        PostError(kQ3ErrorInvalidMetafile);
        return 0;
    }
    GeometryParts parts;
    parts.vertexCount = numPoints;
    parts.faceCount = 2 * (rows - 1) * (columns - 1);
    ReadParts(members, parts, depth);
    // Each cell splits into two triangles, alternating the diagonal.
    std::vector<TQ3TriMeshTriangleData> triangles;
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
    TQ3TriMeshData data{};
    data.triMeshAttributeSet = parts.set.Get();
    data.numTriangles = static_cast<TQ3Uns32>(triangles.size());
    data.triangles = triangles.data();
    data.numPoints = numPoints;
    data.points = points.data();
    data.bBox = {{0, 0, 0}, {0, 0, 0}, kQ3True};
    return Q3TriMesh_New(&data);
}

}  // namespace q3::io
