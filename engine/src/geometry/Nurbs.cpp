// NURB curves and patches, drawn as the polyline and the grid of triangles
// through points evaluated along them (de Boor's algorithm on homogeneous
// control points).
#include <algorithm>
#include <cmath>
#include <new>

#include "core/Engine.h"
#include "geometry/Records.h"
#include "core/Memory.h"
#include "geometry/MeshBuilder.h"

namespace q3 {
namespace {

// Orders above this are not drawn any finer and cost too much to evaluate.
constexpr TQ3Uns32 kMaxOrder = 32;

// One direction of a NURB: order, knots and the domain they span.
struct Basis {
    TQ3Uns32 order = 0, count = 0;   // count: control points in this direction
    std::vector<float> knots;        // order + count

    float Start() const { return knots[order - 1]; }
    float End() const { return knots[count]; }
    float Clamp(float t) const { return std::clamp(t, Start(), End()); }
    // The span holding t: knots[span] <= t < knots[span + 1] within the domain.
    TQ3Uns32 Span(float t) const {
        auto first = knots.begin() + (order - 1), last = knots.begin() + count;
        auto above = std::upper_bound(first, last, t);
        TQ3Uns32 span = static_cast<TQ3Uns32>(above - knots.begin());
        return std::clamp<TQ3Uns32>(span == 0 ? 0 : span - 1, order - 1, count - 1);
    }
};

// De Boor's algorithm: d holds the order points of the span and is used up.
TQ3RationalPoint4D DeBoor(const Basis& b, TQ3Uns32 span, float t, TQ3RationalPoint4D* d) {
    const TQ3Uns32 k = b.order;
    for (TQ3Uns32 r = 1; r < k; ++r)
        for (TQ3Uns32 j = k - 1; j >= r; --j) {
            const TQ3Uns32 i = span - (k - 1) + j;
            const float left = b.knots[i], right = b.knots[i + k - r];
            const float a = right > left ? (t - left) / (right - left) : 0.0f;
            d[j] = {d[j - 1].x + a * (d[j].x - d[j - 1].x), d[j - 1].y + a * (d[j].y - d[j - 1].y),
                    d[j - 1].z + a * (d[j].z - d[j - 1].z), d[j - 1].w + a * (d[j].w - d[j - 1].w)};
        }
    return d[k - 1];
}

// The curve of b over points (count of them) at t.
TQ3RationalPoint4D Evaluate(const Basis& b, const TQ3RationalPoint4D* points, float t) {
    t = b.Clamp(t);
    const TQ3Uns32 span = b.Span(t);
    TQ3RationalPoint4D d[kMaxOrder];
    for (TQ3Uns32 j = 0; j < b.order; ++j) d[j] = points[span - (b.order - 1) + j];
    return DeBoor(b, span, t, d);
}

TQ3Point3D Project(const TQ3RationalPoint4D& p) {
    const float w = p.w != 0.0f ? p.w : 1.0f;
    return {p.x / w, p.y / w, p.z / w};
}

// Checks a direction's order, count and knots; posts the error when unsound.
bool ValidBasis(TQ3Uns32 order, TQ3Uns32 count, const float* knots) {
    if (order < 2 || order > kMaxOrder || count < order || count > kMaxAllocation / sizeof(TQ3RationalPoint4D)) {
        PostError(kQ3ErrorInvalidParameter);
        return false;
    }
    if (!NotNull(knots)) return false;
    for (TQ3Uns32 i = 0; i < order + count; ++i)
        if (!std::isfinite(knots[i]) || (i > 0 && knots[i] < knots[i - 1])) {
            PostError(kQ3ErrorInvalidParameter);
            return false;
        }
    if (!(knots[count] > knots[order - 1])) {  // an empty domain
        PostError(kQ3ErrorInvalidParameter);
        return false;
    }
    return true;
}

Basis MakeBasis(TQ3Uns32 order, TQ3Uns32 count, const float* knots) {
    Basis b;
    b.order = order;
    b.count = count;
    b.knots.assign(knots, knots + order + count);
    return b;
}

// Samples along a direction: enough for its pieces, within reason.
int SamplesFor(const Basis& b) { return static_cast<int>(std::clamp<TQ3Uns32>((b.count - b.order + 1) * 8, 16, 256)); }

class NurbCurve : public Geometry {
public:
    using Geometry::Geometry;
    Basis basis;
    std::vector<TQ3RationalPoint4D> points;

protected:
    void Build(MeshData& mesh) override {
        const int n = SamplesFor(basis);
        const float t0 = basis.Start(), t1 = basis.End();
        const TQ3ColorRGB color = FallbackColor(attributeSet);
        VertexCollector collector;
        for (int i = 0; i <= n; ++i)
            collector.Add(Project(Evaluate(basis, points.data(), t0 + (t1 - t0) * i / n)), {}, {0, 0, 1}, color);
        collector.Emit(mesh);
        mesh.normals.clear();  // a curve has no surface normal
        for (TQ3Uns32 i = 0; i < TQ3Uns32(n); ++i) {
            mesh.lines.push_back(i);
            mesh.lines.push_back(i + 1);
        }
    }
};

class NurbPatch : public Geometry {
public:
    using Geometry::Geometry;
    Basis u, v;                              // u along a row (columns), v down the rows
    std::vector<TQ3RationalPoint4D> points;  // rows x columns

protected:
    void Build(MeshData& mesh) override {
        // The rows the v span touches are evaluated in u, then those in v.
        auto at = [this](float su, float sv) {
            const float tu = u.Clamp(u.Start() + (u.End() - u.Start()) * su);
            const float tv = v.Clamp(v.Start() + (v.End() - v.Start()) * sv);
            const TQ3Uns32 spanV = v.Span(tv);
            TQ3RationalPoint4D rows[kMaxOrder];
            for (TQ3Uns32 j = 0; j < v.order; ++j)
                rows[j] = Evaluate(u, &points[size_t(spanV - (v.order - 1) + j) * u.count], tu);
            return Project(DeBoor(v, spanV, tv, rows));
        };
        auto outward = [&at](float su, float sv, const TQ3Point3D&) {
            const float e = 1e-2f;
            TQ3Vector3D n = Cross(Sub(at(su + e, sv), at(su - e, sv)), Sub(at(su, sv + e), at(su, sv - e)));
            return Length(n) > 0.0f ? n : TQ3Vector3D{0, 0, 1};
        };
        AddSurface(mesh, SamplesFor(u), SamplesFor(v), 0, 1, 0, 1, at, outward);
        const TQ3ColorRGB color = FallbackColor(attributeSet);
        mesh.colors.assign(mesh.points.size(), color);
        ComputeTriangleNormals(mesh);
    }
};

bool ValidPoints(const TQ3RationalPoint4D* points, size_t count) {
    if (!NotNull(points)) return false;
    for (size_t i = 0; i < count; ++i)
        if (!std::isfinite(points[i].x) || !std::isfinite(points[i].y) || !std::isfinite(points[i].z) ||
            !std::isfinite(points[i].w)) {
            PostError(kQ3ErrorInvalidParameter);
            return false;
        }
    return true;
}

}  // namespace

bool NurbRecordOf(TQ3Object geometry, NurbRecord& record) {
    Object* object = Peek(geometry);
    if (!object) return false;
    record = NurbRecord();
    if (object->LeafType() == kQ3GeometryTypeNURBCurve) {
        const NurbCurve& g = *static_cast<const NurbCurve*>(object);
        record.uOrder = g.basis.order;
        record.uCount = g.basis.count;
        record.uKnots = g.basis.knots.data();
        record.points = g.points.data();
        return true;
    }
    if (object->LeafType() != kQ3GeometryTypeNURBPatch) return false;
    const NurbPatch& g = *static_cast<const NurbPatch*>(object);
    record.uOrder = g.u.order;
    record.uCount = g.u.count;
    record.uKnots = g.u.knots.data();
    record.vOrder = g.v.order;
    record.vCount = g.v.count;
    record.vKnots = g.v.knots.data();
    record.points = g.points.data();
    return true;
}

}  // namespace q3

