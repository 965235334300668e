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

namespace {

// A face in the xy plane: contours over one point list, with the area the
// even-odd rule leaves filled.
struct Shape {
    explicit Shape(const char* n) : name(n) {}
    const char* name;
    std::vector<TQ3Point3D> points;
    std::vector<q3::Contour> contours;
    double area = 0;

    // Adds a loop; sign is +1 where it adds to the filled area, -1 where it cuts.
    void Loop(const std::vector<std::array<double, 2>>& corners, int sign, bool reversed = false) {
        q3::Contour c;
        for (size_t i = 0; i < corners.size(); ++i) {
            const auto& p = corners[reversed ? corners.size() - 1 - i : i];
            c.push_back(static_cast<TQ3Uns32>(points.size()));
            points.push_back({float(p[0]), float(p[1]), 0});
        }
        double twice = 0;
        for (size_t i = 0; i < c.size(); ++i) {
            const TQ3Point3D &a = points[c[i]], &b = points[c[(i + 1) % c.size()]];
            twice += double(a.x) * b.y - double(b.x) * a.y;
        }
        area += sign * std::fabs(twice) / 2;
        contours.push_back(std::move(c));
    }
};

std::vector<std::array<double, 2>> Square(double x0, double y0, double size) {
    return {{x0, y0}, {x0 + size, y0}, {x0 + size, y0 + size}, {x0, y0 + size}};
}

Shape TriangularHoles(int n) {
    Shape s{"triangular holes"};
    s.Loop(Square(0, 0, 10.0 * n), +1);
    for (int j = 0; j < n; ++j)
        for (int i = 0; i < n; ++i)
            s.Loop({{i * 10 + 2.0, j * 10 + 2.0}, {i * 10 + 8.0, j * 10 + 2.0}, {i * 10 + 5.0, j * 10 + 8.0}}, -1);
    return s;
}

std::vector<Shape> Shapes() {
    std::vector<Shape> shapes;
    shapes.push_back(TriangularHoles(12));
    {
        // Square holes in rows: each bridge ray runs exactly through the
        // corners of the holes to its right. Windings alternate.
        Shape s{"square holes in rows"};
        s.Loop(Square(0, 0, 200), +1);
        for (int j = 0; j < 20; ++j)
            for (int i = 0; i < 20; ++i) s.Loop(Square(i * 10 + 3, j * 10 + 3, 4), -1, (i + j) % 2 == 1);
        shapes.push_back(std::move(s));
    }
    {
        Shape s{"wavy circle"};
        std::vector<std::array<double, 2>> ring;
        const int n = 20000;
        for (int i = 0; i < n; ++i) {
            const double a = 2 * M_PI * i / n, r = 50 + 5 * std::sin(37 * a);
            ring.push_back({r * std::cos(a), r * std::sin(a)});
        }
        s.Loop(ring, +1);
        shapes.push_back(std::move(s));
    }
    {
        Shape s{"comb"};
        std::vector<std::array<double, 2>> ring = {{0, 0}, {1000, 0}};
        for (int t = 499; t >= 0; --t) {
            const double x = t * 2.0;
            ring.push_back({x + 2, 50});
            ring.push_back({x + 1, 50});
            ring.push_back({x + 1, 1});
            ring.push_back({x, 1});
        }
        s.Loop(ring, +1, true);  // given clockwise
        shapes.push_back(std::move(s));
    }
    {
        // Holes holding islands holding holes.
        Shape s{"nested three deep"};
        s.Loop(Square(0, 0, 100), +1);
        for (int k = 0; k < 4; ++k) {
            const double x = 5 + 50 * (k % 2), y = 5 + 50 * (k / 2);
            s.Loop(Square(x, y, 40), -1);
            s.Loop(Square(x + 10, y + 10, 20), +1, true);
            s.Loop(Square(x + 15, y + 15, 10), -1);
        }
        shapes.push_back(std::move(s));
    }
    {
        Shape s{"random triangles as holes"};
        std::mt19937 random(4242);
        std::uniform_real_distribution<double> unit(0.05, 0.95);
        s.Loop(Square(0, 0, 300), +1);
        for (int j = 0; j < 30; ++j)
            for (int i = 0; i < 30; ++i) {
                std::vector<std::array<double, 2>> t;
                for (int k = 0; k < 3; ++k) t.push_back({(i + unit(random)) * 10, (j + unit(random)) * 10});
                s.Loop(t, -1);
            }
        shapes.push_back(std::move(s));
    }
    shapes.push_back(TriangularHoles(100));
    shapes.back().name = "ten thousand holes";
    return shapes;
}

// Sampled on a grid, each point the even-odd rule fills is covered by one
// triangle and every other point by none; answers the points that are not.
int WronglyCovered(const Shape& s, const std::vector<std::array<TQ3Uns32, 3>>& triangles, double facing, int grid) {
    double minX = INFINITY, minY = INFINITY, maxX = -INFINITY, maxY = -INFINITY;
    for (const TQ3Point3D& p : s.points) {
        minX = std::min(minX, double(p.x)), maxX = std::max(maxX, double(p.x));
        minY = std::min(minY, double(p.y)), maxY = std::max(maxY, double(p.y));
    }
    const double dx = (maxX - minX) / grid, dy = (maxY - minY) / grid;
    auto sampleX = [&](int i) { return minX + (i + 0.5137) * dx; };
    auto sampleY = [&](int j) { return minY + (j + 0.4711) * dy; };
    std::vector<int> covered(size_t(grid) * grid, 0);
    for (const auto& t : triangles) {
        const TQ3Point3D &a = s.points[t[0]], &b = s.points[t[1]], &c = s.points[t[2]];
        const double x0 = std::min({a.x, b.x, c.x}), x1 = std::max({a.x, b.x, c.x});
        const double y0 = std::min({a.y, b.y, c.y}), y1 = std::max({a.y, b.y, c.y});
        const int i0 = std::max(0, int((x0 - minX) / dx) - 1), i1 = std::min(grid - 1, int((x1 - minX) / dx) + 1);
        const int j0 = std::max(0, int((y0 - minY) / dy) - 1), j1 = std::min(grid - 1, int((y1 - minY) / dy) + 1);
        for (int j = j0; j <= j1; ++j)
            for (int i = i0; i <= i1; ++i) {
                const double x = sampleX(i), y = sampleY(j);
                auto side = [&](const TQ3Point3D& p, const TQ3Point3D& q) {
                    return ((double(q.x) - p.x) * (y - p.y) - (double(q.y) - p.y) * (x - p.x)) * facing;
                };
                if (side(a, b) > 0 && side(b, c) > 0 && side(c, a) > 0) ++covered[size_t(j) * grid + i];
            }
    }
    int wrong = 0;
    for (int j = 0; j < grid; ++j) {
        const double y = sampleY(j);
        std::vector<double> crossings;
        for (const q3::Contour& c : s.contours)
            for (size_t k = 0; k < c.size(); ++k) {
                const TQ3Point3D &a = s.points[c[k]], &b = s.points[c[(k + 1) % c.size()]];
                if ((a.y > y) != (b.y > y)) crossings.push_back(a.x + (y - a.y) / (double(b.y) - a.y) * (double(b.x) - a.x));
            }
        std::sort(crossings.begin(), crossings.end());
        for (int i = 0; i < grid; ++i) {
            const double x = sampleX(i);
            const bool inside = (std::lower_bound(crossings.begin(), crossings.end(), x) - crossings.begin()) % 2 == 1;
            if (covered[size_t(j) * grid + i] != (inside ? 1 : 0)) ++wrong;
        }
    }
    return wrong;
}

// Faces with many holes and long concave outlines: the triangles cover
// exactly the filled area, each turned to the face's side, none outside.
TEST(Triangulate, HolesAndLongOutlinesCoverTheirArea) {
    for (const Shape& s : Shapes()) {
        SCOPED_TRACE(s.name);
        TQ3Vector3D normal;
        std::vector<q3::EdgePoint> added;
        auto triangles = q3::Triangulate(s.points, s.contours, &normal, &added);
        EXPECT_TRUE(added.empty());
        EXPECT_FLOAT_EQ(std::fabs(normal.z), 1.0f);
        const double facing = normal.z < 0 ? -1 : 1;
        double area = 0;
        for (const auto& t : triangles) {
            for (TQ3Uns32 i : t) ASSERT_LT(i, s.points.size());
            const double a = TriangleArea2D(s.points, t) * facing;
            EXPECT_GT(a, 0.0);
            area += a;
        }
        EXPECT_NEAR(area, s.area, 1e-9 * s.area);
        EXPECT_EQ(WronglyCovered(s, triangles, facing, 200), 0);
    }
}

// Aligned rows of holes leave corridors between straight rows of corners,
// which the cut must cross in short steps rather than fan along from one
// corner (half the triangles were fans three cells long or more).
TEST(Triangulate, CorridorsBetweenRowsOfHolesAreCutAcross) {
    const int n = 30;
    const Shape s = TriangularHoles(n);
    TQ3Vector3D normal;
    auto triangles = q3::Triangulate(s.points, s.contours, &normal);
    size_t long_ = 0;
    for (const auto& t : triangles) {
        double longest = 0;
        for (int k = 0; k < 3; ++k) {
            const TQ3Point3D &a = s.points[t[k]], &b = s.points[t[(k + 1) % 3]];
            longest = std::max(longest, std::hypot(double(a.x) - b.x, double(a.y) - b.y));
        }
        if (longest > 30) ++long_;
    }
    EXPECT_EQ(triangles.size(), size_t(5 * n * n + 2));
    EXPECT_LT(long_, triangles.size() / 6);
}

}  // namespace

