// The smallest enclosing sphere of a point set in a few passes over the
// points. The exact minimal sphere of a small support set (Welzl's
// move-to-front recursion) is tried against every point; the farthest points
// outside join the set and the sphere is remade. The first pass picks the
// extreme points along 13 directions, which already fixes the sphere of most
// real shapes, so the loop usually ends after one or two checking passes.
#include <algorithm>
#include <array>
#include <cmath>

#include "math/Bounds.h"

namespace q3 {
namespace {

using P = std::array<double, 3>;

struct Ball {
    P centre{0, 0, 0};
    double r2 = -1.0;  // negative: the empty ball
};

constexpr int kMaxPasses = 8;
// Points outside the support set's sphere taken into the set per pass.
constexpr int kTakenPerPass = 8;
// A checking pass that finds no point farther than this (relative to the
// radius) ends the loop: the sphere is then minimal to within it.
constexpr double kSlack = 1e-6;

P Sub(const P& a, const P& b) { return {a[0] - b[0], a[1] - b[1], a[2] - b[2]}; }
double Dot(const P& a, const P& b) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; }
P Cross(const P& a, const P& b) {
    return {a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0]};
}
double Dist2(const P& a, const P& b) {
    P d = Sub(a, b);
    return Dot(d, d);
}

bool Inside(const Ball& ball, const P& p) {
    return ball.r2 >= 0 && Dist2(ball.centre, p) <= ball.r2 * (1 + 1e-12) + 1e-30;
}

Ball BallOf(const P* support, int count);

// Support points that span less than their count allows (three on a line,
// four in a plane): the smallest ball of one fewer that holds them all.
Ball DegenerateBall(const P* support, int count) {
    Ball best, largest;
    for (int skip = 0; skip < count; ++skip) {
        P rest[3];
        int n = 0;
        for (int i = 0; i < count; ++i)
            if (i != skip) rest[n++] = support[i];
        Ball ball = BallOf(rest, n);
        if (ball.r2 > largest.r2) largest = ball;
        if (Inside(ball, support[skip]) && (best.r2 < 0 || ball.r2 < best.r2)) best = ball;
    }
    return best.r2 >= 0 ? best : largest;
}

// The ball with every support point on its surface.
Ball BallOf(const P* support, int count) {
    Ball ball;
    switch (count) {
    case 0: return ball;
    case 1:
        ball.centre = support[0];
        ball.r2 = 0;
        return ball;
    case 2:
        for (int k = 0; k < 3; ++k) ball.centre[k] = (support[0][k] + support[1][k]) * 0.5;
        ball.r2 = Dist2(support[0], support[1]) * 0.25;
        return ball;
    case 3: {
        const P a = Sub(support[1], support[0]), b = Sub(support[2], support[0]);
        const P n = Cross(a, b);
        const double denominator = 2 * Dot(n, n);
        if (!(denominator > 1e-24 * Dot(a, a) * Dot(b, b))) return DegenerateBall(support, 3);
        const P u = Cross(n, a), v = Cross(b, n);
        P offset;
        for (int k = 0; k < 3; ++k) offset[k] = (Dot(a, a) * v[k] + Dot(b, b) * u[k]) / denominator;
        for (int k = 0; k < 3; ++k) ball.centre[k] = support[0][k] + offset[k];
        ball.r2 = Dot(offset, offset);
        return ball;
    }
    default: {
        const P a = Sub(support[1], support[0]), b = Sub(support[2], support[0]), c = Sub(support[3], support[0]);
        const P bc = Cross(b, c), ca = Cross(c, a), ab = Cross(a, b);
        const double det = Dot(a, bc);
        const double scale = std::sqrt(Dot(a, a) * Dot(b, b) * Dot(c, c));
        if (!(std::fabs(det) > 1e-12 * scale)) return DegenerateBall(support, 4);
        P offset;
        for (int k = 0; k < 3; ++k) offset[k] = (Dot(a, a) * bc[k] + Dot(b, b) * ca[k] + Dot(c, c) * ab[k]) / (2 * det);
        for (int k = 0; k < 3; ++k) ball.centre[k] = support[0][k] + offset[k];
        ball.r2 = Dot(offset, offset);
        return ball;
    }
    }
}

// Welzl's recursion with move-to-front: the smallest ball of the first n
// points with the support points on its surface.
Ball MinimalBall(std::vector<P>& points, size_t n, P* support, int supportCount) {
    Ball ball = BallOf(support, supportCount);
    if (supportCount == 4) return ball;
    for (size_t i = 0; i < n; ++i) {
        if (Inside(ball, points[i])) continue;
        support[supportCount] = points[i];
        ball = MinimalBall(points, i, support, supportCount + 1);
        std::rotate(points.begin(), points.begin() + i, points.begin() + i + 1);
    }
    return ball;
}

bool Finite(const TQ3Point3D& p) { return std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z); }

P ToP(const TQ3Point3D& p) { return {p.x, p.y, p.z}; }

constexpr int kDirections = 13;
constexpr float kDirection[kDirections][3] = {{1, 0, 0},  {0, 1, 0},  {0, 0, 1},  {1, 1, 0},   {1, -1, 0},
                                              {1, 0, 1},  {1, 0, -1}, {0, 1, 1},  {0, 1, -1},  {1, 1, 1},
                                              {1, 1, -1}, {1, -1, 1}, {1, -1, -1}};

struct Extremes {
    float low[kDirections], high[kDirections];
    size_t lowAt[kDirections], highAt[kDirections];
    bool any = false;

