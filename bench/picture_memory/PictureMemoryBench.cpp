// What big pictures cost. Memory: the peak resident size of `orvex render`
// (the bundled scene) at 4096, 8192 and, with --huge, 16384 pixels square,
// less that of a 64 x 64 render (the program's own), over the picture's
// RGBA bytes; the target is at most 3. Time: a million triangles drawn
// through a view into a pixmap at 4096 and 8192 square, in tiles (as the engine
// draws pictures that big) against the floor, the same picture drawn whole
// in one framebuffer, in this process. Prints medians of three runs and the
// spread, and beside the memory what the refusal of pictures too big counts.
#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "PictureMemory.h"
#include "PixmapView.h"
#include "Q3Engine.h"
#include "render/RenderPass.h"

extern char** environ;

namespace {

constexpr int kRuns = 3;

// The peak resident bytes of `orvex render` at side x side, or 0 when it failed.
uint64_t RenderPeak(long side, const std::string& out) {
    const std::string size = std::to_string(side) + "x" + std::to_string(side);
    std::vector<std::string> args = {ORVEX_PROGRAM, "render", "--module", ORVEX_MODULE_PATH, "--size", size, "-o", out};
    std::vector<char*> argv;
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_adddup2(&actions, 1, 2);
    pid_t pid = 0;
    const int failed = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (failed) return 0;
    int status = 0;
    rusage usage{};
    if (wait4(pid, &status, 0, &usage) != pid || !WIFEXITED(status) || WEXITSTATUS(status) != 0) return 0;
    return uint64_t(usage.ru_maxrss) * 1024;
}

// A waving sheet of 2 x 707 x 707 triangles filling the view.
struct Sheet {
    static constexpr uint32_t kGrid = 708;
    Sheet() {
        for (uint32_t j = 0; j < kGrid; ++j)
            for (uint32_t i = 0; i < kGrid; ++i) {
                const float x = -5.0f + 10.0f * i / (kGrid - 1), y = -5.0f + 10.0f * j / (kGrid - 1);
                points.push_back({x, y, 0.4f * std::sin(x * 2.0f) * std::cos(y * 2.0f)});
            }
        for (uint32_t j = 0; j + 1 < kGrid; ++j)
            for (uint32_t i = 0; i + 1 < kGrid; ++i) {
                const uint32_t a = j * kGrid + i, b = a + 1, c = a + kGrid, d = c + 1;
                triangles.push_back({{a, b, d}});
                triangles.push_back({{a, d, c}});
            }
        TQ3TriMeshData data{};
        data.numPoints = uint32_t(points.size());
        data.points = points.data();
        data.numTriangles = uint32_t(triangles.size());
        data.triangles = triangles.data();
        Q3BoundingBox_SetFromPoints3D(&data.bBox, data.points, data.numPoints, sizeof(TQ3Point3D));
        mesh = Q3TriMesh_New(&data);
    }
    ~Sheet() { Q3Object_Dispose(mesh); }
    std::vector<TQ3Point3D> points;
    std::vector<TQ3TriMeshTriangleData> triangles;
    TQ3GeometryObject mesh = 0;
};

// Seconds to draw the sheet through a view into a side x side pixmap.
double DrawSeconds(const Sheet& sheet, uint32_t side, std::vector<uint8_t>& pixels, int* passes) {
    benchcommon::PixmapView view(pixels, side, side);
    const auto start = std::chrono::steady_clock::now();
    view.Draw(sheet.mesh, passes);
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// A million triangles at side x side, drawn in tiles and, for the floor,
// whole; prints both and their ratio.
void TimeTiles(const Sheet& sheet, uint32_t side) {
    std::vector<uint8_t> pixels;
    int tiles = 0, whole = 0;
    std::vector<double> tiled, floor;
    q3::SetPictureTileSide(int32_t(side));
    DrawSeconds(sheet, side, pixels, &whole);  // the driver started, the framebuffers made
    q3::SetPictureTileSide(0);
    DrawSeconds(sheet, side, pixels, &tiles);
    for (int i = 0; i < kRuns; ++i) {
        q3::SetPictureTileSide(int32_t(side));
        floor.push_back(DrawSeconds(sheet, side, pixels, &whole));
        q3::SetPictureTileSide(0);
        tiled.push_back(DrawSeconds(sheet, side, pixels, &tiles));
    }
    const benchcommon::Spread t = benchcommon::SpreadOf(tiled), f = benchcommon::SpreadOf(floor);
    std::printf("%u triangles at %ux%u in %d tiles: %.3f s (%.3f-%.3f); floor, drawn whole in %d pass: %.3f s "
                "(%.3f-%.3f)\n", uint32_t(sheet.triangles.size()), side, side, tiles, t.median, t.low, t.high, whole,
                f.median, f.low, f.high);
    std::printf("tiled / whole: %.2fx (from %.2fx to %.2fx over the runs)\n", t.median / f.median, t.low / f.high,
                t.high / f.low);
}

}  // namespace

int main(int argc, char** argv) {
    namespace fs = std::filesystem;
    const bool huge = argc > 1 && std::strcmp(argv[1], "--huge") == 0;
    const fs::path dir = fs::temp_directory_path() / ("bench_picture_memory_" + std::to_string(::getpid()));
    fs::create_directories(dir);
    const std::string out = (dir / "picture.png").string();

    const uint64_t own = RenderPeak(64, out);
    if (own == 0) {
        std::printf("orvex render failed\n");
        return 1;
    }
    std::printf("orvex render at 64x64 (the program's own): %.0f MiB\n", double(own) / (1 << 20));
    std::vector<long> sides = {4096, 8192};
    if (huge) sides.push_back(16384);
    for (long side : sides) {
        std::vector<double> ratios;
        for (int i = 0; i < kRuns; ++i) {
            const uint64_t peak = RenderPeak(side, out);
            if (peak == 0) {
                std::printf("orvex render at %ldx%ld failed\n", side, side);
                return 1;
            }
            ratios.push_back((double(peak) - double(own)) / (double(side) * double(side) * 4.0));
        }
        const benchcommon::Spread r = benchcommon::SpreadOf(ratios);
        const double estimate = double(orvex::tool::PictureMemoryNeeded(side, side)) / (double(side) * side * 4.0);
        std::printf("orvex render at %ldx%ld: peak beyond the program's own / picture's RGBA bytes: %.2fx "
                    "(%.2f-%.2f; target <= 3; the refusal counts %.2fx)\n", side, side, r.median, r.low, r.high,
                    estimate);
    }
    fs::remove_all(dir);

    if (Q3Initialize() != kQ3Success) return 1;
    {
        const Sheet sheet;
        for (uint32_t side : {4096u, 8192u}) TimeTiles(sheet, side);
    }
    Q3Exit();
    return 0;
}
