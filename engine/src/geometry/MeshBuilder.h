// Helpers that tessellations share: reading vertex and face attributes,
// parametric surfaces, caps, and filling per-element arrays consistently.
#pragma once

#include <cmath>
#include <functional>

#include "geometry/Geometry.h"
#include "math/MathUtil.h"

namespace q3 {

struct VertexAttributes {
    bool hasNormal = false, hasColor = false, hasUV = false;
    TQ3Vector3D normal{};
    TQ3ColorRGB color{};
    TQ3Param2D uv{};
};

// Normal, diffuse colour and UV (SurfaceUV, else ShadingUV) of a set.
VertexAttributes ReadVertexAttributes(TQ3AttributeSet set);
bool ReadDiffuse(TQ3AttributeSet set, TQ3ColorRGB* color);
// The colour for elements that carry none: the set's diffuse, else white.
TQ3ColorRGB FallbackColor(TQ3AttributeSet set);

// Collects vertices with optional attributes; Emit writes them to data and
// fills the per-vertex arrays when at least one vertex carries the attribute
// (colours, normals) or every vertex does (UVs). A vertex without a normal
// or colour takes the fallback given with it (its face's, or the geometry's).
class VertexCollector {
public:
    TQ3Uns32 Add(const TQ3Point3D& point, VertexAttributes attributes, const TQ3Vector3D& fallbackNormal,
                 const TQ3ColorRGB& fallbackColor);
    void Emit(MeshData& data) const;

private:
    std::vector<TQ3Point3D> points_;
    std::vector<VertexAttributes> attributes_;
};

// Per-triangle normals from the winding (counter-clockwise is the front).
void ComputeTriangleNormals(MeshData& data);

// Sets triangle colours from first on to color, filling earlier ones with
// fill when the array was empty.
void ColorTriangles(MeshData& data, size_t first, const TQ3ColorRGB& color, const TQ3ColorRGB& fill);

// A parametric patch over [u0, u1] x [v0, v1] with nu x nv cells. position
// gives the point, outward a direction the front faces (normals and winding
// follow it).
using SurfaceFn = std::function<TQ3Point3D(float u, float v)>;
using OutwardFn = std::function<TQ3Vector3D(float u, float v, const TQ3Point3D& p)>;
void AddSurface(MeshData& data, int nu, int nv, float u0, float u1, float v0, float v1, const SurfaceFn& position,
                const OutwardFn& outward);

// An elliptical cap (centre, radii a and b) facing normal, from angle u0 to
// u1 (in turns), between the shares inner and outer of the radii (inner 0:
// out from the centre; above 0: a ring with a hole).
void AddCap(MeshData& data, const TQ3Point3D& centre, const TQ3Vector3D& a, const TQ3Vector3D& b,
            const TQ3Vector3D& normal, float u0, float u1, int segments, float inner = 0.0f, float outer = 1.0f);

// A triangle a, b, c wound to face normal.
void AddTriangleFacing(MeshData& data, TQ3Uns32 a, TQ3Uns32 b, TQ3Uns32 c, const TQ3Vector3D& normal);

// Cells around a full turn; partial sweeps use a share of them.
constexpr int kRoundSegments = 32;
constexpr int kRings = 16;

int SegmentsFor(float span, int full);

// A u range in turns; uMin > uMax wraps through 0.
inline void SweepRange(float uMin, float uMax, float* u0, float* u1) {
    *u0 = uMin;
    *u1 = uMax > uMin ? uMax : uMax + 1.0f;
    if (uMax == uMin) *u1 = uMin + 1.0f;
}

}  // namespace q3