    void Take(const TQ3Point3D* points, size_t i) {
        const TQ3Point3D& p = points[i];
        if (!Finite(p)) return;
        for (int d = 0; d < kDirections; ++d) {
            const float s = kDirection[d][0] * p.x + kDirection[d][1] * p.y + kDirection[d][2] * p.z;
            if (!any || s < low[d]) low[d] = s, lowAt[d] = i;
            if (!any || s > high[d]) high[d] = s, highAt[d] = i;
        }
        any = true;
    }
};

// The first pass: the points lowest and highest along the three axes, the
// six face diagonals and the four body diagonals. Each block of points is
// measured with plain minima and maxima (which vectorise); only a direction
// whose extreme the block moves is looked through again for the point.
std::vector<P> ExtremePoints(const TQ3Point3D* points, size_t count) {
    constexpr size_t kBlock = 256;
    Extremes extremes;
    for (size_t start = 0; start < count; start += kBlock) {
        const size_t end = std::min(count, start + kBlock);
        bool finite = true;
        for (size_t i = start; i < end; ++i) finite &= std::isfinite(points[i].x + points[i].y + points[i].z);
        if (!finite || !extremes.any) {
            for (size_t i = start; i < end; ++i) extremes.Take(points, i);
            continue;
        }
        for (int d = 0; d < kDirections; ++d) {
            const float dx = kDirection[d][0], dy = kDirection[d][1], dz = kDirection[d][2];
            auto project = [&](size_t i) { return dx * points[i].x + dy * points[i].y + dz * points[i].z; };
            float low = extremes.low[d], high = extremes.high[d];
            for (size_t i = start; i < end; ++i) {
                low = std::min(low, project(i));
                high = std::max(high, project(i));
            }
            if (low < extremes.low[d]) {
                extremes.low[d] = low;
                for (size_t i = start; i < end; ++i)
                    if (project(i) == low) {
                        extremes.lowAt[d] = i;
                        break;
                    }
            }
            if (high > extremes.high[d]) {
                extremes.high[d] = high;
                for (size_t i = start; i < end; ++i)
                    if (project(i) == high) {
                        extremes.highAt[d] = i;
                        break;
                    }
            }
        }
    }
    std::vector<P> support;
    if (!extremes.any) return support;
    for (int d = 0; d < kDirections; ++d) {
        support.push_back(ToP(points[extremes.lowAt[d]]));
        support.push_back(ToP(points[extremes.highAt[d]]));
    }
    std::sort(support.begin(), support.end());
    support.erase(std::unique(support.begin(), support.end()), support.end());
    return support;
}

}  // namespace

TQ3BoundingSphere EnclosingSphere(const TQ3Point3D* points, size_t count, int* passes) {
    TQ3BoundingSphere sphere{{0, 0, 0}, 0.0f, kQ3True};
    int made = 0;
    std::vector<P> support = count > 0 ? ExtremePoints(points, count) : std::vector<P>();
    if (count > 0) ++made;
    if (support.empty()) {
        if (passes) *passes = made;
        return sphere;
    }
    while (true) {
        P boundary[4];
        const Ball ball = MinimalBall(support, support.size(), boundary, 0);
        // The answer is centred on the float nearest the ball's centre, so its
        // radius is measured from there: no point may be left outside.
        const TQ3Point3D origin{float(ball.centre[0]), float(ball.centre[1]), float(ball.centre[2])};
        const P rounded = ToP(origin);
        const double limit = ball.r2 * (1 + kSlack) * (1 + kSlack);
        // Distances are taken from the rounded centre; a point only needs its
        // distance to the true centre when it lies within the rounding of the limit.
        const double shift = std::sqrt(Dist2(rounded, ball.centre));
        const double inner = std::sqrt(limit) > shift ? (std::sqrt(limit) - shift) * (std::sqrt(limit) - shift) : 0;
        double farthest = 0;
        // The points farthest outside the ball, farthest first.
        std::pair<double, size_t> outside[kTakenPerPass];
        int outsideCount = 0;
        for (size_t i = 0; i < count; ++i) {
            const TQ3Point3D& q = points[i];
            const double dx = q.x - rounded[0], dy = q.y - rounded[1], dz = q.z - rounded[2];
            const double r2 = dx * dx + dy * dy + dz * dz;
            if (!(r2 > inner)) {
                farthest = std::max(farthest, r2);
                continue;
            }
            if (!Finite(q)) continue;
            farthest = std::max(farthest, r2);
            const double d2 = Dist2(ToP(q), ball.centre);
            if (d2 <= limit) continue;
            if (outsideCount == kTakenPerPass && d2 <= outside[outsideCount - 1].first) continue;
            int at = outsideCount < kTakenPerPass ? outsideCount++ : kTakenPerPass - 1;
            while (at > 0 && outside[at - 1].first < d2) {
                outside[at] = outside[at - 1];
                --at;
            }
            outside[at] = {d2, i};
        }
        ++made;
        if (outsideCount == 0 || made >= kMaxPasses) {
            sphere.origin = origin;
            sphere.radius = std::nextafter(float(std::sqrt(farthest)), INFINITY);
            sphere.isEmpty = kQ3False;
            break;
        }
        for (int k = 0; k < outsideCount; ++k) support.push_back(ToP(points[outside[k].second]));
    }
    if (passes) *passes = made;
    return sphere;
}

TQ3BoundingSphere EnclosingSphere(const std::vector<TQ3Point3D>& points) {
    return EnclosingSphere(points.data(), points.size(), nullptr);
}

}  // namespace q3
