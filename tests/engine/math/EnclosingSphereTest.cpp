// The smallest enclosing sphere on point sets whose smallest sphere is known:
// every point inside, the radius within 1% of the known one, the centre where
// it must be, and no more than eight passes over the points.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "math/Bounds.h"

namespace {

using Points = std::vector<TQ3Point3D>;

Points CubeCorners(TQ3Point3D centre, float half) {
    Points points;
    // The three low bits of i choose the signs of x, y and z, so eight values give the eight
    // corners: i = 5, binary 101, is +x, -y, +z. As half is half the edge, a corner lies half *
    // sqrt(3) from the centre.
    for (int i = 0; i < 8; ++i)
        points.push_back({centre.x + ((i & 1) ? half : -half), centre.y + ((i & 2) ? half : -half),
                          centre.z + ((i & 4) ? half : -half)});
    return points;
}

// Points spread evenly over the unit sphere (a Fibonacci lattice); with
// upperOnly, only those with z >= 0, the equator's circle added.
Points OnUnitSphere(int count, bool upperOnly) {
    Points points;
    const double golden = M_PI * (3 - std::sqrt(5.0));
    for (int i = 0; i < count; ++i) {
        // The heights are the middles of count equal slices of [-1, 1], so z stays short of both
        // poles and the square root's argument stays positive: with count 20000 the first z is
        // 0.99995. Slices of equal height have equal area on a sphere, which keeps the density
        // even.
        double z = 1 - 2 * (i + 0.5) / count, r = std::sqrt(1 - z * z), a = golden * i;
        if (upperOnly && z < 0) continue;
        points.push_back({float(r * std::cos(a)), float(r * std::sin(a)), float(z)});
    }
    // The rim holds opposite pairs, such as 0 and 180 degrees, that lie 2 apart. No sphere of
    // radius below 1 can hold them, so the half sphere has the same answer as the whole one.
    if (upperOnly)
        for (int i = 0; i < 360; ++i)
            points.push_back({float(std::cos(i * M_PI / 180)), float(std::sin(i * M_PI / 180)), 0});
    return points;
}

Points Shuffled(Points points) {
    // The fixed seed repeats the order from run to run, so a pass count that depends on the order
    // can be reproduced.
    std::mt19937 random(7);
    std::shuffle(points.begin(), points.end(), random);
    return points;
}

// Uniform points in a ball of the given radius, with the sphere's own
// poles added so that the smallest sphere is the ball's.
Points BallWithPoles(TQ3Point3D centre, float radius, int count) {
    std::mt19937 random(11);
    std::uniform_real_distribution<float> unit(-1, 1);
    Points points;
    while (int(points.size()) < count) {
        float x = unit(random), y = unit(random), z = unit(random);
        // Dropping the cube's points outside the unit ball leaves the rest uniform in the ball.
        // The loop counts the points kept, not the tries.
        if (x * x + y * y + z * z > 1) continue;
        points.push_back({centre.x + radius * x, centre.y + radius * y, centre.z + radius * z});
    }
    // Opposite poles lie two radii apart, which fixes the answer whatever the random points are:
    // for centre x = -2 and radius 4 the pair on x is -6 and 2.
    for (float s : {-radius, radius}) {
        points.push_back({centre.x + s, centre.y, centre.z});
        points.push_back({centre.x, centre.y + s, centre.z});
        points.push_back({centre.x, centre.y, centre.z + s});
    }
    return Shuffled(points);
}

Points Grid(int n, float half) {
    Points points;
    // n must be at least 2: with 1 the coordinates would be 0 / 0, not a number. Grid(101, 1)
    // steps by 0.02, and its corners lie sqrt(2) from the centre.
    for (int i = 0; i < n; ++i)
        for (int j = 0; j < n; ++j)
            points.push_back({-half + 2 * half * i / (n - 1), -half + 2 * half * j / (n - 1), 0});
    return points;
}

// An ellipsoid's surface with semi-axes 3, 2 and 1, its two ends on x included:
// every point lies within 3 of the centre.
Points Ellipsoid() {
    Points points;
    for (const TQ3Point3D& p : OnUnitSphere(5000, false)) points.push_back({3 * p.x, 2 * p.y, p.z});
    // The lattice comes near the x axis without landing on it, so the exact ends are needed to
    // make 3 the known radius.
    points.push_back({3, 0, 0});
    points.push_back({-3, 0, 0});
    return Shuffled(points);
}

// A tube of radius 0.1 from z = -5 to z = 5.
Points Tube() {
    Points points;
    // The tube is 101 rings of 24 points. The end rings are farthest from the middle, at sqrt(5 *
    // 5 + 0.1 * 0.1) = sqrt(25.01).
    for (int k = 0; k <= 100; ++k)
        for (int i = 0; i < 24; ++i)
            points.push_back({float(0.1 * std::cos(i * M_PI / 12)), float(0.1 * std::sin(i * M_PI / 12)),
                              float(-5 + 0.1 * k)});
    return Shuffled(points);
}

// One point set with its known sphere. The points come from a function, so a large set is built
// when its case runs and freed before the next.
struct Case {
    std::string name;
    std::function<Points()> make;
    TQ3Point3D centre;
    double radius;
};

TEST(EnclosingSphere, KnownSmallestSpheres) {
    // In the obtuse triangle the third corner is 0.1 from the middle of the long side, well inside
    // the sphere of radius 1 that the other two fix; the circumcircle would be far larger.
    const Case cases[] = {
        {"one point", [] { return Points{{3, -4, 5}}; }, {3, -4, 5}, 0},
        {"two points", [] { return Points{{-3, 0, 0}, {5, 0, 0}}; }, {1, 0, 0}, 4},
        {"one point many times and another", [] { Points p(500, {1, 1, 1}); p.push_back({1, 1, 3}); return p; },
         {1, 1, 2}, 1},
        {"points on a line", [] { Points p; for (int i = 0; i <= 1000; ++i) p.push_back({0, 0.01f * i, 0}); return Shuffled(p); },
         {0, 5, 0}, 5},
        {"obtuse triangle: its long side is the diameter", [] { return Points{{-1, 0, 0}, {1, 0, 0}, {0, 0.1f, 0}}; },
         {0, 0, 0}, 1},
        {"equilateral triangle: its circumcircle",
         [] { return Points{{1, 0, 0}, {-0.5f, float(std::sqrt(0.75)), 0}, {-0.5f, -float(std::sqrt(0.75)), 0}}; },
         {0, 0, 0}, 1},
        {"regular tetrahedron", [] { return Points{{1, 1, 1}, {1, -1, -1}, {-1, 1, -1}, {-1, -1, 1}}; }, {0, 0, 0},
         std::sqrt(3.0)},
        {"cube corners", [] { return CubeCorners({10, -5, 3}, 1); }, {10, -5, 3}, std::sqrt(3.0)},
        {"cube corners far from the origin", [] { return CubeCorners({20000, 0, -10000}, 0.5f); },
         {20000, 0, -10000}, std::sqrt(0.75)},
        {"flat square grid (four points on one circle)", [] { return Grid(101, 1); }, {0, 0, 0}, std::sqrt(2.0)},
        {"points over a sphere", [] { return Shuffled(OnUnitSphere(20000, false)); }, {0, 0, 0}, 1},
        {"a hemisphere and its rim", [] { return Shuffled(OnUnitSphere(20000, true)); }, {0, 0, 0}, 1},
        {"a ball full of points", [] { return BallWithPoles({-2, 7, 1}, 4, 100000); }, {-2, 7, 1}, 4},
        {"an ellipsoid's surface", Ellipsoid, {0, 0, 0}, 3},
        {"a long thin tube", Tube, {0, 0, 0}, std::sqrt(25.01)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Points points = c.make();
        int passes = 0;
        const TQ3BoundingSphere sphere = q3::EnclosingSphere(points.data(), points.size(), &passes);
        ASSERT_FALSE(sphere.isEmpty);
        EXPECT_LE(passes, 8);
        // The 1e-6 gives the single point some room: 1% of its radius 0 is nothing.
        EXPECT_NEAR(sphere.radius, c.radius, 0.01 * c.radius + 1e-6);
        // The centre may be off by 1% of the radius, but by no less than 0.01, again for the sake
        // of radius 0.
        const double scale = std::max(c.radius, 1.0);
        EXPECT_NEAR(sphere.origin.x, c.centre.x, 0.01 * scale);
        EXPECT_NEAR(sphere.origin.y, c.centre.y, 0.01 * scale);
        EXPECT_NEAR(sphere.origin.z, c.centre.z, 0.01 * scale);
        for (const TQ3Point3D& p : points) {
            const double dx = p.x - sphere.origin.x, dy = p.y - sphere.origin.y, dz = p.z - sphere.origin.z;
            // No tolerance here: the distance is taken in double and must not exceed the float
            // radius at all, so the sphere has to allow for its own rounding. A failure ends the
            // test, so the remaining cases do not run.
            ASSERT_LE(std::sqrt(dx * dx + dy * dy + dz * dz), sphere.radius);
        }
    }
}

TEST(EnclosingSphere, PointsThatAreNotNumbersAreLeftOut) {
    // Without the three bad points, -1 and 1 on x remain, which gives radius 1 about the origin.
    // One bad coordinate is enough to drop a point.
    const Points points{{NAN, 0, 0}, {-1, 0, 0}, {INFINITY, 0, 0}, {1, 0, 0}, {0, -INFINITY, 0}};
    TQ3BoundingSphere sphere = q3::EnclosingSphere(points.data(), points.size(), nullptr);
    ASSERT_FALSE(sphere.isEmpty);
    EXPECT_NEAR(sphere.radius, 1, 1e-5);
    EXPECT_NEAR(sphere.origin.x, 0, 1e-6);
    // A set with no usable point answers the same as a set with no points: an empty sphere.
    const Points none{{NAN, NAN, NAN}};
    EXPECT_TRUE(q3::EnclosingSphere(none.data(), none.size(), nullptr).isEmpty);
    EXPECT_TRUE(q3::EnclosingSphere(nullptr, 0, nullptr).isEmpty);
}

}  // namespace
