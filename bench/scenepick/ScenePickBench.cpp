// FindObject, the path scripts take, on a 512 x 512 control holding n
// Object3Ds (each its own 1,000-triangle sphere, a tenth of them in view),
// against Embree 3 over the same scene's triangles (one geometry a sphere,
// in world space) and the same rays (camera through each pixel's centre):
//   FindObject median / rtcIntersect1 median, at 1,000 and 10,000 objects,
//     and the cost per object at 10,000 over that at 1,000
//   the first FindObject (it builds what picks need) / Embree's scene build
//   heap added by the first FindObject / raw arrays of the meshes its ray reaches
//     (and, printed, what the second adds: the leaves it keeps for the next)
//   heap after the scene, a redraw and the picks / the raw arrays of all meshes
// Three rounds, each on a scene built afresh; prints each ratio per round
// and its spread.
#include <embree3/rtcore.h>
#include <malloc.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <random>
#include <string>
#include <vector>

#include <lua.hpp>

#include "Host.h"
#include "LuaRuntime.h"
#include "../common/LoadedModule.h"
#include "../common/SphereScene.h"

namespace {

using namespace benchcommon;

// Also the size of the medians array in main, and Spread reads exactly three values.
constexpr int kRounds = 3;
// Odd, so both sides take the true middle of the sorted times: index 100 in Median, and 101 in the
// chunk, which counts from 1.
constexpr int kPicks = 201;

// Shared by Pixel and MedianRay, so FindObject and Embree are timed on the same pixels. Entry 0 is
// replaced for each scene; the others stay the same throughout.
std::vector<std::pair<int, int>> gPixels;

// Sorts its own copy, so Spread can still print the values in round order. The vector must not be
// empty.
double Median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

double NowMs() {
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

int Now(lua_State* L) {
    lua_pushnumber(L, NowMs());
    return 1;
}

// Adds the bytes in use in malloc's arenas to those in blocks mapped directly. Large arrays tend
// to be mapped, so without the second term they would be missing from the differences the chunk
// takes.
int Heap(lua_State* L) {
    const struct mallinfo2 info = mallinfo2();
    lua_pushnumber(L, double(info.uordblks + info.hblkhd));
    return 1;
}

int Pixel(lua_State* L) {
    // Lua counts from 1, so Pixel(1) is entry 0; the remainder wraps larger numbers round, so that
    // 202 gives entry 0 again.
    const auto& p = gPixels[size_t(luaL_checkinteger(L, 1) - 1) % gPixels.size()];
    lua_pushinteger(L, p.first);
    lua_pushinteger(L, p.second);
    return 2;
}

// The first pick, then the same pick again, each with the heap it adds;
// then the timed picks.
constexpr const char* kPicking = R"lua(
collectgarbage()
local heapScene = Heap()
local x, y = Pixel(1)
local t = Now()
local found = view:FindObject(x, y)
first = Now() - t
firstAdded = Heap() - heapScene
-- The same pick again: the scene stood still, so this one keeps its walk's leaves for the next.
local heapFirst = Heap()
t = Now()
view:FindObject(x, y)
second = Now() - t
secondAdded = Heap() - heapFirst
local times = {}
hits = found and 1 or 0
for i = 1, PICKS do
  x, y = Pixel(i)
  t = Now()
  local o = view:FindObject(x, y)
  times[i] = Now() - t
  if o then hits = hits + 1 end
end
table.sort(times)
median = times[(#times + 1) // 2]
collectgarbage()
heapAfter = Heap()
)lua";

// The direction has length 1, which Reached depends on.
struct Ray {
    float origin[3], direction[3];
};

Ray PixelRay(int x, int y, float cameraZ) {
    const float t = std::tan(float(M_PI) / 6);
    // The half aims at the pixel's centre, and the result runs from -1 to 1 across the view: at
    // 512 pixels, x = 0 gives about -0.998 and x = 511 about 0.998. Rows count downwards while the
    // world's y points up, hence the flip for y.
    const float fx = (x + 0.5f) / kViewSide * 2 - 1, fy = 1 - (y + 0.5f) / kViewSide * 2;
    float d[3] = {fx * t, fy * t, -1};
    const float length = std::sqrt(d[0] * d[0] + d[1] * d[1] + d[2] * d[2]);
    return Ray{{0, 0, cameraZ}, {d[0] / length, d[1] / length, d[2] / length}};
}

// Spheres (radius 1) whose bounds the ray passes within `margin` of.
int Reached(const Ray& ray, int n, float margin) {
    int count = 0;
    for (int i = 0; i < n; ++i) {
        const TQ3Point3D c = GridPosition(i, n);
        const float v[3] = {c.x - ray.origin[0], c.y - ray.origin[1], c.z - ray.origin[2]};
        // With a unit direction this product is the distance along the ray to the point nearest
        // the centre; any other length would make the next line wrong.
        const float along = v[0] * ray.direction[0] + v[1] * ray.direction[1] + v[2] * ray.direction[2];
        // By Pythagoras, the squared distance from the centre to the ray's line. The line is not
        // cut off at the origin, so the count is right for spheres ahead of the camera, as they
        // are here.
        const float d2 = v[0] * v[0] + v[1] * v[1] + v[2] * v[2] - along * along;
        // Comparing squares avoids a root; a margin of 0.05 admits distances up to 1.05, or 1.1025
        // squared.
        if (d2 <= (1 + margin) * (1 + margin)) ++count;
    }
    return count;
}

struct Embree {
    // One device serves all rounds and is released at the end of main, while the scene is made
    // anew by each Build.
    RTCDevice device = rtcNewDevice(nullptr);
    RTCScene scene = nullptr;
    // Returns the milliseconds for the whole build, copying the vertices included. It overwrites
    // the scene handle, so Drop has to come between two builds.
    double Build(const SphereArrays& s, int n) {
        const double start = NowMs();
        scene = rtcNewScene(device);
        for (int i = 0; i < n; ++i) {
            const TQ3Point3D at = GridPosition(i, n);
            RTCGeometry g = rtcNewGeometry(device, RTC_GEOMETRY_TYPE_TRIANGLE);
            // Embree allocates and owns this buffer; the loop below fills it in place, which must
            // be done before the geometry is committed.
            auto* v = static_cast<float*>(rtcSetNewGeometryBuffer(g, RTC_BUFFER_TYPE_VERTEX, 0, RTC_FORMAT_FLOAT3,
                                                                  3 * sizeof(float), s.points.size()));
            for (size_t k = 0; k < s.points.size(); ++k) {
                // The grid position is added to the vertices themselves, so a ray needs no
                // transform for each sphere.
                v[3 * k] = s.points[k].x + at.x;
                v[3 * k + 1] = s.points[k].y + at.y;
                v[3 * k + 2] = s.points[k].z + at.z;
            }
            auto* idx = static_cast<unsigned*>(rtcSetNewGeometryBuffer(g, RTC_BUFFER_TYPE_INDEX, 0, RTC_FORMAT_UINT3,
                                                                       3 * sizeof(unsigned), s.triangles.size()));
            for (size_t k = 0; k < s.triangles.size(); ++k)
                for (int j = 0; j < 3; ++j) idx[3 * k + j] = s.triangles[k].pointIndices[j];
            rtcCommitGeometry(g);
            rtcAttachGeometry(scene, g);
            // The scene took its own reference when the geometry was attached, so this gives up
            // only the local one and the geometry lives as long as the scene.
            rtcReleaseGeometry(g);
        }
        // The acceleration structure is built here, so the clock is read after it; rays may not be
        // traced before this commit.
        rtcCommitScene(scene);
        return NowMs() - start;
    }
    double MedianRay(float cameraZ) {
        RTCIntersectContext context;
        std::vector<double> times;
        int hits = 0;
        for (int i = 0; i < kPicks; ++i) {
            const Ray ray = PixelRay(gPixels[size_t(i) % gPixels.size()].first, gPixels[size_t(i) % gPixels.size()].second, cameraZ);
            RTCRayHit rh{};
            rh.ray.org_x = ray.origin[0], rh.ray.org_y = ray.origin[1], rh.ray.org_z = ray.origin[2];
            rh.ray.dir_x = ray.direction[0], rh.ray.dir_y = ray.direction[1], rh.ray.dir_z = ray.direction[2];
            // The range from 0 to 1e30 leaves the ray practically unbounded, and the full mask
            // keeps it from skipping geometry.
            rh.ray.tnear = 0, rh.ray.tfar = 1e30f, rh.ray.mask = ~0u;
            // Embree writes the hit only when there is one, so this value has to be set first for
            // a miss to be recognized.
            rh.hit.geomID = RTC_INVALID_GEOMETRY_ID;
            const double start = NowMs();
            rtcInitIntersectContext(&context);
            rtcIntersect1(scene, &context, &rh);
            times.push_back(NowMs() - start);
            if (rh.hit.geomID != RTC_INVALID_GEOMETRY_ID) ++hits;
        }
        return Median(times);
    }
    // Clearing the handle makes a second call harmless.
    void Drop() {
        if (scene) rtcReleaseScene(scene);
        scene = nullptr;
    }
};

std::string Spread(const std::vector<double>& v) {
    char text[128];
    std::snprintf(text, sizeof text, "%.3g (rounds %.3g, %.3g, %.3g; spread %.3g)", Median(v), v[0], v[1], v[2],
                  *std::max_element(v.begin(), v.end()) - *std::min_element(v.begin(), v.end()));
    return text;
}

// A global that is missing or not a number reads as 0. The value is popped again, so repeated
// calls do not grow the stack.
double Number(lua_State* L, const char* name) {
    lua_getglobal(L, name);
    const double value = lua_tonumber(L, -1);
    lua_pop(L, 1);
    return value;
}

}  // namespace

int main() {
    orvex::host::Host* host = LoadedModule();
    if (host == nullptr) return 1;
    orvex::host::LuaRuntime lua;
    lua_State* L = lua.State();
    lua_register(L, "Now", &Now);
    lua_register(L, "Heap", &Heap);
    lua_register(L, "Pixel", &Pixel);
    // The seed is fixed, so runs built with the same standard library pick the same pixels.
    std::mt19937 random(11);
    std::uniform_int_distribution<int> coordinate(0, kViewSide - 1);
    // The first pick aims at a sphere (the one at the grid's corner nearest
    // the middle, at 1.5, 1.5 with either count): the tree it builds is measured.
    for (int i = 0; i < kPicks; ++i) gPixels.push_back({coordinate(random), coordinate(random)});
    const SphereArrays sphere = MakeSphere();
    const std::string text = SphereText(sphere);
    Embree embree;

    // medianRatio has one list for each object count; the other lists get one value a round, from
    // the larger scene or from both together.
    std::vector<double> medianRatio[2], perObject, firstRatio, firstMemory, secondMemory, memory;
    double medians[2][kRounds] = {};
    const int counts[2] = {1000, 10000};
    for (int round = 0; round < kRounds; ++round) {
        for (int k = 0; k < 2; ++k) {
            const int n = counts[k];
            // The grid's side is rounded up: 32 for 1,000 objects, 100 for 10,000.
            const int side = int(std::ceil(std::sqrt(double(n))));
            const float cameraZ = DistanceToSee(side * kSpacing * std::sqrt(0.1f));
            // Collecting first keeps the last scene's garbage out of the baseline, which would
            // otherwise be freed later and make this scene look smaller.
            lua.Collect();
            const double heapBefore = mallinfo2().uordblks + mallinfo2().hblkhd;
            {
                // The pixel of the sphere at (1.5, 1.5, 0) seen from (0, 0, cameraZ).
                const float t = std::tan(float(M_PI) / 6) * cameraZ;
                // The inverse of PixelRay: with half the view's width t = 30, (1.5 / 30 + 1) * 0.5
                // * 512 = 268.8, so column 268, whose ray meets the plane z = 0 near 1.46, well
                // inside the sphere. The row is mirrored to 243 because rows count downwards.
                const int at = int((1.5f / t + 1) * 0.5f * kViewSide);
                gPixels[0] = {at, kViewSide - 1 - at};
            }
            // The order within the chunk matters: the globals come first, then the scene built
            // from them, then the picks on that scene.
            const std::string chunk = "N = " + std::to_string(n) + " SPACING = " + std::to_string(kSpacing) +
                                      " CAMERA_Z = " + std::to_string(cameraZ) + " PICKS = " +
                                      std::to_string(kPicks) + " SPHERE = [==[" + text + "]==]\n" + kBuildScene +
                                      kPicking;
            std::string error;
            if (!lua.RunString(chunk, "=bench", &error)) {
                std::fprintf(stderr, "%s\n", error.c_str());
                return 1;
            }
            // Embree's scene is built after the chunk has taken its last heap reading and dropped
            // before the next baseline, so its memory enters neither figure.
            const double build = embree.Build(sphere, n);
            const double ray = embree.MedianRay(cameraZ);
            embree.Drop();
            const double median = Number(L, "median"), first = Number(L, "first");
            medians[k][round] = median;
            medianRatio[k].push_back(median / ray);
            const double rawAll = double(sphere.Bytes()) * n;
            const int reached = Reached(PixelRay(gPixels[0].first, gPixels[0].second, cameraZ), n, 0.05f);
            std::printf("round %d, %d objects: FindObject median %.4f ms (%d of %d hit), Embree ray %.5f ms; "
                        "first %.2f ms, Embree build %.1f ms; first added %.1f KB for %d meshes reached (%.1f KB); "
                        "second %.2f ms, added %.0f KB (%.0f bytes an object); "
                        "heap after %.1f MB, raw arrays %.1f MB\n",
                        round + 1, n, median, int(Number(L, "hits")), kPicks + 1, ray, first, build,
                        Number(L, "firstAdded") / 1024, reached, reached * double(sphere.Bytes()) / 1024,
                        Number(L, "second"), Number(L, "secondAdded") / 1024, Number(L, "secondAdded") / n,
                        (Number(L, "heapAfter") - heapBefore) / 1048576, rawAll / 1048576);
            // The ratios with a memory or build target are taken from the larger scene alone.
            if (n == 10000) {
                firstRatio.push_back(first / build);
                // At least one mesh is assumed, so a ray that reached none can't cause a division
                // by zero.
                firstMemory.push_back(Number(L, "firstAdded") / (double(sphere.Bytes()) * std::max(reached, 1)));
                secondMemory.push_back(Number(L, "secondAdded") / rawAll);
                // The baseline was taken before the chunk's text was put together, so this counts
                // whatever is still held after the picks, not just the meshes.
                memory.push_back((Number(L, "heapAfter") - heapBefore) / rawAll);
            }
        }
        // Divides the time per object at 10,000 by that at 1,000. Medians of 0.02 ms and 0.2 ms
        // give 1, time growing in step with the count; equal medians would give 0.1.
        perObject.push_back((medians[1][round] / 10000) / (medians[0][round] / 1000));
    }
    std::printf("FindObject / Embree ray, 1,000 objects:  %s\n", Spread(medianRatio[0]).c_str());
    std::printf("FindObject / Embree ray, 10,000 objects: %s; target 50\n", Spread(medianRatio[1]).c_str());
    std::printf("cost per object, 10,000 / 1,000:         %s; target 1 (flat)\n", Spread(perObject).c_str());
    std::printf("first FindObject / Embree build:         %s; target 2\n", Spread(firstRatio).c_str());
    std::printf("first FindObject heap / raw arrays reached: %s; target 1\n", Spread(firstMemory).c_str());
    std::printf("second FindObject heap / raw arrays of all: %s\n", Spread(secondMemory).c_str());
    std::printf("heap after redraw and picks / raw arrays: %s; target 2\n", Spread(memory).c_str());
    // By now Drop has released the last scene, so the device is the last handle left.
    rtcReleaseDevice(embree.device);
    return 0;
}
