// Imports a glTF binary of a million triangles (points with normals and UVs,
// 32-bit indices) through the engine's importer, and reads the same file with
// the import library's own ReadFile, with the post-processing the importer
// asks of it (the floor) and with none; prints time and peak memory of each
// as ratios to the floor, measured in the same run, the peaks in child
// processes. The importer's peak counts both of its processes: the library
// runs in a child of the importing process, and the memory the machine holds
// at once is at most the larger of the importing process's peak and the
// child's peak plus what the importing process held when it forked (an upper
// bound: pages the two share are counted twice).
#include <assimp/Importer.hpp>
#include <assimp/postprocess.h>
#include <assimp/scene.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "Q3Engine.h"
#include "../common/PeakMemory.h"

namespace {

constexpr uint32_t kColumns = 1000, kRows = 500;  // quads: 2 triangles each
constexpr uint32_t kTriangles = 2 * kColumns * kRows;
constexpr uint32_t kPoints = (kColumns + 1) * (kRows + 1);
constexpr unsigned kLibraryFlags = aiProcess_Triangulate | aiProcess_ValidateDataStructure | aiProcess_SortByPType;

template <typename T>
void Append(std::vector<uint8_t>& out, const T& value) {
    const auto* p = reinterpret_cast<const uint8_t*>(&value);
    out.insert(out.end(), p, p + sizeof value);
}

// A gently waved grid: one mesh, one node, one material.
void WriteGlb(const std::string& path) {
    std::vector<uint8_t> bin;
    for (uint32_t i = 0; i < kPoints; ++i) {
        const float x = float(i % (kColumns + 1)) * 0.125f, y = float(i / (kColumns + 1)) * 0.25f;
        Append(bin, x), Append(bin, y), Append(bin, float(i % 7) * 0.0625f);
    }
    for (uint32_t i = 0; i < kPoints; ++i) Append(bin, 0.0f), Append(bin, 0.0f), Append(bin, 1.0f);
    for (uint32_t i = 0; i < kPoints; ++i)
        Append(bin, float(i % (kColumns + 1)) / kColumns), Append(bin, float(i / (kColumns + 1)) / kRows);
    for (uint32_t r = 0; r < kRows; ++r)
        for (uint32_t c = 0; c < kColumns; ++c) {
            const uint32_t a = r * (kColumns + 1) + c, b = a + kColumns + 1;
            for (uint32_t v : {a, b, a + 1, a + 1, b, b + 1}) Append(bin, v);
        }
    const size_t p = size_t(kPoints) * 12, u = size_t(kPoints) * 8, t = size_t(kTriangles) * 12;
    char json[2048];
    std::snprintf(json, sizeof json,
                  R"({"asset":{"version":"2.0"},"scene":0,"scenes":[{"nodes":[0]}],"nodes":[{"mesh":0}],)"
                  R"("materials":[{"pbrMetallicRoughness":{"baseColorFactor":[0.8,0.6,0.4,1]}}],)"
                  R"("meshes":[{"primitives":[{"attributes":{"POSITION":0,"NORMAL":1,"TEXCOORD_0":2},"indices":3,"material":0}]}],)"
                  R"("buffers":[{"byteLength":%zu}],"bufferViews":[)"
                  R"({"buffer":0,"byteOffset":0,"byteLength":%zu},{"buffer":0,"byteOffset":%zu,"byteLength":%zu},)"
                  R"({"buffer":0,"byteOffset":%zu,"byteLength":%zu},{"buffer":0,"byteOffset":%zu,"byteLength":%zu}],)"
                  R"("accessors":[{"bufferView":0,"componentType":5126,"count":%u,"type":"VEC3","min":[0,0,0],)"
                  R"("max":[%g,%g,0.375]},{"bufferView":1,"componentType":5126,"count":%u,"type":"VEC3"},)"
                  R"({"bufferView":2,"componentType":5126,"count":%u,"type":"VEC2"},)"
                  R"({"bufferView":3,"componentType":5125,"count":%u,"type":"SCALAR"}]})",
                  bin.size(), p, p, p, 2 * p, u, 2 * p + u, t, kPoints, kColumns * 0.125, kRows * 0.25, kPoints,
                  kPoints, 3 * kTriangles);
    std::string header = json;
    while (header.size() % 4 != 0) header += ' ';
    std::vector<uint8_t> glb;
    Append(glb, uint32_t(0x46546C67)), Append(glb, uint32_t(2));
    Append(glb, uint32_t(12 + 8 + header.size() + 8 + bin.size()));
    Append(glb, uint32_t(header.size())), Append(glb, uint32_t(0x4E4F534A));
    glb.insert(glb.end(), header.begin(), header.end());
    Append(glb, uint32_t(bin.size())), Append(glb, uint32_t(0x004E4942));
    glb.insert(glb.end(), bin.begin(), bin.end());
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(glb.data()), std::streamsize(glb.size()));
}

