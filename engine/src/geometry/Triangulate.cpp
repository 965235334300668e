#include "geometry/Triangulate.h"

#include <algorithm>
#include <cmath>

#include "math/MathUtil.h"

namespace q3 {
namespace {

using P2 = Point2;

double Cross2(const P2& o, const P2& a, const P2& b) { return (a.x - o.x) * (b.y - o.y) - (a.y - o.y) * (b.x - o.x); }

double SignedArea(const std::vector<P2>& pts, const Contour& c) {
    double area = 0.0;
    for (size_t i = 0, j = c.size() - 1; i < c.size(); j = i++) area += pts[c[j]].x * pts[c[i]].y - pts[c[i]].x * pts[c[j]].y;
    return area * 0.5;
}

bool InsideContour(const std::vector<P2>& pts, const Contour& c, const P2& p) {
    bool inside = false;
    for (size_t i = 0, j = c.size() - 1; i < c.size(); j = i++) {
        const P2 &a = pts[c[i]], &b = pts[c[j]];
        if ((a.y > p.y) != (b.y > p.y) && p.x < (b.x - a.x) * (p.y - a.y) / (b.y - a.y) + a.x) inside = !inside;
    }
    return inside;
}

// Proper crossing of segments ab and cd (shared endpoints do not count).
bool SegmentsCross(const P2& a, const P2& b, const P2& c, const P2& d) {
    double d1 = Cross2(a, b, c), d2 = Cross2(a, b, d), d3 = Cross2(c, d, a), d4 = Cross2(c, d, b);
    return ((d1 > 0 && d2 < 0) || (d1 < 0 && d2 > 0)) && ((d3 > 0 && d4 < 0) || (d3 < 0 && d4 > 0));
}

bool Same(const P2& a, const P2& b) { return a.x == b.x && a.y == b.y; }

// Joins a hole into the outline with a two-way bridge from the hole's
// rightmost vertex to the nearest outline vertex it can see.
void Bridge(const std::vector<P2>& pts, Contour& outline, const Contour& hole, const std::vector<Contour>& others) {
    size_t m = 0;
    for (size_t i = 1; i < hole.size(); ++i)
        if (pts[hole[i]].x > pts[hole[m]].x) m = i;
    const P2& pm = pts[hole[m]];
    std::vector<size_t> order(outline.size());
    for (size_t i = 0; i < order.size(); ++i) order[i] = i;
    auto dist = [&](size_t i) {
        double dx = pts[outline[i]].x - pm.x, dy = pts[outline[i]].y - pm.y;
        return dx * dx + dy * dy;
    };
    std::sort(order.begin(), order.end(), [&](size_t a, size_t b) { return dist(a) < dist(b); });
    auto blocked = [&](const P2& a, const P2& b, const Contour& c) {
        for (size_t i = 0, j = c.size() - 1; i < c.size(); j = i++)
            if (SegmentsCross(a, b, pts[c[j]], pts[c[i]])) return true;
        return false;
    };
    size_t chosen = order.empty() ? 0 : order[0];
    for (size_t candidate : order) {
        const P2& pc = pts[outline[candidate]];
        if (blocked(pm, pc, outline) || blocked(pm, pc, hole)) continue;
        bool hit = false;
        for (const Contour& other : others)
            if (blocked(pm, pc, other)) {
                hit = true;
                break;
            }
        if (hit) continue;
        chosen = candidate;
        break;
    }
    Contour merged;
    merged.reserve(outline.size() + hole.size() + 2);
    merged.insert(merged.end(), outline.begin(), outline.begin() + chosen + 1);
    for (size_t k = 0; k <= hole.size(); ++k) merged.push_back(hole[(m + k) % hole.size()]);
    merged.insert(merged.end(), outline.begin() + chosen, outline.end());
    outline.swap(merged);
}

bool PointInTriangle(const P2& p, const P2& a, const P2& b, const P2& c) {
    return Cross2(a, b, p) >= 0 && Cross2(b, c, p) >= 0 && Cross2(c, a, p) >= 0;
}

// Ear clipping of one counter-clockwise polygon (may touch itself along bridges).
void ClipEars(const std::vector<P2>& pts, Contour poly, std::vector<std::array<TQ3Uns32, 3>>& out) {
    while (poly.size() >= 3) {
        const size_t n = poly.size();
        bool clipped = false;
        for (size_t i = 0; i < n && !clipped; ++i) {
            TQ3Uns32 ia = poly[(i + n - 1) % n], ib = poly[i], ic = poly[(i + 1) % n];
            const P2 &a = pts[ia], &b = pts[ib], &c = pts[ic];
            double turn = Cross2(a, b, c);
            if (turn <= 0) continue;
            bool empty = true;
            for (size_t k = 0; k < n && empty; ++k) {
                const P2& p = pts[poly[k]];
                if (Same(p, a) || Same(p, b) || Same(p, c)) continue;
                if (PointInTriangle(p, a, b, c)) empty = false;
            }
            if (!empty) continue;
            out.push_back({ia, ib, ic});
            poly.erase(poly.begin() + i);
            clipped = true;
        }
        if (clipped) continue;
        // No clean ear (self-touching or collinear input): cut the most convex
        // corner anyway, keeping its triangle only when it has area, so the
        // loop always ends.
        size_t best = 0;
        double bestTurn = -INFINITY;
        for (size_t i = 0; i < n; ++i) {
            double turn = Cross2(pts[poly[(i + n - 1) % n]], pts[poly[i]], pts[poly[(i + 1) % n]]);
            if (turn > bestTurn) {
                bestTurn = turn;
                best = i;
            }
        }
        if (bestTurn > 0) out.push_back({poly[(best + n - 1) % n], poly[best], poly[(best + 1) % n]});
        poly.erase(poly.begin() + best);
    }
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

    // Project, keeping the orientation seen from the normal.
    const TQ3Vector3D& n = *normal;
    float ax = std::fabs(n.x), ay = std::fabs(n.y), az = std::fabs(n.z);
    std::vector<P2> pts(points.size());
    for (size_t i = 0; i < points.size(); ++i) {
        const TQ3Point3D& p = points[i];
        if (az >= ax && az >= ay) pts[i] = n.z > 0 ? P2{p.x, p.y} : P2{p.y, p.x};
        else if (ax >= ay) pts[i] = n.x > 0 ? P2{p.y, p.z} : P2{p.z, p.y};
        else pts[i] = n.y > 0 ? P2{p.z, p.x} : P2{p.x, p.z};
    }

    // Crossing edges have no nesting to speak of: fill them by the even-odd rule.
    if (added && ContoursCross(pts, contours) &&
        FillEvenOdd(pts, contours, static_cast<TQ3Uns32>(points.size()), *added, out))
        return out;

    // Nesting depth by containment: even depths are outlines, odd ones holes.
    const size_t count = contours.size();
    std::vector<int> depth(count, 0);
    std::vector<double> area(count);
    for (size_t i = 0; i < count; ++i) area[i] = SignedArea(pts, contours[i]);
    for (size_t i = 0; i < count; ++i)
        for (size_t j = 0; j < count; ++j)
            if (i != j && std::fabs(area[j]) >= std::fabs(area[i]) &&
                InsideContour(pts, contours[j], pts[contours[i][0]]))
                ++depth[i];
    for (size_t i = 0; i < count; ++i) {
        bool outline = depth[i] % 2 == 0;
        if (area[i] == 0.0) continue;
        if ((area[i] > 0) != outline) std::reverse(contours[i].begin(), contours[i].end());
    }

    for (size_t o = 0; o < count; ++o) {
        if (depth[o] % 2 != 0 || area[o] == 0.0) continue;
        Contour outline = contours[o];
        std::vector<size_t> holes;
        for (size_t h = 0; h < count; ++h)
            if (depth[h] == depth[o] + 1 && area[h] != 0.0 && InsideContour(pts, contours[o], pts[contours[h][0]]))
                holes.push_back(h);
        std::sort(holes.begin(), holes.end(), [&](size_t a, size_t b) {
            double ma = -INFINITY, mb = -INFINITY;
            for (TQ3Uns32 i : contours[a]) ma = std::max(ma, pts[i].x);
            for (TQ3Uns32 i : contours[b]) mb = std::max(mb, pts[i].x);
            return ma > mb;
        });
        for (size_t k = 0; k < holes.size(); ++k) {
            std::vector<Contour> later;
            for (size_t r = k + 1; r < holes.size(); ++r) later.push_back(contours[holes[r]]);
            Bridge(pts, outline, contours[holes[k]], later);
        }
        ClipEars(pts, std::move(outline), out);
    }
    return out;
}

}  // namespace q3
