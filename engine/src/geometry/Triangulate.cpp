#include "geometry/Triangulate.h"

#include <algorithm>
#include <cmath>

#include "geometry/ContourSweep.h"
#include "geometry/EarClipping.h"
#include "math/MathUtil.h"

namespace q3 {
namespace {

using P2 = Point2;

double SignedArea(const std::vector<P2>& pts, const Contour& c) {
    double area = 0.0;
    for (size_t i = 0, j = c.size() - 1; i < c.size(); j = i++) area += pts[c[j]].x * pts[c[i]].y - pts[c[i]].x * pts[c[j]].y;
    return area * 0.5;
}

// A plane normal from three far-apart points, for contours whose Newell
// normal vanishes (a figure eight encloses as much each way).
TQ3Vector3D SpreadNormal(const std::vector<TQ3Point3D>& points, const std::vector<Contour>& contours) {
    const TQ3Point3D& origin = points[contours[0][0]];
    TQ3Vector3D far{0, 0, 0};
    for (const Contour& c : contours)
        for (TQ3Uns32 i : c) {
            TQ3Vector3D d = Sub(points[i], origin);
            if (Dot(d, d) > Dot(far, far)) far = d;
        }
    TQ3Vector3D best{0, 0, 0};
    for (const Contour& c : contours)
        for (TQ3Uns32 i : c) {
            TQ3Vector3D n = Cross(far, Sub(points[i], origin));
            if (Dot(n, n) > Dot(best, best)) best = n;
        }
    return best;
}

}  // namespace

std::vector<std::array<TQ3Uns32, 3>> Triangulate(const std::vector<TQ3Point3D>& points,
                                                 const std::vector<Contour>& input, TQ3Vector3D* normal,
                                                 std::vector<EdgePoint>* added) {
    std::vector<std::array<TQ3Uns32, 3>> out;
    *normal = {0, 0, 0};

    // Clean contours: valid indices, no repeated neighbours, at least 3 points.
    std::vector<Contour> contours;
    for (const Contour& c : input) {
        Contour clean;
        for (TQ3Uns32 index : c) {
            if (index >= points.size() || !std::isfinite(points[index].x) || !std::isfinite(points[index].y) ||
                !std::isfinite(points[index].z))
                continue;
            if (!clean.empty()) {
                const TQ3Point3D &p = points[clean.back()], &q = points[index];
                if (p.x == q.x && p.y == q.y && p.z == q.z) continue;
            }
            clean.push_back(index);
        }
        while (clean.size() > 1) {
            const TQ3Point3D &p = points[clean.front()], &q = points[clean.back()];
            if (p.x == q.x && p.y == q.y && p.z == q.z) clean.pop_back();
            else break;
        }
        if (clean.size() >= 3) contours.push_back(std::move(clean));
    }
    if (contours.empty()) return out;

    // Newell's normal of the largest contour gives the plane.
    TQ3Vector3D best{0, 0, 0};
    for (const Contour& c : contours) {
        double nx = 0, ny = 0, nz = 0;
        for (size_t i = 0; i < c.size(); ++i) {
            const TQ3Point3D& p = points[c[i]];
            const TQ3Point3D& q = points[c[(i + 1) % c.size()]];
            nx += (double(p.y) - q.y) * (double(p.z) + q.z);
            ny += (double(p.z) - q.z) * (double(p.x) + q.x);
            nz += (double(p.x) - q.x) * (double(p.y) + q.y);
        }
        TQ3Vector3D n{float(nx), float(ny), float(nz)};
        if (Length(n) > Length(best)) best = n;
    }
    TQ3Vector3D spread = SpreadNormal(points, contours);
    if (!(Length(best) > 1e-4f * Length(spread))) best = spread;
    if (!(Length(best) > 0.0f) || !std::isfinite(Length(best))) return out;
    *normal = Normalized(best);

    // Project the face's own points, keeping the orientation seen from the
    // normal. Each corner of each contour gets a place of its own (local
    // numbering), mapped back to the caller's indices at the end.
    const TQ3Vector3D& n = *normal;
    float ax = std::fabs(n.x), ay = std::fabs(n.y), az = std::fabs(n.z);
    std::vector<TQ3Uns32> source;
    std::vector<P2> pts;
    for (Contour& c : contours)
        for (TQ3Uns32& index : c) {
            const TQ3Point3D& p = points[index];
            P2 q;
            if (az >= ax && az >= ay) q = n.z > 0 ? P2{p.x, p.y} : P2{p.y, p.x};
            else if (ax >= ay) q = n.x > 0 ? P2{p.y, p.z} : P2{p.z, p.y};
            else q = n.y > 0 ? P2{p.z, p.x} : P2{p.x, p.z};
            source.push_back(index);
            index = static_cast<TQ3Uns32>(pts.size());
            pts.push_back(q);
        }
    const TQ3Uns32 local = static_cast<TQ3Uns32>(pts.size());
    auto toSource = [&] {
        for (auto& triangle : out)
            for (TQ3Uns32& index : triangle)
                index = index < local ? source[index] : static_cast<TQ3Uns32>(points.size()) + (index - local);
    };

    const size_t count = contours.size();
    std::vector<double> area(count);
    for (size_t i = 0; i < count; ++i) area[i] = SignedArea(pts, contours[i]);
    // A lone triangle or convex quad, most faces of most meshes, is a fan
    // (turning one way at every corner, four corners cannot cross).
    if (count == 1 && (local == 3 || local == 4) && area[0] != 0.0) {
        const Contour& c = contours[0];
        const double sense = area[0] > 0 ? 1.0 : -1.0;
        bool convex = true;
        for (TQ3Uns32 i = 0; i < local && convex; ++i)
            convex = sense * Cross2(pts[c[(i + local - 1) % local]], pts[c[i]], pts[c[(i + 1) % local]]) > 0;
        if (convex) {
            for (TQ3Uns32 k = 1; k + 1 < local; ++k)
                out.push_back(sense > 0 ? std::array<TQ3Uns32, 3>{c[0], c[k], c[k + 1]}
                                        : std::array<TQ3Uns32, 3>{c[0], c[k + 1], c[k]});
            toSource();
            return out;
        }
    }

    const Nesting nesting = SweepContours(pts, contours, area);

    // Crossing edges have no nesting to speak of, and contours that touch
    // (a hole at its outline's corner, one contour given twice) leave ears
    // no clean way round: fill them by the even-odd rule.
    if (added && (nesting.crossed || nesting.touching)) {
        const size_t firstAdded = added->size();
        if (FillEvenOdd(pts, contours, local, *added, out)) {
            for (size_t k = firstAdded; k < added->size(); ++k) {
                (*added)[k].from = source[(*added)[k].from];
                (*added)[k].to = source[(*added)[k].to];
            }
            toSource();
            return out;
        }
    }

    // Even depths are outlines, odd ones holes.
    std::vector<std::vector<const Contour*>> holes(count);
    for (size_t i = 0; i < count; ++i) {
        const bool outline = nesting.depth[i] % 2 == 0;
        if (area[i] == 0.0) continue;
        if ((area[i] > 0) != outline) std::reverse(contours[i].begin(), contours[i].end());
        const int parent = nesting.parent[i];
        if (!outline && parent >= 0 && area[parent] != 0.0) holes[parent].push_back(&contours[i]);
    }
    for (size_t o = 0; o < count; ++o) {
        if (nesting.depth[o] % 2 != 0 || area[o] == 0.0) continue;
        ClipEars(pts, contours[o], holes[o], out);
    }
    toSource();
    return out;
}

}  // namespace q3
