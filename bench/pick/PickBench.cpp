// Engine-level picks, all as time / floor in one run:
// - a window-point pick (start, submit, end, read the nearest hit) against
//   Embree's rtcIntersect1 of the same ray on the same triangles: one
//   retained mesh of a million triangles, and ten thousand small meshes in
//   one retained engine group (each in a subgroup with its translation).
//   That is the engine's group path, not the module's FindObject;
// - the engine's first pick (which builds the tree) against Embree's build
//   of the same triangles, and the tree's memory against the mesh's arrays;
// - a pick right after an edit against the plain walk of the same pick
//   (acceleration off): one Q3Shared_Edited on a mesh in no group beside
//   20,000 small groups, then on the mesh of one of them, and one point of
//   a 180,000-triangle mesh moved.
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <functional>
#include <random>
#include <vector>

#include <embree3/rtcore.h>

#include "Q3Engine.h"
#include "geometry/Geometry.h"
#include "pick/Pick.h"
#include "pick/TriangleBvh.h"

namespace {

constexpr uint32_t kWidth = 512, kHeight = 512;
// Sixty degrees in radians. The engine's camera and RayThrough both use it; if they differed, the
// two sides would cast different rays.
constexpr float kFov = 60.0f * kQ3Pi / 180.0f;
constexpr int kRuns = 11;

struct Mesh {
    std::vector<TQ3Point3D> points;
    std::vector<TQ3TriMeshTriangleData> triangles;

    // The record only points into the vectors, so the Mesh must outlive it and must not grow while
    // it is in use.
    TQ3TriMeshData Record() {
        TQ3TriMeshData d{};
        d.numPoints = uint32_t(points.size());
        d.points = points.data();
        d.numTriangles = uint32_t(triangles.size());
        d.triangles = triangles.data();
        d.bBox.isEmpty = kQ3True;
        return d;
    }
};

// A bumpy sheet of columns x rows quads (two triangles each) over [-1, 1] x [-0.5, 0.5].
Mesh Terrain(uint32_t columns, uint32_t rows) {
    Mesh m;
    // A fixed seed gives the same bumps, and so the same triangles, on every execution.
    std::mt19937 random(7);
    std::uniform_real_distribution<float> bump(-0.02f, 0.02f);
    for (uint32_t r = 0; r <= rows; ++r)
        for (uint32_t c = 0; c <= columns; ++c)
            m.points.push_back({-1.0f + 2.0f * float(c) / float(columns), -0.5f + float(r) / float(rows),
                                0.05f * std::sin(float(c) * 0.05f) * std::cos(float(r) * 0.07f) + bump(random)});
    // Points lie row by row with one more point than quads in a row: for 1,000 columns, row 1
    // starts at index 1001.
    auto at = [&](uint32_t r, uint32_t c) { return r * (columns + 1) + c; };
    for (uint32_t r = 0; r < rows; ++r)
        for (uint32_t c = 0; c < columns; ++c) {
            // Both triangles share the diagonal from (r, c) to (r + 1, c + 1) and run the same way
            // round, so the sheet has no gaps.
            m.triangles.push_back({{at(r, c), at(r, c + 1), at(r + 1, c + 1)}});
            m.triangles.push_back({{at(r, c), at(r + 1, c + 1), at(r + 1, c)}});
        }
    return m;
}

// A cube of the given edge around the origin: 8 points, 12 triangles.
Mesh Cube(float edge) {
    Mesh m;
    const float h = edge / 2;
    // The three low bits of i choose the signs of x, y and z: i = 5 gives (h, -h, h). The face
    // table relies on this numbering.
    for (int i = 0; i < 8; ++i) m.points.push_back({i & 1 ? h : -h, i & 2 ? h : -h, i & 4 ? h : -h});
    const uint32_t faces[6][4] = {{0, 2, 3, 1}, {4, 5, 7, 6}, {0, 1, 5, 4}, {2, 6, 7, 3}, {0, 4, 6, 2}, {1, 3, 7, 5}};
    // Each face lists its corners in order around the edge, so a fan from the first one covers it:
    // {0, 2, 3, 1} gives 0, 2, 3 and 0, 3, 1.
    for (const auto& f : faces) {
        m.triangles.push_back({{f[0], f[1], f[2]}});
        m.triangles.push_back({{f[0], f[2], f[3]}});
    }
    return m;
}

// The engine's view: a camera on +z looking at the origin, a pixmap context.
struct EngineView {
    explicit EngineView(float distance) : pixels(size_t(kWidth) * kHeight) {
        view = Q3View_New();
        TQ3ViewAngleAspectCameraData cd{};
        cd.cameraData.placement = {{0, 0, distance}, {0, 0, 0}, {0, 1, 0}};
        cd.cameraData.range = {0.5f, 100.0f};
        cd.cameraData.viewPort = {{-1, 1}, 2, 2};
        cd.fov = kFov;
        cd.aspectRatioXToY = 1.0f;
        TQ3CameraObject camera = Q3ViewAngleAspectCamera_New(&cd);
        TQ3PixmapDrawContextData dd{};
        // The pixmap points at the pixels vector, which must keep its size and storage for as long
        // as the context uses it. A row is kWidth * 4 bytes, one 32-bit pixel per column.
        dd.pixmap = {pixels.data(), kWidth, kHeight, kWidth * 4, 32, kQ3PixelTypeARGB32, kQ3EndianBig, kQ3EndianLittle};
        TQ3DrawContextObject context = Q3PixmapDrawContext_New(&dd);
        Q3View_SetCamera(view, camera);
        Q3View_SetDrawContext(view, context);
        // The view holds references of its own to camera and context, so the constructor gives up
        // the ones it created.
        Q3Object_Dispose(camera);
        Q3Object_Dispose(context);
    }
    ~EngineView() { Q3Object_Dispose(view); }

