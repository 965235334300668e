// Reads generated binary 3DMF faces from memory, bounds them in a first
// bounding-box pass and cuts them into triangles, at 1k, 10k and 100k faces,
// holes, vertices or contours. Prints each stage's cost per unit as a ratio
// over its cost at 1k in the same run: near-linear work shows ~1x.
#include <algorithm>
#include <array>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "Q3Engine.h"
#include "geometry/Geometry.h"

namespace {

class Bytes {
public:
    Bytes() {
        for (uint32_t v : {0x33444D46u, 16u, 0x00010006u, 0u, 0u, 0u}) U32(v);
    }
    void Begin(uint32_t type) {
        U32(type);
        open_ = out_.size();
        U32(0);
    }
    void End() {
        const uint32_t size = static_cast<uint32_t>(out_.size() - open_ - 4);
        for (int i = 0; i < 4; ++i) out_[open_ + i] = uint8_t(size >> (24 - 8 * i));
    }
    void U32(uint32_t v) {
        for (int s = 24; s >= 0; s -= 8) out_.push_back(uint8_t(v >> s));
    }
    void Point(float x, float y, float z) {
        for (float f : {x, y, z}) {
            uint32_t v;
            std::memcpy(&v, &f, 4);
            U32(v);
        }
    }
    std::vector<uint8_t>& Data() { return out_; }

private:
    std::vector<uint8_t> out_;
    size_t open_ = 0;
};

constexpr uint32_t kPolygon = 0x706C7967, kGeneralPolygon = 0x6770676E, kMesh = 0x6D657368;

// n small triangles on a grid of cells of 10, each given clockwise.
struct HoleGrid {
    uint32_t columns, rows;
    explicit HoleGrid(uint32_t n) : columns(static_cast<uint32_t>(std::ceil(std::sqrt(double(n))))), rows((n + columns - 1) / columns) {}
    template <typename F>
    void Each(uint32_t n, F corner) const {
        for (uint32_t h = 0; h < n; ++h) {
            const float x = float(h % columns) * 10, y = float(h / columns) * 10;
            corner(h, x + 5, y + 8);
            corner(h, x + 8, y + 2);
            corner(h, x + 2, y + 2);
        }
    }
    float Width() const { return columns * 10.0f; }
    float Height() const { return rows * 10.0f; }
};

std::vector<uint8_t> SeparateQuads(uint32_t n) {
    Bytes b;
    b.Begin(kMesh);
    b.U32(4 * n);
    for (uint32_t q = 0; q < n; ++q) {
        const float x = float(q % 1000) * 2, y = float(q / 1000) * 2;
        b.Point(x, y, 0), b.Point(x + 1, y, 0), b.Point(x + 1, y + 1, 0), b.Point(x, y + 1, 0);
    }
    b.U32(n);
    b.U32(0);
    for (uint32_t q = 0; q < n; ++q) {
        b.U32(4);
        for (uint32_t k = 0; k < 4; ++k) b.U32(4 * q + k);
    }
    b.End();
    return b.Data();
}

std::vector<uint8_t> OutlineWithHoles(uint32_t n) {
    HoleGrid grid(n);
    Bytes b;
    b.Begin(kGeneralPolygon);
    b.U32(n + 1);
    b.U32(4);
    b.Point(0, 0, 0), b.Point(grid.Width(), 0, 0), b.Point(grid.Width(), grid.Height(), 0), b.Point(0, grid.Height(), 0);
    std::vector<std::array<float, 2>> corners;
    grid.Each(n, [&](uint32_t, float x, float y) { corners.push_back({x, y}); });
    for (uint32_t h = 0; h < n; ++h) {
        b.U32(3);
        for (uint32_t k = 0; k < 3; ++k) b.Point(corners[3 * h + k][0], corners[3 * h + k][1], 0);
    }
    b.End();
    return b.Data();
}

std::vector<uint8_t> MeshFaceWithHoles(uint32_t n) {
    HoleGrid grid(n);
    Bytes b;
    b.Begin(kMesh);
    b.U32(4 + 3 * n);
    b.Point(0, 0, 0), b.Point(grid.Width(), 0, 0), b.Point(grid.Width(), grid.Height(), 0), b.Point(0, grid.Height(), 0);
    grid.Each(n, [&](uint32_t, float x, float y) { b.Point(x, y, 0); });
    b.U32(1);
    b.U32(n);
    b.U32(4);
    for (uint32_t k = 0; k < 4; ++k) b.U32(k);
    for (uint32_t h = 0; h < n; ++h) {
        b.U32(static_cast<uint32_t>(-3));
        for (uint32_t k = 0; k < 3; ++k) b.U32(4 + 3 * h + k);
    }
    b.End();
    return b.Data();
}

// A concave outline: a circle with a ripple of 37 waves.
std::vector<uint8_t> WavyPolygon(uint32_t n) {
    Bytes b;
    b.Begin(kPolygon);
    b.U32(n);
    for (uint32_t i = 0; i < n; ++i) {
        const double a = 2 * M_PI * i / n, r = 50 + 5 * std::sin(37 * a);
        b.Point(float(r * std::cos(a)), float(r * std::sin(a)), 0);
    }
    b.End();
    return b.Data();
}

// n contours side by side, each a triangle of its own.
std::vector<uint8_t> ManyContours(uint32_t n) {
    Bytes b;
    b.Begin(kGeneralPolygon);
    b.U32(n);
    for (uint32_t c = 0; c < n; ++c) {
        const float x = float(c % 1000) * 2, y = float(c / 1000) * 2;
        b.U32(3);
        b.Point(x, y, 0), b.Point(x + 1, y, 0), b.Point(x, y + 1, 0);
    }
    b.End();
    return b.Data();
}

TQ3Object Read(std::vector<uint8_t>& bytes) {
    TQ3FileObject file = Q3File_New();
    TQ3StorageObject storage = Q3MemoryStorage_NewBuffer(bytes.data(), TQ3Uns32(bytes.size()), TQ3Uns32(bytes.size()));
    Q3File_SetStorage(file, storage);
    Q3Object_Dispose(storage);
    TQ3Object object = 0;
    if (Q3File_OpenRead(file, nullptr) == kQ3Success) {
        object = Q3File_ReadObject(file);
        Q3File_Close(file);
    }
    Q3Object_Dispose(file);
    return object;
}

double Seconds(std::chrono::steady_clock::duration d) { return std::chrono::duration<double>(d).count(); }

struct Stages {
    double read = 0, bound = 0, cut = 0;
    size_t triangles = 0;
};

// One fresh read, bounded once (its first pass) and then cut; the times of
// each stage added to *sum.
void Measure(std::vector<uint8_t>& bytes, TQ3ViewObject view, Stages& sum) {
    auto t0 = std::chrono::steady_clock::now();
    TQ3Object object = Read(bytes);
    auto t1 = std::chrono::steady_clock::now();
    TQ3BoundingBox box{};
    Q3View_StartBoundingBox(view, kQ3ComputeBoundsExact);
    Q3Object_Submit(object, view);
    Q3View_EndBoundingBox(view, &box);
    auto t2 = std::chrono::steady_clock::now();
    q3::Geometry* geometry = q3::Get<q3::Geometry>(object, kQ3ShapeTypeGeometry);
    const size_t triangles = geometry ? geometry->Mesh().numTriangles : 0;
    auto t3 = std::chrono::steady_clock::now();
    if (object) Q3Object_Dispose(object);
    sum.read += Seconds(t1 - t0);
    sum.bound += Seconds(t2 - t1);
    sum.cut += Seconds(t3 - t2);
    sum.triangles = triangles;
}

// A batch of reps runs, each stage's mean kept when it beats the best so
// far: every size gets one sample a round, so no size's best is the least
// of more samples than another's.
void MeasureBatch(std::vector<uint8_t>& bytes, TQ3ViewObject view, uint32_t reps, Stages& best) {
    Stages sum;
    for (uint32_t rep = 0; rep < reps; ++rep) Measure(bytes, view, sum);
    best.read = std::min(best.read, sum.read / reps);
    best.bound = std::min(best.bound, sum.bound / reps);
    best.cut = std::min(best.cut, sum.cut / reps);
    best.triangles = sum.triangles;
}

struct Case {
    const char* name;
    const char* unit;
    std::function<std::vector<uint8_t>(uint32_t)> make;
};

}  // namespace

