/*
 * Fills the arrays of a MeshData from attribute sets, vertices and parametric shapes.
 * VertexCollector gathers points one by one and its Emit replaces the mesh's points and normals,
 * whereas AddSurface and AddCap append points, normals and UVs in step to what is already there.
 * Triangles are stored as indices into those points, so the points must go in first.
 * ComputeTriangleNormals and ColorTriangles size their arrays by the triangle list, so they run
 * after the triangles they cover.
 */
#include "geometry/MeshBuilder.h"

#include <algorithm>

#include "set/AttributeSet.h"

namespace q3 {

// A null set gives a record with all three flags false; a value field means something only while
// its flag is true.
VertexAttributes ReadVertexAttributes(TQ3AttributeSet set) {
    VertexAttributes a;
    if (!set) return a;
    a.hasNormal = ReadAttribute(set, kQ3AttributeTypeNormal, &a.normal);
    if (a.hasNormal) a.normal = Normalized(a.normal);
    a.hasColor = ReadAttribute(set, kQ3AttributeTypeDiffuseColor, &a.color);
    // The shading UV is read only when the set has no surface UV, so the surface UV wins if both
    // are there.
    a.hasUV = ReadAttribute(set, kQ3AttributeTypeSurfaceUV, &a.uv) ||
              ReadAttribute(set, kQ3AttributeTypeShadingUV, &a.uv);
    return a;
}

bool ReadDiffuse(TQ3AttributeSet set, TQ3ColorRGB* color) {
    return ReadAttribute(set, kQ3AttributeTypeDiffuseColor, color);
}

TQ3ColorRGB FallbackColor(TQ3AttributeSet set) {
    TQ3ColorRGB color{1.0f, 1.0f, 1.0f};
    // The result is ignored on purpose: without a diffuse colour, color has to stay at the white
    // set above.
    ReadDiffuse(set, &color);
    return color;
}

// Returns the point's index, counted from 0 in this collector. Equal points are not merged, and
// the flags stay as given so that Emit can tell an own value from a fallback.
TQ3Uns32 VertexCollector::Add(const TQ3Point3D& point, VertexAttributes attributes,
                              const TQ3Vector3D& fallbackNormal, const TQ3ColorRGB& fallbackColor) {
    // The fallbacks ride along in the unset fields.
    if (!attributes.hasNormal) attributes.normal = fallbackNormal;
    if (!attributes.hasColor) attributes.color = fallbackColor;
    points_.push_back(point);
    attributes_.push_back(attributes);
    return static_cast<TQ3Uns32>(points_.size() - 1);
}

// With three vertices of which one has a colour, colors gets three entries, two of them fallbacks;
// if one of the three lacks a UV, uvs is not written at all.
void VertexCollector::Emit(MeshData& data) const {
    bool anyColor = false, allUV = !attributes_.empty();
    for (const VertexAttributes& a : attributes_) {
        anyColor |= a.hasColor;
        allUV &= a.hasUV;
    }
    data.points = points_;
    // Normals are written even when no vertex has its own, so a caller that wants none has to
    // clear them afterwards.
    data.normals.resize(points_.size());
    if (anyColor) data.colors.resize(points_.size());
    if (allUV) data.uvs.resize(points_.size());
    for (size_t i = 0; i < points_.size(); ++i) {
        const VertexAttributes& a = attributes_[i];
        data.normals[i] = a.normal;
        if (anyColor) data.colors[i] = a.color;
        if (allUV) data.uvs[i] = a.uv;
    }
}

void ComputeTriangleNormals(MeshData& data) {
    data.triangleNormals.resize(data.triangles.size());
    for (size_t i = 0; i < data.triangles.size(); ++i) {
        const TQ3Uns32* t = data.triangles[i].pointIndices;
        TQ3Vector3D n = Cross(Sub(data.points[t[1]], data.points[t[0]]), Sub(data.points[t[2]], data.points[t[0]]));
        data.triangleNormals[i] = Normalized(n);
    }
}

void ColorTriangles(MeshData& data, size_t first, const TQ3ColorRGB& color, const TQ3ColorRGB& fill) {
    // Only entries that resize adds take fill. With 4 triangles, an empty array and first = 2,
    // entries 0 and 1 get fill, 2 and 3 get color.
    data.triangleColors.resize(data.triangles.size(), fill);
    for (size_t i = first; i < data.triangles.size(); ++i) data.triangleColors[i] = color;
}

void AddTriangleFacing(MeshData& data, TQ3Uns32 a, TQ3Uns32 b, TQ3Uns32 c, const TQ3Vector3D& normal) {
    TQ3Vector3D n = Cross(Sub(data.points[b], data.points[a]), Sub(data.points[c], data.points[a]));
    // Swapping two corners reverses the winding. A dot product of zero, as for a triangle without
    // area, keeps the order given.
    if (Dot(n, normal) < 0.0f) std::swap(b, c);
    data.triangles.push_back({{a, b, c}});
}

int SegmentsFor(float span, int full) {
    // Clamped as a float: a huge or NaN span must not reach the integer cast.
    const float cells = std::ceil(std::fabs(span) * static_cast<float>(full));
    // Written as a negation so that NaN also ends here. With full = 32, a span of 0.25 gives 8,
    // 0.26 gives 9 and 2.0 gives 32.
    if (!(cells >= 1.0f)) return 1;
    return cells >= static_cast<float>(full) ? full : static_cast<int>(cells);
}

void AddSurface(MeshData& data, int nu, int nv, float u0, float u1, float v0, float v1, const SurfaceFn& position,
                const OutwardFn& outward) {
    // Indices are offset by the points already present, so several patches can share one mesh.
    const TQ3Uns32 base = static_cast<TQ3Uns32>(data.points.size());
    const float e = 1e-3f;
    for (int j = 0; j <= nv; ++j) {
        float v = v0 + (v1 - v0) * j / nv;
        for (int i = 0; i <= nu; ++i) {
            float u = u0 + (u1 - u0) * i / nu;
            TQ3Point3D p = position(u, v);
            // Normal from the surface's tangents (central differences),
            // turned to the outward side; where the tangents vanish (a pole
            // or an apex) the outward direction stands in.
            TQ3Vector3D du = Sub(position(u + e, v), position(u - e, v));
            // v is held within 0 to 1, which makes the difference one-sided at those ends. u is
            // not held, so position must accept values slightly outside u0 to u1.
            TQ3Vector3D dv = Sub(position(u, std::min(v + e, 1.0f)), position(u, std::max(v - e, 0.0f)));
            TQ3Vector3D out = outward(u, v, p);
            TQ3Vector3D n = Cross(du, dv);
            float len = Length(n);
            // The length is compared with the tangents' own lengths, so the test does not depend
            // on the size of the shape; the negation sends NaN to the outward direction too.
            if (!(len > 1e-12f * (Length(du) * Length(dv) + 1e-30f))) n = out;
            if (Dot(n, out) < 0.0f) n = Scale(n, -1.0f);
            data.points.push_back(p);
            data.normals.push_back(Normalized(n));
            data.uvs.push_back({(u - u0) / (u1 - u0), (v - v0) / (v1 - v0)});
        }
    }
    const TQ3Uns32 row = static_cast<TQ3Uns32>(nu + 1);
    for (int j = 0; j < nv; ++j)
        for (int i = 0; i < nu; ++i) {
            // a and b are neighbours along u, c and d lie one row further. With nu = 2 and base =
            // 0, the cell j = 1, i = 0 has corners 3, 4, 6 and 7.
            TQ3Uns32 a = base + j * row + i, b = a + 1, c = a + row, d = c + 1;
            TQ3Vector3D n = Add(Add(data.normals[a], data.normals[b]), Add(data.normals[c], data.normals[d]));
            // Skip cells that collapse to a point (poles, apex).
            TQ3Vector3D area1 = Cross(Sub(data.points[b], data.points[a]), Sub(data.points[d], data.points[a]));
            TQ3Vector3D area2 = Cross(Sub(data.points[d], data.points[a]), Sub(data.points[c], data.points[a]));
            // The halves are tested separately: where a and b meet in a pole, this one is dropped
            // and a, d, c still closes the surface.
            if (Length(area1) > 0.0f) AddTriangleFacing(data, a, b, d, n);
            if (Length(area2) > 0.0f) AddTriangleFacing(data, a, d, c, n);
        }
}

void AddCap(MeshData& data, const TQ3Point3D& centre, const TQ3Vector3D& a, const TQ3Vector3D& b,
            const TQ3Vector3D& normal, float u0, float u1, int segments, float inner, float outer) {
    const TQ3Vector3D n = Normalized(normal);
    auto ringPoint = [&](float share, int i) {
        const float angle = 2.0f * kQ3Pi * (u0 + (u1 - u0) * i / segments);
        const float cs = std::cos(angle) * share, sn = std::sin(angle) * share;
        data.points.push_back(Add(centre, Add(Scale(a, cs), Scale(b, sn))));
        data.normals.push_back(n);
        data.uvs.push_back({0.5f + 0.5f * cs, 0.5f + 0.5f * sn});
    };
    const TQ3Uns32 first = static_cast<TQ3Uns32>(data.points.size());
    // An inner share of zero, below zero or NaN makes a fan around one centre point, with the ring
    // starting at first + 1.
    if (!(inner > 0.0f)) {
        data.points.push_back(centre);
        data.normals.push_back(n);
        data.uvs.push_back({0.5f, 0.5f});
        // Runs to segments inclusive, so a full turn ends on a second point at the starting place
        // and the last triangle needs no wrapped index.
        for (int i = 0; i <= segments; ++i) ringPoint(outer, i);
        for (int i = 0; i < segments; ++i) AddTriangleFacing(data, first, first + 1 + i, first + 2 + i, n);
        return;
    }
    // Inner and outer points alternate around the ring.
    for (int i = 0; i <= segments; ++i) {
        ringPoint(inner, i);
        ringPoint(outer, i);
    }
    for (int i = 0; i < segments; ++i) {
        // Each step adds two points: for i = 1 and first = 0 the corners are 2, 3, 4 and 5.
        const TQ3Uns32 in0 = first + 2 * i, out0 = in0 + 1, in1 = in0 + 2, out1 = in0 + 3;
        AddTriangleFacing(data, in0, out0, out1, n);
        AddTriangleFacing(data, in0, out1, in1, n);
    }
}

}  // namespace q3