namespace {

// Sets of random, overlapping and crossing contours, and holes that touch
// their outline or each other: every answer is in range and wound to the
// face, with or without the even-odd fill, and the cut always finishes.
TEST(Triangulate, TouchingAndCrossingContourSetsAreCutSafely) {
    std::mt19937 random(2024);
    std::uniform_real_distribution<float> unit(0.0f, 1.0f);
    struct Set {
        std::vector<TQ3Point3D> points;
        std::vector<q3::Contour> contours;
        double area = -1;     // known for the hand-made ones
        double cutArea = -1;  // and where ears alone find it
    };
    std::vector<Set> sets;
    for (int round = 0; round < 200; ++round) {
        std::vector<TQ3Point3D> points;
        std::vector<q3::Contour> contours;
        const int count = 2 + round % 5;
        for (int c = 0; c < count; ++c) {
            q3::Contour contour;
            const int n = 3 + static_cast<int>(unit(random) * 10);
            for (int i = 0; i < n; ++i) {
                contour.push_back(static_cast<TQ3Uns32>(points.size()));
                // Coarse coordinates make shared corners and collinear edges common.
                points.push_back({std::round(unit(random) * 8) / 8, std::round(unit(random) * 8) / 8, 0});
            }
            contours.push_back(contour);
        }
        sets.push_back({points, contours});
    }
    // A hole touching the outline at a corner, one along an edge, and the
    // same hole given twice.
    const std::vector<TQ3Point3D> square = {{0, 0, 0}, {4, 0, 0}, {4, 4, 0}, {0, 4, 0}, {2, 1, 0},
                                            {3, 2, 0}, {2, 3, 0}, {1, 1, 0}, {1, 2, 0}};
    sets.push_back({square, {{0, 1, 2, 3}, {2, 6, 5}}, 14.5, 14.5});
    sets.push_back({square, {{0, 1, 2, 3}, {0, 7, 8, 3}}, 13.5});
    sets.push_back({square, {{0, 1, 2, 3}, {4, 5, 6}, {4, 5, 6}}, 16, 16});
    // A last corner that falls on the first once projected.
    sets.push_back({{{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}, {0, 0, 0.001f}}, {{0, 1, 2, 3, 4}}, 1, 1});
    for (size_t k = 0; k < sets.size(); ++k) {
        SCOPED_TRACE(k);
        const auto& [points, contours, expected, cutExpected] = sets[k];
        for (bool fill : {false, true}) {
            TQ3Vector3D normal;
            std::vector<q3::EdgePoint> added;
            auto triangles = q3::Triangulate(points, contours, &normal, fill ? &added : nullptr);
            std::vector<TQ3Point3D> all = points;
            for (const q3::EdgePoint& e : added) {
                ASSERT_LT(e.from, points.size());
                ASSERT_LT(e.to, points.size());
                const TQ3Point3D &p = points[e.from], &q = points[e.to];
                all.push_back({p.x + (q.x - p.x) * e.t, p.y + (q.y - p.y) * e.t, 0});
            }
            double area = 0;
            for (const auto& t : triangles) {
                for (TQ3Uns32 i : t) ASSERT_LT(i, all.size());
                const double a = TriangleArea2D(all, t) * (normal.z < 0 ? -1 : 1);
                EXPECT_GT(a, 0.0);
                area += a;
            }
            const double known = fill ? expected : cutExpected;
            if (known >= 0) {
                EXPECT_NEAR(area, known, 1e-6) << (fill ? "with" : "without") << " the fill";
            }
        }
    }
}

}  // namespace
