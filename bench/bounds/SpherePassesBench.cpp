// The exact bounding sphere over point sets of a million or so points: the
// passes it makes over the points (counted by the sphere itself), its time
// as a ratio to one plain pass folding the same points into a box (the
// floor), and its radius against the known smallest one.
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <functional>
#include <random>
#include <vector>

#include "math/Bounds.h"

namespace {

using Points = std::vector<TQ3Point3D>;

// The world points of the bounds bench's scene: 100,000 unit boxes on a grid
// 100 wide and 100 deep, ten layers.
Points Boxes() {
    Points points;
    for (int i = 0; i < 100000; ++i)
        for (int c = 0; c < 8; ++c)
            points.push_back({float(2 * (i % 100) + (c & 1)), float(2 * ((i / 100) % 100) + ((c >> 1) & 1)),
                              float(-2 * (i / 10000) + ((c >> 2) & 1))});
    return points;
}

Points InBall(int n) {
    std::mt19937 random(3);
    std::uniform_real_distribution<float> unit(-1, 1);
    Points points;
    while (int(points.size()) < n) {
        float x = unit(random), y = unit(random), z = unit(random);
        if (x * x + y * y + z * z <= 1) points.push_back({x, y, z});
    }
    return points;
}

Points OnSphere(int n) {
    Points points;
    const double golden = M_PI * (3 - std::sqrt(5.0));
    for (int i = 0; i < n; ++i) {
        double z = 1 - 2 * (i + 0.5) / n, r = std::sqrt(1 - z * z), a = golden * i;
        points.push_back({float(r * std::cos(a)), float(r * std::sin(a)), float(z)});
    }
    return points;
}

// Random directions at radii within a ten-thousandth of 1: the hardest kind
// of set for a support set, as nearly every point is on the surface.
Points RoughSphere(int n) {
    std::mt19937 random(5);
    std::normal_distribution<double> normal;
    std::uniform_real_distribution<double> unit(0, 1);
    Points points;
    for (int i = 0; i < n; ++i) {
        double x = normal(random), y = normal(random), z = normal(random);
        const double r = (1 - 1e-4 * unit(random)) / std::sqrt(x * x + y * y + z * z);
        points.push_back({float(x * r), float(y * r), float(z * r)});
    }
    return points;
}

// A terrain-like sheet of 1,000 by 1,000 points.
Points Sheet() {
    Points points;
    for (int i = 0; i < 1000; ++i)
        for (int j = 0; j < 1000; ++j)
            points.push_back({i * 0.01f, j * 0.01f, 0.05f * std::sin(i * 0.02f) * std::cos(j * 0.03f)});
    return points;
}

template <typename F>
double BestMs(int runs, F&& body) {
    double best = 1e30;
    for (int i = 0; i < runs; ++i) {
        const auto start = std::chrono::steady_clock::now();
        body();
        best = std::min(best, std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
    }
    return best;
}

}  // namespace

int main() {
    struct Case {
        const char* name;
        std::function<Points()> make;
        double radius;  // the smallest sphere's, 0 when not known in closed form
    } cases[] = {
        {"100,000 boxes", Boxes, 0.5 * std::sqrt(199.0 * 199 + 199.0 * 199 + 19.0 * 19)},
        {"ball of 1M", [] { return InBall(1000000); }, 1},
        {"sphere of 1M", [] { return OnSphere(1000000); }, 1},
        {"rough sphere", [] { return RoughSphere(1000000); }, 1},
        {"sheet of 1M", Sheet, 0},
    };
    bool met = true;
    for (const Case& c : cases) {
        const Points points = c.make();
        int passes = 0;
        TQ3BoundingSphere sphere{};
        const double exact = BestMs(5, [&] { sphere = q3::EnclosingSphere(points.data(), points.size(), &passes); });
        TQ3BoundingBox box{};
        const double floor = BestMs(5, [&] {
            box = TQ3BoundingBox{{0, 0, 0}, {0, 0, 0}, kQ3True};
            for (const TQ3Point3D& p : points) q3::BoxAddPoint(box, p);
            asm volatile("" : : "r"(&box) : "memory");
        });
        std::printf("%-14s %8zu points  passes %d  sphere %7.2f ms  one box pass %6.2f ms  ratio %5.2f  radius %.6g",
                    c.name, points.size(), passes, exact, floor, exact / floor, sphere.radius);
        if (c.radius > 0) std::printf(" (smallest %.6g, %+.4f%%)", c.radius, 100 * (sphere.radius / c.radius - 1));
        std::printf("\n");
        met = met && passes <= 8;
    }
    std::printf("target: at most 8 passes over the points: %s\n", met ? "met" : "missed");
    return 0;
}
