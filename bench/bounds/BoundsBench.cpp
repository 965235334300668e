// ComputeBounds of a Group3D whose members are Object3Ds each holding a box
// mesh, called through the host as a script calls it, at 1,000 and at
// 100,000 members. Prints the median time per member of each size, box and
// sphere, and the ratio of the large group's to the small one's (the floor):
// a pass linear in the scene keeps it near 1.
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

constexpr int32_t kSphere = 1, kBox = 2;

// A unit box as a triangle mesh: eight points, twelve triangles.
TQ3GeometryObject NewBoxMesh() {
    TQ3Point3D points[8];
    for (int i = 0; i < 8; ++i) points[i] = {float(i & 1), float((i >> 1) & 1), float((i >> 2) & 1)};
    static const TQ3Uns32 faces[12][3] = {{0, 2, 1}, {1, 2, 3}, {4, 5, 6}, {5, 7, 6}, {0, 1, 4}, {1, 5, 4},
                                          {2, 6, 3}, {3, 6, 7}, {0, 4, 2}, {2, 4, 6}, {1, 3, 5}, {3, 7, 5}};
    TQ3TriMeshTriangleData triangles[12];
    for (int t = 0; t < 12; ++t)
        for (int k = 0; k < 3; ++k) triangles[t].pointIndices[k] = faces[t][k];
    TQ3TriMeshData data{};
    data.numTriangles = 12;
    data.triangles = triangles;
    data.numPoints = 8;
    data.points = points;
    return Q3TriMesh_New(&data);
}

// A group of n members on a grid 100 wide and 100 deep, each with a box of its own.
ObjectRef NewScene(Host& host, int n) {
    ObjectRef group = host.New("Group3D");
    for (int i = 0; i < n; ++i) {
        ObjectRef member = host.New("Object3D");
        TQ3GeometryObject box = NewBoxMesh();
        host.Call(member, "AddShapeFromHandle", {Value::Int(int32_t(box))});
        Q3Object_Dispose(box);
        ObjectRef position = host.GetProperty(member, "Position").result.object;
        host.SetProperty(position, "X", Value::Dbl(2.0 * (i % 100)));
        host.SetProperty(position, "Y", Value::Dbl(2.0 * ((i / 100) % 100)));
        host.SetProperty(position, "Z", Value::Dbl(-2.0 * (i / 10000)));
        host.Unlock(position);
        host.Call(group, "Append", {Value::Obj(member)});
        host.Unlock(member);
    }
    return group;
}

double Median(std::vector<double> times) {
    std::sort(times.begin(), times.end());
    return times[times.size() / 2];
}

// Microseconds per member of one ComputeBounds.
double PerMember(Host& host, ObjectRef group, int n, int32_t type) {
    const auto start = std::chrono::steady_clock::now();
    ObjectRef bounds = host.Call(group, "ComputeBounds", {Value::Int(type)}).result.object;
    const double us = std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - start).count();
    if (bounds) host.Unlock(bounds);
    return us / n;
}

}  // namespace

int main() {
    Host* loaded = benchcommon::LoadedModule();
    if (loaded == nullptr) return 1;
    Host& host = *loaded;
    constexpr int kSmall = 1000, kLarge = 100000;
    ObjectRef small = NewScene(host, kSmall);
    ObjectRef large = NewScene(host, kLarge);
    bool met = true;
    for (int32_t type : {kBox, kSphere}) {
        // The first computation builds what later ones reuse. Then the sizes
        // take turns (the large one ten times as often as it is slow to
        // repeat), so that a busy machine slows both alike.
        PerMember(host, small, kSmall, type);
        PerMember(host, large, kLarge, type);
        std::vector<double> floors, bigs;
        for (int run = 0; run < 15; ++run) {
            for (int i = 0; i < 10; ++i) floors.push_back(PerMember(host, small, kSmall, type));
            bigs.push_back(PerMember(host, large, kLarge, type));
        }
        const double floor = Median(floors), big = Median(bigs), ratio = big / floor;
        std::printf("ComputeBounds %-6s  %6d members %7.3f us/member   %6d members %7.3f us/member   ratio %.3f\n",
                    type == kBox ? "box" : "sphere", kSmall, floor, kLarge, big, ratio);
        met = met && ratio <= 1.3;
    }
    std::printf("target: 100,000 members within 1.3x of 1,000 per member: %s\n", met ? "met" : "missed");
    host.Unlock(small);
    host.Unlock(large);
    return 0;
}
