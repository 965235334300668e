// Reads a triangle mesh of a million triangles from memory, once as binary
// 3DMF and once as text, and prints each reader's throughput as a ratio to
// memcpy of the same bytes in the same run.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "Q3Engine.h"

namespace {

constexpr uint32_t kColumns = 1000, kRows = 500;  // quads: 2 triangles each
constexpr uint32_t kTriangles = 2 * kColumns * kRows;
constexpr uint32_t kPoints = (kColumns + 1) * (kRows + 1);

uint32_t Index(uint32_t row, uint32_t column) { return row * (kColumns + 1) + column; }

template <typename F>
void ForEachTriangle(F&& emit) {
    for (uint32_t r = 0; r < kRows; ++r)
        for (uint32_t c = 0; c < kColumns; ++c) {
            emit(Index(r, c), Index(r + 1, c), Index(r, c + 1));
            emit(Index(r, c + 1), Index(r + 1, c), Index(r + 1, c + 1));
        }
}

void Point(uint32_t i, float& x, float& y, float& z) {
    x = float(i % (kColumns + 1)) * 0.125f;
    y = float(i / (kColumns + 1)) * 0.25f;
    z = float(i % 7) * 0.0625f;
}

void Put32(std::vector<uint8_t>& out, uint32_t v) {
    for (int s = 24; s >= 0; s -= 8) out.push_back(uint8_t(v >> s));
}
void PutFloat(std::vector<uint8_t>& out, float f) {
    uint32_t v;
    std::memcpy(&v, &f, 4);
    Put32(out, v);
}

std::vector<uint8_t> BinaryMesh() {
    std::vector<uint8_t> out;
    for (uint32_t v : {0x33444D46u, 16u, 0x00010006u, 0u, 0u, 0u}) Put32(out, v);
    Put32(out, 0x746D7368);  // tmsh
    Put32(out, 24 + kTriangles * 12 + kPoints * 12 + 28);
    for (uint32_t v : {kTriangles, 0u, 0u, 0u, kPoints, 0u}) Put32(out, v);
    ForEachTriangle([&](uint32_t a, uint32_t b, uint32_t c) {
        Put32(out, a);
        Put32(out, b);
        Put32(out, c);
    });
    for (uint32_t i = 0; i < kPoints; ++i) {
        float x, y, z;
        Point(i, x, y, z);
        PutFloat(out, x);
        PutFloat(out, y);
        PutFloat(out, z);
    }
    for (int i = 0; i < 7; ++i) Put32(out, 0);
    return out;
}

std::vector<uint8_t> TextMesh() {
    std::string out = "3DMetafile ( 1 6 Stream toc> )\nTriMesh (\n";
    out += std::to_string(kTriangles) + " 0 0 0 " + std::to_string(kPoints) + " 0\n";
    char line[96];
    ForEachTriangle([&](uint32_t a, uint32_t b, uint32_t c) {
        std::snprintf(line, sizeof line, "%u %u %u\n", a, b, c);
        out += line;
    });
    for (uint32_t i = 0; i < kPoints; ++i) {
        float x, y, z;
        Point(i, x, y, z);
        std::snprintf(line, sizeof line, "%g %g %g\n", x, y, z);
        out += line;
    }
    out += "0 0 0 1 1 1 False\n)\n";
    return std::vector<uint8_t>(out.begin(), out.end());
}

double Seconds(std::chrono::steady_clock::duration d) { return std::chrono::duration<double>(d).count(); }

template <typename F>
double Best(int runs, F&& body) {
    double best = 1e30;
    for (int i = 0; i < runs; ++i) {
        auto start = std::chrono::steady_clock::now();
        body();
        best = std::min(best, Seconds(std::chrono::steady_clock::now() - start));
    }
    return best;
}

bool ReadMesh(std::vector<uint8_t>& bytes) {
    TQ3FileObject file = Q3File_New();
    TQ3StorageObject storage = Q3MemoryStorage_NewBuffer(bytes.data(), TQ3Uns32(bytes.size()), TQ3Uns32(bytes.size()));
    Q3File_SetStorage(file, storage);
    Q3Object_Dispose(storage);
    bool ok = false;
    if (Q3File_OpenRead(file, nullptr) == kQ3Success) {
        while (!Q3File_IsEndOfFile(file)) {
            TQ3Object object = Q3File_ReadObject(file);
            ok = ok || Q3Object_GetLeafType(object) == kQ3GeometryTypeTriMesh;
            if (object) Q3Object_Dispose(object);
        }
        Q3File_Close(file);
    }
    Q3Object_Dispose(file);
    return ok;
}

void Measure(const char* name, std::vector<uint8_t> bytes, int runs) {
    std::vector<uint8_t> target(bytes.size(), 1);
    double copy = Best(runs, [&] {
        std::memcpy(target.data(), bytes.data(), bytes.size());
        asm volatile("" : : "r"(target.data()) : "memory");
    });
    bool ok = true;
    double read = Best(runs, [&] { ok = ok && ReadMesh(bytes); });
    double mb = double(bytes.size()) / 1e6;
    std::printf("%-6s %8.1f MB  memcpy %8.2f ms (%6.0f MB/s)  read %8.2f ms (%6.0f MB/s)  ratio %.3f%s\n", name, mb,
                copy * 1e3, mb / copy, read * 1e3, mb / read, copy / read, ok ? "" : "  (mesh NOT read)");
}

}  // namespace

int main() {
    if (Q3Initialize() != kQ3Success) return 1;
    std::printf("triangle mesh of %u triangles over %u points\n", kTriangles, kPoints);
    Measure("binary", BinaryMesh(), 7);
    Measure("text", TextMesh(), 3);
    Q3Exit();
    return 0;
}
