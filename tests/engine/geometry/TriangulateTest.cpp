#include <gtest/gtest.h>

#include <cmath>
#include <random>

#include "geometry/Triangulate.h"

namespace {

double TriangleArea2D(const std::vector<TQ3Point3D>& p, const std::array<TQ3Uns32, 3>& t) {
    const TQ3Point3D &a = p[t[0]], &b = p[t[1]], &c = p[t[2]];
    return 0.5 * ((double(b.x) - a.x) * (double(c.y) - a.y) - (double(b.y) - a.y) * (double(c.x) - a.x));
}

// Star-shaped polygons (simple, often concave) triangulate to their exact
// area; arbitrary point soups (self-crossing) still give in-range, properly
// wound triangles and always finish.
TEST(Triangulate, RandomPolygonsAreCutSafely) {
    std::mt19937 random(12345);
    std::uniform_real_distribution<float> unit(0.0f, 1.0f);
    for (int round = 0; round < 300; ++round) {
        const bool star = round % 2 == 0;
        const int n = 3 + static_cast<int>(unit(random) * 40);
        std::vector<TQ3Point3D> points;
        double expected = 0;
        for (int i = 0; i < n; ++i) {
            if (star) {
                float angle = 2 * kQ3Pi * i / n, radius = 0.3f + unit(random);
                points.push_back({radius * std::cos(angle), radius * std::sin(angle), 0});
            } else {
                points.push_back({unit(random), unit(random), 0});
            }
        }
        if (star)
            for (int i = 0; i < n; ++i) {
                const TQ3Point3D &a = points[i], &b = points[(i + 1) % n];
                expected += 0.5 * (double(a.x) * b.y - double(b.x) * a.y);
            }
        q3::Contour contour(n);
        for (int i = 0; i < n; ++i) contour[i] = static_cast<TQ3Uns32>(i);
        TQ3Vector3D normal;
        auto triangles = q3::Triangulate(points, {contour}, &normal);
        double area = 0;
        for (const auto& t : triangles) {
            for (TQ3Uns32 i : t) ASSERT_LT(i, points.size());
            double a = TriangleArea2D(points, t) * (normal.z < 0 ? -1 : 1);
            EXPECT_GT(a, 0.0) << "round " << round;
            area += a;
        }
        if (star) {
            EXPECT_NEAR(area, expected, 1e-4 * expected) << "round " << round;
            EXPECT_EQ(triangles.size(), size_t(n - 2));
        }
    }
}

TEST(Triangulate, HolesInTiltedPlanesAndBadIndices) {
    // A square with a hole, turned into a tilted plane; one index out of range.
    std::vector<TQ3Point3D> flat = {{0, 0, 0}, {4, 0, 0}, {4, 4, 0}, {0, 4, 0},
                                    {1, 1, 0}, {3, 1, 0}, {3, 3, 0}, {1, 3, 0}};
    std::vector<TQ3Point3D> tilted;
    for (const TQ3Point3D& p : flat) tilted.push_back({p.x, p.y * 0.6f, p.y * 0.8f});
    TQ3Vector3D normal;
    auto triangles = q3::Triangulate(tilted, {{0, 1, 2, 3}, {4, 5, 6, 7, 99}}, &normal);
    EXPECT_NEAR(normal.x, 0, 1e-5f);
    EXPECT_NEAR(normal.y, -0.8f, 1e-5f);
    EXPECT_NEAR(normal.z, 0.6f, 1e-5f);
    double area = 0;
    for (const auto& t : triangles) {
        const TQ3Point3D &a = tilted[t[0]], &b = tilted[t[1]], &c = tilted[t[2]];
        TQ3Vector3D e1{b.x - a.x, b.y - a.y, b.z - a.z}, e2{c.x - a.x, c.y - a.y, c.z - a.z};
        TQ3Vector3D n{e1.y * e2.z - e1.z * e2.y, e1.z * e2.x - e1.x * e2.z, e1.x * e2.y - e1.y * e2.x};
        EXPECT_GT(n.x * normal.x + n.y * normal.y + n.z * normal.z, 0.0f);
        area += 0.5 * std::sqrt(double(n.x) * n.x + double(n.y) * n.y + double(n.z) * n.z);
    }
    EXPECT_NEAR(area, 12.0, 1e-4);
    EXPECT_TRUE(q3::Triangulate(tilted, {}, &normal).empty());
}

// Self-crossing point soups fill by the even-odd rule: sampled on a grid,
// each point inside an odd number of times is covered by exactly one
// triangle and every other point by none (points on an edge may go either way).
TEST(Triangulate, CrossingPolygonsFillEvenOdd) {
    std::mt19937 random(777);
    std::uniform_real_distribution<float> unit(0.0f, 1.0f);
    for (int round = 0; round < 30; ++round) {
        const int n = 4 + round % 15;
        std::vector<TQ3Point3D> points;
        for (int i = 0; i < n; ++i) points.push_back({unit(random), unit(random), 0});
        q3::Contour contour(n);
        for (int i = 0; i < n; ++i) contour[i] = static_cast<TQ3Uns32>(i);
        TQ3Vector3D normal;
        std::vector<q3::EdgePoint> added;
        auto triangles = q3::Triangulate(points, {contour}, &normal, &added);
        std::vector<TQ3Point3D> all = points;
        for (const q3::EdgePoint& e : added) {
            ASSERT_LT(e.from, points.size());
            ASSERT_LT(e.to, points.size());
            const TQ3Point3D &p = points[e.from], &q = points[e.to];
            all.push_back({p.x + (q.x - p.x) * e.t, p.y + (q.y - p.y) * e.t, 0});
        }
        const float facing = normal.z < 0 ? -1.0f : 1.0f;
        for (const auto& t : triangles) {
            for (TQ3Uns32 i : t) ASSERT_LT(i, all.size());
            EXPECT_GT(TriangleArea2D(all, t) * facing, 0.0) << "round " << round << " n " << normal.z;
        }
        int wrong = 0, samples = 0;
        for (int gy = 0; gy < 32; ++gy)
            for (int gx = 0; gx < 32; ++gx, ++samples) {
                const double x = (gx + 0.5) / 32, y = (gy + 0.5) / 32;
                bool inside = false;
                for (int i = 0, j = n - 1; i < n; j = i++) {
                    const TQ3Point3D &a = points[i], &b = points[j];
                    if ((a.y > y) != (b.y > y) && x < (b.x - a.x) * (y - a.y) / (b.y - a.y) + a.x) inside = !inside;
                }
                int covered = 0;
                for (const auto& t : triangles) {
                    const TQ3Point3D &a = all[t[0]], &b = all[t[1]], &c = all[t[2]];
                    auto side = [&](const TQ3Point3D& p, const TQ3Point3D& q) {
                        return ((q.x - p.x) * (y - p.y) - (q.y - p.y) * (x - p.x)) * facing;
                    };
                    if (side(a, b) > 0 && side(b, c) > 0 && side(c, a) > 0) ++covered;
                }
                if (covered != (inside ? 1 : 0)) ++wrong;
            }
        EXPECT_LE(wrong, samples / 100) << "round " << round;
    }
}

}  // namespace