bool Import(const std::string& path) {
    TQ3ImportReport report{};
    TQ3GroupObject group = Q3Import_ReadFile(path.c_str(), &report);
    if (group == 0) std::fprintf(stderr, "import failed: %s\n", report.message);
    const bool ok = group != 0 && report.numTriangles == kTriangles;
    if (group != 0) Q3Object_Dispose(group);
    return ok;
}

bool LibraryRead(const std::string& path, unsigned flags) {
    Assimp::Importer importer;
    const aiScene* scene = importer.ReadFile(path, flags);
    return scene != nullptr && scene->mNumMeshes == 1 && scene->mMeshes[0]->mNumFaces == kTriangles;
}

// What the machine holds at once for an import: the importing process's
// peak, or its child's with what the importing process held when it forked.
long HeldAtOnce(const benchcommon::Peaks& peaks) { return std::max(peaks.self, peaks.children + peaks.atStart); }

template <typename F>
double Seconds(F&& work) {
    const auto start = std::chrono::steady_clock::now();
    if (!work()) std::fprintf(stderr, "a read failed\n");
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

struct Spread {
    double low = 1e30, high = 0;
    std::vector<double> all;
    void Add(double v) {
        low = std::min(low, v), high = std::max(high, v);
        all.push_back(v);
    }
    double Median() {
        std::sort(all.begin(), all.end());
        return all[all.size() / 2];
    }
};

}  // namespace

int main() {
    if (Q3Initialize() != kQ3Success) return 1;
    const std::string path = (std::filesystem::temp_directory_path() / "orvex_bench_import.glb").string();
    WriteGlb(path);
    std::printf("glTF binary of %u triangles over %u points (%ju bytes)\n", kTriangles, kPoints,
                std::uintmax_t(std::filesystem::file_size(path)));
    // Warm the file cache and the readers once, then alternate the runs.
    LibraryRead(path, kLibraryFlags);
    Import(path);
    constexpr int kRuns = 3;
    Spread ratio, bare;
    for (int run = 0; run < kRuns; ++run) {
        const double floor = Seconds([&] { return LibraryRead(path, kLibraryFlags); });
        const double ours = Seconds([&] { return Import(path); });
        const double none = Seconds([&] { return LibraryRead(path, 0); });
        ratio.Add(ours / floor);
        bare.Add(ours / none);
        std::printf("run %d: import %.3f s, library ReadFile %.3f s (no post-processing %.3f s)\n", run + 1, ours,
                    floor, none);
    }
    const double time = ratio.Median();
    std::printf("import time / library ReadFile: %.3f (spread %.3f-%.3f over %d runs; target <= 1.3)\n", time,
                ratio.low, ratio.high, kRuns);
    std::printf("import time / library ReadFile without post-processing: %.3f (spread %.3f-%.3f)\n", bare.Median(),
                bare.low, bare.high);

    Spread memory;
    for (int run = 0; run < kRuns; ++run) {
        const long floor = benchcommon::PeakInChild([&] { LibraryRead(path, kLibraryFlags); });
        const benchcommon::Peaks ours = benchcommon::PeaksInChild([&] { Import(path); });
        memory.Add(double(HeldAtOnce(ours)) / double(floor));
        std::printf("run %d: peak import %ld kB held at once (importing process %ld kB, its child %ld kB, "
                    "%ld kB at the fork), library ReadFile %ld kB\n",
                    run + 1, HeldAtOnce(ours), ours.self, ours.children, ours.atStart, floor);
    }
    const double peak = memory.Median();
    std::printf("import peak memory / library ReadFile: %.3f (spread %.3f-%.3f; target <= 1.5)\n", peak, memory.low,
                memory.high);
    std::printf("targets: %s\n", time <= 1.3 && peak <= 1.5 ? "met" : "missed");
    std::filesystem::remove(path);
    Q3Exit();
    return 0;
}