    // The nearest hit's distance from the eye, or -1 for none.
    float Pick(TQ3Object scene, const TQ3Point2D& point) {
        // A fresh pick object per ray is part of the measured cost. Sorting near to far and asking
        // for one hit makes index 0, read below, the nearest.
        TQ3WindowPointPickData data{};
        data.data.sort = kQ3PickSortNearToFar;
        data.data.mask = kQ3PickDetailMaskPickID | kQ3PickDetailMaskXYZ | kQ3PickDetailMaskDistance;
        data.data.numHitsToReturn = 1;
        data.point = point;
        data.vertexTolerance = data.edgeTolerance = 2.0f;
        TQ3PickObject pick = Q3WindowPointPick_New(&data);
        Q3View_StartPicking(view, pick);
        // The engine may need the scene more than once; each retraverse status means the same
        // submission has to be repeated before the results can be read.
        do {
            Q3Object_Submit(scene, view);
        } while (Q3View_EndPicking(view) == kQ3ViewStatusRetraverse);
        TQ3Uns32 hits = 0;
        float distance = -1.0f;
        if (Q3Pick_GetNumHits(pick, &hits) == kQ3Success && hits > 0)
            Q3Pick_GetPickDetailData(pick, 0, kQ3PickDetailMaskDistance, &distance);
        Q3Object_Dispose(pick);
        return distance;
    }

