// MultiplyAllBy and AddToAll of a VectorList over a million vertex
// positions, each one call through the host (as a script makes it), against
// the plain loop a caller would write over the same array: each component
// times the Double factor (a float times a double is taken in double), or
// plus the delta's single-precision component. Prints the median time of
// each and the ratio list / loop.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

#include "Host.h"
#include "Q3Engine.h"
#include "../common/LoadedModule.h"

namespace {

using orvex::host::Host;
using orvex::host::ObjectRef;
using orvex::host::Value;

constexpr int32_t kVertices = 1000000;
constexpr int kRuns = 41;

// The loops a caller would write over the array itself; kept out of line so
// that neither the count nor the factor or delta is folded in.
__attribute__((noipa)) void MultiplyLoop(TQ3Point3D* points, uint32_t count, double factor) {
    for (uint32_t i = 0; i < count; ++i) {
        points[i].x = static_cast<float>(points[i].x * factor);
        points[i].y = static_cast<float>(points[i].y * factor);
        points[i].z = static_cast<float>(points[i].z * factor);
    }
}

__attribute__((noipa)) void AddLoop(TQ3Point3D* points, uint32_t count, float dx, float dy, float dz) {
    for (uint32_t i = 0; i < count; ++i) {
        points[i].x += dx;
        points[i].y += dy;
        points[i].z += dz;
    }
}

template <typename F>
double Milliseconds(F work) {
    const auto start = std::chrono::steady_clock::now();
    work();
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
}

double Median(std::vector<double> times) {
    std::sort(times.begin(), times.end());
    return times[times.size() / 2];
}

// Runs a and b in turn, each going first every other run so that neither
// always finds the array as the other left it, and answers their median times.
template <typename A, typename B>
std::pair<double, double> Compare(A a, B b) {
    std::vector<double> ta, tb;
    for (int run = 0; run < kRuns; ++run) {
        if (run % 2 == 0) ta.push_back(Milliseconds([&] { a(run); }));
        tb.push_back(Milliseconds([&] { b(run); }));
        if (run % 2 != 0) ta.push_back(Milliseconds([&] { a(run); }));
    }
    return {Median(ta), Median(tb)};
}

bool Report(const char* name, std::pair<double, double> times) {
    const double ratio = times.first / times.second;
    std::printf("%-14s list %7.3f ms   loop %7.3f ms   ratio %.3f\n", name, times.first, times.second, ratio);
    return ratio <= 1.2;
}

}  // namespace

int main() {
    Host* loaded = benchcommon::LoadedModule();
    if (loaded == nullptr) return 1;
    Host& host = *loaded;
    ObjectRef mesh = host.New("Trimesh");
    host.SetProperty(mesh, "VertexCount", Value::Int(kVertices));
    ObjectRef list = host.Call(mesh, "VertexPositions", {}).result.object;
    auto* record = static_cast<TQ3TriMeshData*>(host.RecordOf(mesh, host.FindClass("Trimesh")));
    if (list == nullptr || record == nullptr || record->numPoints != kVertices) {
        std::fprintf(stderr, "no mesh of %d vertices\n", kVertices);
        return 1;
    }
    TQ3Point3D* points = record->points;
    for (int32_t i = 0; i < kVertices; ++i) points[i] = {i * 0.001f, 1.0f - i * 0.0005f, 3.0f};

    // Each factor followed by its inverse, each delta by its opposite, so the
    // values stay where they started.
    const double factors[2] = {1.25, 0.8};
    const Value factorValues[2] = {Value::Dbl(factors[0]), Value::Dbl(factors[1])};
    ObjectRef deltas[2] = {host.New("Vector3D"), host.New("Vector3D")};
    const float d[3] = {0.5f, -0.25f, 2.0f};
    const char* axes[3] = {"X", "Y", "Z"};
    for (int k = 0; k < 3; ++k) {
        host.SetProperty(deltas[0], axes[k], Value::Dbl(d[k]));
        host.SetProperty(deltas[1], axes[k], Value::Dbl(-d[k]));
    }
    const Value deltaValues[2] = {Value::Obj(deltas[0]), Value::Obj(deltas[1])};

    bool met = Report("MultiplyAllBy", Compare([&](int run) { host.Call(list, "MultiplyAllBy", {factorValues[run % 2]}); },
                                               [&](int run) { MultiplyLoop(points, kVertices, factors[run % 2]); }));
    met = Report("AddToAll", Compare([&](int run) { host.Call(list, "AddToAll", {deltaValues[run % 2]}); },
                                     [&](int run) {
                                         const float s = run % 2 == 0 ? 1.0f : -1.0f;
                                         AddLoop(points, kVertices, s * d[0], s * d[1], s * d[2]);
                                     })) &&
          met;
    std::printf("target: within 1.2x of the loop: %s\n", met ? "met" : "missed");

    for (ObjectRef delta : deltas) host.Unlock(delta);
    host.Unlock(list);
    host.Unlock(mesh);
    return 0;
}
