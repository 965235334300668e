// `orvex render MODEL -o OUT.png` of a million-triangle binary 3DMF file, end
// to end (a process of its own: loading the module, reading, framing, one
// render pass, writing the PNG), against floors measured in the same run:
// the engine reading the same file from disk and drawing it once into a
// pixmap of the same size, in a process of its own as the command is (so
// both start the GL driver), and in this process with the driver started.
// Prints the median times of five runs each, the spread, and the ratios.
#include <sys/wait.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "PixmapView.h"
#include "Q3Engine.h"

namespace {

constexpr uint32_t kGrid = 708;  // 707 x 707 x 2 = 999,698 triangles
constexpr uint32_t kWidth = 640, kHeight = 480;
constexpr int kRuns = 5;

void Put32(std::string& out, uint32_t v) {
    for (int s = 24; s >= 0; s -= 8) out.push_back(char((v >> s) & 0xFF));
}
void PutFloat(std::string& out, float f) {
    uint32_t v;
    std::memcpy(&v, &f, 4);
    Put32(out, v);
}

// A waving sheet as one big-endian TriMesh with 32-bit indices.
std::string MeshFile() {
    const uint32_t points = kGrid * kGrid, triangles = 2 * (kGrid - 1) * (kGrid - 1);
    std::string out;
    out.reserve(24 + 8 + 24 + triangles * 12 + points * 12 + 28);
    Put32(out, 0x33444D46), Put32(out, 16), Put32(out, 0x00010006), Put32(out, 0), Put32(out, 0), Put32(out, 0);
    Put32(out, 0x746D7368), Put32(out, 24 + triangles * 12 + points * 12 + 28);
    for (uint32_t v : {triangles, 0u, 0u, 0u, points, 0u}) Put32(out, v);
    for (uint32_t j = 0; j + 1 < kGrid; ++j)
        for (uint32_t i = 0; i + 1 < kGrid; ++i) {
            const uint32_t a = j * kGrid + i, b = a + 1, c = a + kGrid, d = c + 1;
            for (uint32_t v : {a, b, d, a, d, c}) Put32(out, v);
        }
    for (uint32_t j = 0; j < kGrid; ++j)
        for (uint32_t i = 0; i < kGrid; ++i) {
            const float x = -5.0f + 10.0f * i / (kGrid - 1), y = -3.8f + 7.6f * j / (kGrid - 1);
            PutFloat(out, x), PutFloat(out, y), PutFloat(out, 0.4f * std::sin(x * 2.0f) * std::cos(y * 2.0f));
        }
    for (float f : {-5.0f, -3.8f, -0.4f, 5.0f, 3.8f, 0.4f}) PutFloat(out, f);
    Put32(out, 0);
    return out;
}

double Seconds(std::chrono::steady_clock::time_point since) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - since).count();
}

// The floor: read the file from disk through the engine and draw it once.
bool EngineReadAndDraw(const std::string& path, std::vector<uint8_t>& pixels) {
    std::ifstream in(path, std::ios::binary);
    std::vector<unsigned char> bytes((std::istreambuf_iterator<char>(in)), {});
    TQ3GroupObject group = Q3DisplayGroup_New();
    TQ3FileObject file = Q3File_New();
    TQ3StorageObject storage = Q3MemoryStorage_NewBuffer(bytes.data(), uint32_t(bytes.size()), uint32_t(bytes.size()));
    Q3File_SetStorage(file, storage);
    Q3Object_Dispose(storage);
    TQ3FileMode mode = 0;
    if (Q3File_OpenRead(file, &mode) != kQ3Success) return false;
    while (Q3File_IsEndOfFile(file) == kQ3False)
        if (TQ3Object o = Q3File_ReadObject(file)) {
            Q3Group_AddObject(group, o);
            Q3Object_Dispose(o);
        }
    Q3File_Close(file);
    Q3Object_Dispose(file);

    benchcommon::PixmapView view(pixels, kWidth, kHeight);
    const bool ok = view.Draw(group);
    Q3Object_Dispose(group);
    return ok;
}

}  // namespace

int main(int argc, char** argv) {
    namespace fs = std::filesystem;
    // With a path: only writes the model there, for profiling by hand.
    if (argc == 2) {
        std::ofstream(argv[1], std::ios::binary) << MeshFile();
        return 0;
    }
    // The floor in a process of its own.
    if (argc == 3 && std::string(argv[1]) == "--floor") {
        std::vector<uint8_t> pixels(kWidth * kHeight * 3);
        return Q3Initialize() == kQ3Success && EngineReadAndDraw(argv[2], pixels) ? 0 : 1;
    }
    const fs::path dir = fs::temp_directory_path() / ("bench_render_cli_" + std::to_string(::getpid()));
    fs::create_directories(dir);
    const std::string model = (dir / "sheet.3dmf").string(), out = (dir / "sheet.png").string();
    std::ofstream(model, std::ios::binary) << MeshFile();
    if (Q3Initialize() != kQ3Success) return 1;
    std::vector<uint8_t> pixels(kWidth * kHeight * 3);
    const std::string command = std::string(ORVEX_PROGRAM) + " render --module " + ORVEX_MODULE_PATH + " " + model +
                                " -o " + out + " --size " + std::to_string(kWidth) + "x" + std::to_string(kHeight) +
                                " >/dev/null";
    // One of each first: the file in the page cache, the driver warmed up.
    const auto cold = std::chrono::steady_clock::now();
    const bool drawn = EngineReadAndDraw(model, pixels);
    const double coldFloor = Seconds(cold);
    if (!drawn || std::system(command.c_str()) != 0) {
        std::printf("the floor or orvex render failed\n");
        return 1;
    }
    const std::string floorCommand = std::string(argv[0]) + " --floor " + model;
    std::vector<double> floor, childFloor, cli;
    for (int i = 0; i < kRuns; ++i) {
        auto start = std::chrono::steady_clock::now();
        EngineReadAndDraw(model, pixels);
        floor.push_back(Seconds(start));
        start = std::chrono::steady_clock::now();
        if (std::system(floorCommand.c_str()) != 0) return 1;
        childFloor.push_back(Seconds(start));
        start = std::chrono::steady_clock::now();
        const int status = std::system(command.c_str());
        cli.push_back(Seconds(start));
        if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) return 1;
    }
    Q3Exit();
    fs::remove_all(dir);
    const benchcommon::Spread f = benchcommon::SpreadOf(floor), p = benchcommon::SpreadOf(childFloor), c = benchcommon::SpreadOf(cli);
    std::printf("orvex render of %u triangles at %ux%u, end to end: %.3f s (%.3f-%.3f)\n",
                2 * (kGrid - 1) * (kGrid - 1), kWidth, kHeight, c.median, c.low, c.high);
    std::printf("floor, the engine's read of the file and one render pass, in a process of its own: %.3f s "
                "(%.3f-%.3f)\n", p.median, p.low, p.high);
    std::printf("the same in this process, the GL driver started: %.3f s (%.3f-%.3f; the first run, starting it: "
                "%.3f s)\n", f.median, f.low, f.high, coldFloor);
    std::printf("orvex render / floor in a process of its own: %.2fx (from %.2fx to %.2fx over the runs)\n",
                c.median / p.median, c.low / p.high, c.high / p.low);
    std::printf("orvex render / floor in this process: %.2fx (from %.2fx to %.2fx)\n", c.median / f.median,
                c.low / f.high, c.high / f.low);
    return 0;
}
