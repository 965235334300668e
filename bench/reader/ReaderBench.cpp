// Reads a triangle mesh of a million triangles from memory, once as binary
// 3DMF and once as text, and prints each reader's time as a ratio to memcpy
// of the same bytes in the same run (time / floor). Then, for the same mesh:
// AddShapeFromString of the text through the host (from C++ and from a Lua
// script) against the engine reader alone on the same bytes, and the peak
// memory of loading (and bounding) the binary mesh, by the engine alone and by
// a script, each in a child process, against a child that only allocates the
// mesh's raw positions and indices.
#include <lua.hpp>
#include <malloc.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "Host.h"
#include "LuaRuntime.h"
#include "Q3Engine.h"
#include "../common/LoadedModule.h"
#include "../common/PeakMemory.h"

namespace {

using benchcommon::PeakInChild;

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
        std::snprintf(line, sizeof line, "%.6f %.6f %.6f\n", x, y, z);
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

// Reads every object of the bytes; with bound, each is put through a
// bounding box pass before it goes, as a first use would.
bool ReadMesh(std::vector<uint8_t>& bytes, bool bound = false) {
    TQ3FileObject file = Q3File_New();
    TQ3StorageObject storage = Q3MemoryStorage_NewBuffer(bytes.data(), TQ3Uns32(bytes.size()), TQ3Uns32(bytes.size()));
    Q3File_SetStorage(file, storage);
    Q3Object_Dispose(storage);
    TQ3ViewObject view = bound ? Q3View_New() : 0;
    bool ok = false;
    if (Q3File_OpenRead(file, nullptr) == kQ3Success) {
        while (!Q3File_IsEndOfFile(file)) {
            TQ3Object object = Q3File_ReadObject(file);
            ok = ok || Q3Object_GetLeafType(object) == kQ3GeometryTypeTriMesh;
            if (object && view) {
                TQ3BoundingBox box;
                Q3View_StartBoundingBox(view, kQ3ComputeBoundsExact);
                Q3Object_Submit(object, view);
                Q3View_EndBoundingBox(view, &box);
            }
            if (object) Q3Object_Dispose(object);
        }
        Q3File_Close(file);
    }
    if (view) Q3Object_Dispose(view);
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
    // As every bench: time / floor (the floor, memcpy of the bytes, is 1).
    std::printf("%-6s %8.1f MB  memcpy %8.2f ms (%6.0f MB/s)  read %8.2f ms (%6.0f MB/s)  read / memcpy %.1fx%s\n",
                name, mb, copy * 1e3, mb / copy, read * 1e3, mb / read, read / copy, ok ? "" : "  (mesh NOT read)");
}

using orvex::host::Host;
using orvex::host::ObjectRef;
using orvex::host::Value;

// AddShapeFromString of the text, called through the host as a script calls
// it (from C++ and from a Lua script), against the engine reader on the same
// bytes; the three are interleaved, each keeping its best of seven runs.
bool CompareAddShape(Host& host, std::vector<uint8_t>& bytes) {
    // The caller's string, made once: only what the call does is timed.
    const std::vector<Value> args{Value::Str(std::string(bytes.begin(), bytes.end()))};
    orvex::host::LuaRuntime lua;
    lua_pushlstring(lua.State(), reinterpret_cast<const char*>(bytes.data()), bytes.size());
    lua_setglobal(lua.State(), "meshText");
    bool ok = true;
    std::string error;
    double module = 1e30, script = 1e30, engine = 1e30;
    for (int run = 0; run < 7; ++run) {
        engine = std::min(engine, Best(1, [&] { ok = ok && ReadMesh(bytes); }));
        ObjectRef object = host.New("Object3D");
        module = std::min(module, Best(1, [&] { host.Call(object, "AddShapeFromString", args); }));
        ok = ok && host.GetProperty(object, "ShapeCount").result.integer == 1;
        host.Unlock(object);
        ok = ok && lua.RunString("shape = Object3D.new()", "make", &error);
        script = std::min(script, Best(1, [&] { ok = ok && lua.RunString("shape:AddShapeFromString(meshText)", "add", &error); }));
        ok = ok && lua.RunString("assert(shape.ShapeCount == 1) shape = nil collectgarbage()", "drop", &error);
    }
    if (!error.empty()) std::fprintf(stderr, "%s\n", error.c_str());
    // The same call on as many bytes, refused at their first ones: what the
    // call costs besides reading (the host's copy of the string, the shape's
    // group and its insertion).
    const std::vector<Value> junk{Value::Str(std::string(bytes.size(), 'x'))};
    double call = 1e30;
    for (int run = 0; run < 7; ++run) {
        ObjectRef object = host.New("Object3D");
        call = std::min(call, Best(1, [&] { host.Call(object, "AddShapeFromString", junk); }));
        host.Unlock(object);
    }
    const double mb = double(bytes.size()) / 1e6;
    std::printf("AddShapeFromString of %.1f MB of text %8.2f ms   engine reader %8.2f ms   ratio %.3f (target <= 1.2)%s\n",
                mb, module * 1e3, engine * 1e3, module / engine, ok ? "" : "  (mesh NOT read)");
    std::printf("  from a Lua script %8.2f ms   ratio %.3f\n", script * 1e3, script / engine);
    std::printf("  of which the call itself (as many bytes, refused at their first) %.2f ms (%.3fx the reader);"
                " the rest over the reader %.3fx\n",
                call * 1e3, call / engine, (module - call) / engine);
    return ok && module / engine <= 1.2 && script / engine <= 1.2;
}

// The mesh's raw arrays, written so that every page is resident.
void RawArrays() {
    std::vector<TQ3TriMeshTriangleData> triangles(kTriangles);
    std::vector<TQ3Point3D> points(kPoints);
    uint32_t t = 0;
    ForEachTriangle([&](uint32_t a, uint32_t b, uint32_t c) { triangles[t++] = {{a, b, c}}; });
    for (uint32_t i = 0; i < kPoints; ++i) Point(i, points[i].x, points[i].y, points[i].z);
    asm volatile("" : : "r"(triangles.data()), "r"(points.data()) : "memory");
}

// One figure: the peak of a child that loads against a child that only
// allocates the raw arrays, both forked from this process as it stands (its
// input in memory). Also (load - idle) / (floor - idle): what the load added,
// over the raw arrays' size.
bool ReportPeak(const char* name, const std::function<void()>& load, double target) {
    const long idle = PeakInChild([] {});
    const long floor = PeakInChild(RawArrays);
    const long peak = PeakInChild(load);
    const double ratio = double(peak) / double(floor);
    const double added = double(peak - idle) / double(floor - idle);
    std::printf("peak loading the mesh, %s %7ld kB   floor %7ld kB   idle %7ld kB   ratio %.3f (target %.1f)"
                "   added: %.2fx the raw arrays\n",
                name, peak, floor, idle, ratio, target, added);
    return ratio <= target;
}

// The binary mesh read by the engine alone (from a memory storage over the
// bytes), then by a script from a string holding the same bytes; each then
// bounded once, as a first use would.
bool MeasurePeaks() {
    std::printf("raw positions and indices %.1f MB\n",
                double(kTriangles * sizeof(TQ3TriMeshTriangleData) + kPoints * sizeof(TQ3Point3D)) / 1e6);
    std::vector<uint8_t> bytes = BinaryMesh();
    const size_t kBinaryBytes = bytes.size();
    const bool engineMet = ReportPeak("engine", [&] { ReadMesh(bytes, true); }, 1.3);
    orvex::host::LuaRuntime lua;
    lua_pushlstring(lua.State(), reinterpret_cast<const char*>(bytes.data()), bytes.size());
    lua_setglobal(lua.State(), "meshBytes");
    bytes.clear();
    bytes.shrink_to_fit();
    const bool scriptMet = ReportPeak("script", [&] {
        std::string error;
        if (!lua.RunString("local o = Object3D.new() o:AddShapeFromString(meshBytes)"
                           " assert(o.ShapeCount == 1) local b = o:ComputeBounds(2)",
                           "peak", &error))
            std::fprintf(stderr, "%s\n", error.c_str());
    }, 1.6);
    std::string error;
    lua.RunString("meshBytes = nil collectgarbage() junkBytes = string.rep(')', " + std::to_string(kBinaryBytes) + ")",
                  "junk", &error);
    ReportPeak("script, as many bytes that are no metafile (the call's own share)", [&] {
        std::string error;
        lua.RunString("local o = Object3D.new() o:AddShapeFromString(junkBytes)", "junk", &error);
    }, 1.6);
    return engineMet && scriptMet;
}

}  // namespace

int main() {
    Host* loaded = benchcommon::LoadedModule();
    if (loaded == nullptr) return 1;
    Host& host = *loaded;
    // A module object for the whole run: the module stops the engine when its
    // last user goes, even one it did not start.
    ObjectRef keeper = host.New("Object3D");
    if (Q3Initialize() != kQ3Success) return 1;
    std::printf("triangle mesh of %u triangles over %u points\n", kTriangles, kPoints);
    Measure("binary", BinaryMesh(), 7);
    std::vector<uint8_t> text = TextMesh();
    Measure("text", text, 3);
    bool met = CompareAddShape(host, text);
    text.clear();
    text.shrink_to_fit();
    met = MeasurePeaks() && met;
    std::printf("targets (AddShapeFromString <= 1.2x, peak <= 1.3x engine, <= 1.6x script): %s\n",
                met ? "met" : "missed");
    host.Unlock(keeper);
    Q3Exit();
    return 0;
}