    TQ3ViewObject view = 0;
    std::vector<uint32_t> pixels;
};

// The ray through a window point's pixel centre, as the camera casts it from its eye.
RTCRayHit RayThrough(const TQ3Point2D& point, float distance) {
    // Window y grows downwards, hence the flipped sign. For point (256, 256) the centre is 256.5,
    // giving x = 0.00195 * 0.577, about 0.0011, and y its negative. One t serves both axes because
    // the window is square.
    const float t = std::tan(kFov / 2);
    const float x = ((point.x + 0.5f) / kWidth * 2 - 1) * t, y = (1 - (point.y + 0.5f) / kHeight * 2) * t;
    // With a direction of unit length, the ray parameter Embree reports is a distance from the
    // eye, comparable to the engine's.
    const float length = std::sqrt(x * x + y * y + 1);
    RTCRayHit rh{};
    rh.ray.org_x = 0;
    rh.ray.org_y = 0;
    rh.ray.org_z = distance;
    rh.ray.dir_x = x / length;
    rh.ray.dir_y = y / length;
    rh.ray.dir_z = -1 / length;
    rh.ray.tnear = 0;
    rh.ray.tfar = INFINITY;
    rh.ray.mask = ~0u;
    // Embree writes the hit only when it finds one, so this initial value is what marks a miss
    // afterwards.
    rh.hit.geomID = RTC_INVALID_GEOMETRY_ID;
    return rh;
}

// The offset is added to the vertices themselves, so Embree sees one flat scene, while the engine
// works through group transforms. The buffers belong to the geometry, so m is not needed
// afterwards.
void AttachMesh(RTCDevice device, RTCScene scene, const Mesh& m, const TQ3Vector3D& offset) {
    RTCGeometry g = rtcNewGeometry(device, RTC_GEOMETRY_TYPE_TRIANGLE);
    auto* v = static_cast<float*>(
        rtcSetNewGeometryBuffer(g, RTC_BUFFER_TYPE_VERTEX, 0, RTC_FORMAT_FLOAT3, 3 * sizeof(float), m.points.size()));
    for (size_t i = 0; i < m.points.size(); ++i) {
        v[3 * i] = m.points[i].x + offset.x;
        v[3 * i + 1] = m.points[i].y + offset.y;
        v[3 * i + 2] = m.points[i].z + offset.z;
    }
    auto* idx = static_cast<unsigned*>(rtcSetNewGeometryBuffer(g, RTC_BUFFER_TYPE_INDEX, 0, RTC_FORMAT_UINT3,
                                                               3 * sizeof(unsigned), m.triangles.size()));
    for (size_t i = 0; i < m.triangles.size(); ++i)
        for (int k = 0; k < 3; ++k) idx[3 * i + k] = m.triangles[i].pointIndices[k];
    rtcCommitGeometry(g);
    rtcAttachGeometry(scene, g);
    // The scene keeps its own reference from the attach, so only the local one is dropped.
    rtcReleaseGeometry(g);
}

template <typename F>
double Seconds(F work) {
    const auto start = std::chrono::steady_clock::now();
    work();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

double Median(std::vector<double> v) {
    // Sorts its own copy, leaving the caller's order alone. The input must not be empty; for 11
    // runs the result is index 5.
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

// Picks every point through the engine and through Embree, each going first
// every other run; reports the median per ray, the ratio, and how often the
// two found the same nearest distance.
bool Compare(const char* name, EngineView& engine, TQ3Object scene, RTCScene embree, float eye,
             const std::vector<TQ3Point2D>& points, double target) {
    RTCIntersectContext context;
    // Every run overwrites these, so the agreement counted below compares the last pass of each
    // side.
    std::vector<float> engineDistance(points.size()), embreeDistance(points.size());
    auto runEngine = [&] {
        for (size_t i = 0; i < points.size(); ++i) engineDistance[i] = engine.Pick(scene, points[i]);
    };
    auto runEmbree = [&] {
        for (size_t i = 0; i < points.size(); ++i) {
            RTCRayHit rh = RayThrough(points[i], eye);
            rtcInitIntersectContext(&context);
            rtcIntersect1(embree, &context, &rh);
            // On a hit Embree shortens tfar to the hit distance. A miss becomes -1, the same mark
            // Pick returns.
            embreeDistance[i] = rh.hit.geomID == RTC_INVALID_GEOMETRY_ID ? -1.0f : rh.ray.tfar;
        }
    };
    std::vector<double> te, tm;
    for (int run = 0; run < kRuns; ++run) {
        if (run % 2 == 0) te.push_back(Seconds(runEngine));
        tm.push_back(Seconds(runEmbree));
        if (run % 2 != 0) te.push_back(Seconds(runEngine));
    }
    size_t agree = 0, hits = 0;
    for (size_t i = 0; i < points.size(); ++i) {
        hits += embreeDistance[i] >= 0;
        // Two misses agree; two hits agree within a thousandth of the distance, but never less
        // than 0.001. At distance 20 the tolerance is 0.02. A hit against a miss does not count.
        agree += (engineDistance[i] < 0) == (embreeDistance[i] < 0) &&
                 std::fabs(engineDistance[i] - embreeDistance[i]) <= 1e-3f * std::max(1.0f, embreeDistance[i]);
    }
    const double perEngine = Median(te) / double(points.size()), perEmbree = Median(tm) / double(points.size());
    const double ratio = perEngine / perEmbree;
    std::printf("%-22s engine %8.3f us   embree %7.3f us   ratio %6.2fx (target <= %.0fx)   %zu of %zu rays hit, "
                "%zu agree\n",
                name, perEngine * 1e6, perEmbree * 1e6, ratio, target, hits, points.size(), agree);
    return ratio <= target;
}

std::vector<TQ3Point2D> RandomPoints(size_t count, float x0, float x1, float y0, float y1) {
    // The fixed seed repeats the same points on every execution.
    std::mt19937 random(11);
    std::uniform_real_distribution<float> x(x0, x1), y(y0, y1);
    std::vector<TQ3Point2D> points(count);
    for (TQ3Point2D& p : points) p = {x(random), y(random)};
    return points;
}

// Adds a group of its own to root: a translation to at, then a mesh of m.
void AddPlaced(TQ3GroupObject root, Mesh& m, const TQ3Vector3D& at) {
    TQ3TriMeshData record = m.Record();
    TQ3GeometryObject mesh = Q3TriMesh_New(&record);
    TQ3TransformObject move = Q3TranslateTransform_New(&at);
    TQ3GroupObject member = Q3DisplayGroup_New();
    Q3Group_AddObject(member, move);
    Q3Group_AddObject(member, mesh);
    Q3Group_AddObject(root, member);
    for (TQ3Object o : {mesh, move, member}) Q3Object_Dispose(o);
}

// Median seconds of a pick right after edit(), against the median of the
// same pick walked plainly (with no edit), the plain ones every other round.
void EditCost(const char* name, EngineView& engine, TQ3Object scene, const TQ3Point2D& point,
              const std::function<void()>& edit) {
    std::vector<double> edited, plain;
    engine.Pick(scene, point);   // trees and plans built before the rounds
    for (int round = 0; round < 21; ++round) {
        auto plainPick = [&] {
            q3::SetPickAcceleration(false);
            plain.push_back(Seconds([&] { engine.Pick(scene, point); }));
            q3::SetPickAcceleration(true);
        };
        if (round % 2 == 0) plainPick();
        edit();
        edited.push_back(Seconds([&] { engine.Pick(scene, point); }));
        if (round % 2 != 0) plainPick();
    }
    std::printf("%-52s %8.3f ms / plain walk %8.3f ms = %5.2fx (target <= 1x)\n", name, Median(edited) * 1e3,
                Median(plain) * 1e3, Median(edited) / Median(plain));
}

}  // namespace

int main() {
    if (Q3Initialize() != kQ3Success) return 1;
    RTCDevice device = rtcNewDevice(nullptr);
    bool met = true;
    {
        // One mesh of 1000 x 500 quads filling the middle of the window.
        const float eye = 3.0f;
        Mesh terrain = Terrain(1000, 500);
        TQ3TriMeshData record = terrain.Record();
        TQ3GeometryObject mesh = Q3TriMesh_New(&record);
        EngineView engine(eye);
        RTCScene scene = rtcNewScene(device);
        AttachMesh(device, scene, terrain, {0, 0, 0});
        const double embreeBuild = Seconds([&] { rtcCommitScene(scene); });
        const double firstPick = Seconds([&] { engine.Pick(mesh, {256, 256}); });
        std::printf("1M triangles: first pick (builds the tree) / Embree scene build: %.2fx (target <= 2x)\n",
                    firstPick / embreeBuild);
        auto* geometry = static_cast<q3::Geometry*>(q3::Peek(mesh));
        const double raw = double(terrain.points.size() * sizeof(TQ3Point3D) +
                                  terrain.triangles.size() * sizeof(TQ3TriMeshTriangleData));
        if (const q3::TriangleBvh* tree = geometry->PickTree())
            std::printf("1M triangles: tree memory / the mesh's raw arrays: %.2fx (target <= 1x)\n",
                        double(tree->Bytes()) / raw);
        met = Compare("one 1M-triangle mesh", engine, mesh, scene, eye, RandomPoints(4000, 120, 392, 190, 322), 5.0) &&
              met;
        rtcReleaseScene(scene);
        Q3Object_Dispose(mesh);
    }
    {
        // 100 x 100 cubes over [-10, 10]^2 at scattered depths, each in a
        // group of its own with its translation.
        const float eye = 20.0f;
        Mesh cube = Cube(0.12f);
        TQ3GroupObject root = Q3DisplayGroup_New();
        RTCScene scene = rtcNewScene(device);
        std::mt19937 random(3);
        std::uniform_real_distribution<float> depth(-1.0f, 1.0f);
        for (int i = 0; i < 10000; ++i) {
            TQ3Vector3D at{-10.0f + 0.2f * float(i % 100) + 0.1f, -10.0f + 0.2f * float(i / 100) + 0.1f, depth(random)};
            AddPlaced(root, cube, at);
            AttachMesh(device, scene, cube, at);
        }
        EngineView engine(eye);
        const double embreeBuild = Seconds([&] { rtcCommitScene(scene); });
        const double firstPick = Seconds([&] { engine.Pick(root, {256, 256}); });
        std::printf("10,000 meshes in one engine group: first pick (builds the plans) / Embree scene build: %.2fx\n",
                    firstPick / embreeBuild);
        met = Compare("10,000 meshes, 1 group", engine, root, scene, eye, RandomPoints(20000, 0, 512, 0, 512), 20.0) &&
              met;
        rtcReleaseScene(scene);
        Q3Object_Dispose(root);
    }
    {
        // 20,000 small groups, and an edit of a mesh that is in none of them.
        Mesh cube = Cube(0.08f);
        TQ3GroupObject root = Q3DisplayGroup_New();
        for (int i = 0; i < 20000; ++i) {
            TQ3Vector3D at{-10.0f + 0.1414f * float(i % 141) + 0.07f, -10.0f + 0.1414f * float(i / 141) + 0.07f, 0};
            AddPlaced(root, cube, at);
        }
        TQ3TriMeshData record = cube.Record();
        TQ3GeometryObject aside = Q3TriMesh_New(&record);
        EngineView engine(20.0f);
        EditCost("pick after an edit of a mesh in no group, 20,000 groups", engine, root, {256, 256},
                 [&] { Q3Shared_Edited(aside); });
        // The mesh of one of the groups (the middle one): its group and the root are walked plainly.
        TQ3GroupPosition at = 0;
        Q3Group_GetFirstPosition(root, &at);
        for (int i = 0; i < 10000; ++i) Q3Group_GetNextPosition(root, &at);
        TQ3GroupObject member = 0;
        Q3Group_GetPositionObject(root, at, &member);
        TQ3GroupPosition last = 0;
        Q3Group_GetLastPosition(member, &last);
        TQ3GeometryObject inside = 0;
        Q3Group_GetPositionObject(member, last, &inside);
        EditCost("pick after an edit of a mesh in one of 20,000 groups", engine, root, {256, 256},
                 [&] { Q3Shared_Edited(inside); });
        Q3Object_Dispose(inside);
        Q3Object_Dispose(member);
        Q3Object_Dispose(aside);
        Q3Object_Dispose(root);
    }
    {
        // One point of a 180,000-triangle mesh moved before every pick, as while it is dragged.
        Mesh terrain = Terrain(300, 300);
        TQ3TriMeshData record = terrain.Record();
        TQ3GeometryObject mesh = Q3TriMesh_New(&record);
        EngineView engine(3.0f);
        float lift = 0.0f;
        EditCost("pick after one point of a 180k-triangle mesh moved", engine, mesh, {256, 256}, [&] {
            terrain.points[45150].z = (lift += 0.001f);
            TQ3TriMeshData moved = terrain.Record();
            Q3TriMesh_SetData(mesh, &moved);
        });
        Q3Object_Dispose(mesh);
    }
    rtcReleaseDevice(device);
    Q3Exit();
    std::printf("targets: %s\n", met ? "met" : "missed");
    return 0;
}