// An argument picks the cases whose name holds it. A second, a size, runs
// that size alone a few times and prints nothing: for a profiler (callgrind
// counts instructions, free of the machine's noise), compared across sizes.
int main(int argc, char** argv) {
    if (Q3Initialize() != kQ3Success) return 1;
    TQ3ViewObject view = Q3View_New();
    const Case cases[] = {
        {"separate quads (Mesh)", "face", SeparateQuads},
        {"outline with triangular holes (GeneralPolygon)", "hole", OutlineWithHoles},
        {"mesh face with triangular holes (Mesh)", "hole", MeshFaceWithHoles},
        {"wavy outline (Polygon)", "vertex", WavyPolygon},
        {"separate contours (GeneralPolygon)", "contour", ManyContours},
    };
    if (argc > 2) {
        const uint32_t n = static_cast<uint32_t>(std::strtoul(argv[2], nullptr, 10));
        for (const Case& c : cases) {
            if (!std::strstr(c.name, argv[1]) || n == 0) continue;
            std::vector<uint8_t> input = c.make(n);
            Stages sum;
            for (uint32_t rep = 0; rep < std::max(1u, 100000 / n); ++rep) Measure(input, view, sum);
        }
        Q3Object_Dispose(view);
        Q3Exit();
        return 0;
    }
    const uint32_t sizes[] = {1000, 10000, 100000};
    constexpr int kRounds = 9;
    bool flat = true;
    for (const Case& c : cases) {
        if (argc > 1 && !std::strstr(c.name, argv[1])) continue;
        std::printf("%s, cost per %s over the cost at 1k:\n", c.name, c.unit);
        // Sizes take turns within each round, so that a busy spell on the
        // machine does not fall on one size alone; each keeps its best.
        std::vector<std::vector<uint8_t>> inputs;
        std::vector<Stages> best(std::size(sizes), Stages{1e30, 1e30, 1e30, 0});
        for (uint32_t n : sizes) inputs.push_back(c.make(n));
        for (int round = 0; round < kRounds; ++round)
            for (size_t i = 0; i < std::size(sizes); ++i)
                MeasureBatch(inputs[i], view, std::max(1u, 20000 / sizes[i]), best[i]);
        const Stages& base = best[0];
        for (size_t i = 0; i < std::size(sizes); ++i) {
            const uint32_t n = sizes[i];
            const Stages& s = best[i];
            const double read = (s.read / n) / (base.read / sizes[0]), bound = (s.bound / n) / (base.bound / sizes[0]),
                         cut = (s.cut / n) / (base.cut / sizes[0]);
            std::printf("  %6u  %5.2f MB  read %5.2fx  first bound %5.2fx  cut %5.2fx  (%zu triangles)\n", n,
                        inputs[i].size() / 1e6, read, bound, cut, s.triangles);
            flat = flat && read < 2 && bound < 2 && cut < 2;
        }
        std::printf("  at 1k, per %s: read %.3f us, first bound %.3f us, cut %.3f us\n", c.unit, 1e6 * base.read / sizes[0],
                    1e6 * base.bound / sizes[0], 1e6 * base.cut / sizes[0]);
    }
    std::printf("target: every ratio near 1x (below 2x): %s\n", flat ? "met" : "missed");
    Q3Object_Dispose(view);
    Q3Exit();
    return 0;
}