using namespace q3;

extern "C" {

Q3_EXTERN TQ3GeometryObject Q3NURBCurve_New(const TQ3NURBCurveData* data) {
    if (!NotNull(data) || !ValidBasis(data->order, data->numPoints, data->knots) ||
        !ValidPoints(data->controlPoints, data->numPoints) || !ValidOptionalSet(data->curveAttributeSet))
        return 0;
    return MakeGeometry<NurbCurve>(kQ3GeometryTypeNURBCurve, data->curveAttributeSet, [&](NurbCurve& g) {
        g.basis = MakeBasis(data->order, data->numPoints, data->knots);
        g.points.assign(data->controlPoints, data->controlPoints + data->numPoints);
    });
}

Q3_EXTERN TQ3GeometryObject Q3NURBPatch_New(const TQ3NURBPatchData* data) {
    if (!NotNull(data)) return 0;
    // Counts no array could hold are refused before any of it is read.
    const uint64_t count = uint64_t(data->numRows) * data->numColumns;
    if (count * sizeof(TQ3RationalPoint4D) > kMaxAllocation) {
        PostError(kQ3ErrorOutOfMemory);
        return 0;
    }
    if (!ValidBasis(data->uOrder, data->numColumns, data->uKnots) ||
        !ValidBasis(data->vOrder, data->numRows, data->vKnots) || !ValidOptionalSet(data->patchAttributeSet) ||
        !ValidPoints(data->controlPoints, size_t(count)))
        return 0;
    return MakeGeometry<NurbPatch>(kQ3GeometryTypeNURBPatch, data->patchAttributeSet, [&](NurbPatch& g) {
        g.u = MakeBasis(data->uOrder, data->numColumns, data->uKnots);
        g.v = MakeBasis(data->vOrder, data->numRows, data->vKnots);
        g.points.assign(data->controlPoints, data->controlPoints + count);
    });
}

}  // extern "C"
