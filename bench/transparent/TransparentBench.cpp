// Draws 4,000 small quads, each its own mesh, once see-through and once
// opaque, and prints the ratio: the transparent pass holds every triangle
// back and sorts them by depth, which should cost a small multiple of the
// opaque pass, whatever the number of meshes.
#include <chrono>
#include <cstdio>
#include <vector>

#include "PixmapView.h"
#include "Q3Engine.h"

namespace {

constexpr int kSide = 64;         // kSide x kSide quads
constexpr int kRuns = 5;

// A group of the quads under a set with the given transparency (1: opaque).
TQ3GroupObject Quads(float transparency) {
    TQ3GroupObject group = Q3DisplayGroup_New();
    TQ3AttributeSet set = Q3AttributeSet_New();
    const TQ3ColorRGB diffuse{0.9f, 0.4f, 0.2f}, through{transparency, transparency, transparency};
    Q3AttributeSet_Add(set, kQ3AttributeTypeDiffuseColor, &diffuse);
    if (transparency < 1.0f) Q3AttributeSet_Add(set, kQ3AttributeTypeTransparencyColor, &through);
    Q3Group_AddObject(group, set);
    Q3Object_Dispose(set);
    const float step = 8.0f / kSide, half = step * 0.4f;
    for (int r = 0; r < kSide; ++r)
        for (int c = 0; c < kSide; ++c) {
            const float x = -4.0f + step * (float(c) + 0.5f), y = -4.0f + step * (float(r) + 0.5f);
            const float z = 0.01f * float((r * 7 + c * 13) % 17);
            TQ3Point3D points[4] = {{x - half, y - half, z}, {x + half, y - half, z}, {x + half, y + half, z},
                                    {x - half, y + half, z}};
            TQ3TriMeshTriangleData faces[2] = {{{0, 1, 2}}, {{0, 2, 3}}};
            TQ3TriMeshData d{};
            d.numPoints = 4;
            d.points = points;
            d.numTriangles = 2;
            d.triangles = faces;
            d.bBox.isEmpty = kQ3True;
            TQ3GeometryObject mesh = Q3TriMesh_New(&d);
            Q3Group_AddObject(group, mesh);
            Q3Object_Dispose(mesh);
        }
    return group;
}

double DrawSeconds(benchcommon::PixmapView& view, TQ3Object scene) {
    const auto start = std::chrono::steady_clock::now();
    view.Draw(scene);
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

}  // namespace

int main() {
    if (Q3Initialize() != kQ3Success) return 1;
    {
        std::vector<uint8_t> pixels;
        benchcommon::PixmapView view(pixels, 256, 256);
        TQ3GroupObject seeThrough = Quads(0.5f), opaque = Quads(1.0f);
        DrawSeconds(view, opaque);   // the driver started, the programs made
        DrawSeconds(view, seeThrough);
        std::vector<double> transparent, floor;
        for (int i = 0; i < kRuns; ++i) {
            floor.push_back(DrawSeconds(view, opaque));
            transparent.push_back(DrawSeconds(view, seeThrough));
        }
        const benchcommon::Spread t = benchcommon::SpreadOf(transparent), f = benchcommon::SpreadOf(floor);
        std::printf("%d see-through meshes: %.2f ms (%.2f-%.2f); the same opaque: %.2f ms (%.2f-%.2f); "
                    "ratio %.2fx (no target)\n",
                    kSide * kSide, t.median * 1e3, t.low * 1e3, t.high * 1e3, f.median * 1e3, f.low * 1e3,
                    f.high * 1e3, t.median / f.median);
        Q3Object_Dispose(seeThrough);
        Q3Object_Dispose(opaque);
    }
    Q3Exit();
    return 0;
}
