// Small scenes for the engine's pass tests: a camera on the +z axis, a
// pixmap draw context, and triangle-mesh records built by hand.
#pragma once

#include <cstdint>
#include <vector>

#include "Q3Engine.h"

namespace scene {

// The record of a mesh over the caller's points and triangles, its box to be computed.
inline TQ3TriMeshData MeshRecord(std::vector<TQ3Point3D>& points, std::vector<TQ3TriMeshTriangleData>& faces) {
    TQ3TriMeshData d{};
    d.numPoints = static_cast<TQ3Uns32>(points.size());
    d.points = points.data();
    d.numTriangles = static_cast<TQ3Uns32>(faces.size());
    d.triangles = faces.data();
    d.bBox.isEmpty = kQ3True;
    return d;
}

// A camera at (0, 0, distance) looking at the origin, 60 degrees, square.
inline TQ3CameraObject NewCamera(float distance = 10.0f, float hither = 1.0f, float yon = 100.0f) {
    TQ3ViewAngleAspectCameraData data{};
    data.cameraData.placement = {{0, 0, distance}, {0, 0, 0}, {0, 1, 0}};
    data.cameraData.range = {hither, yon};
    data.cameraData.viewPort = {{-1, 1}, 2, 2};
    data.fov = kQ3Pi / 3;
    data.aspectRatioXToY = 1.0f;
    return Q3ViewAngleAspectCamera_New(&data);
}

// A width x height 32-bit pixmap context (the pixels live in the object).
class Pixmap {
public:
    Pixmap(TQ3Uns32 width, TQ3Uns32 height) : pixels_(size_t(width) * height) {
        TQ3PixmapDrawContextData data{};
        data.drawContextData.clearImageMethod = kQ3ClearMethodWithColor;
        data.drawContextData.clearImageColor = {1, 0, 0, 0};
        data.pixmap = {pixels_.data(), width, height, width * 4, 32, kQ3PixelTypeARGB32, kQ3EndianBig, kQ3EndianLittle};
        context = Q3PixmapDrawContext_New(&data);
    }
    ~Pixmap() {
        if (context) Q3Object_Dispose(context);
    }
    // The pixel at (x, y) as 0xAARRGGBB.
    uint32_t At(TQ3Uns32 x, TQ3Uns32 y, TQ3Uns32 width) const { return pixels_[size_t(y) * width + x]; }
    TQ3DrawContextObject context = 0;

private:
    std::vector<uint32_t> pixels_;
};

// A square in the plane z = z, edge 2 * half, facing +z (counter-clockwise).
struct Quad {
    explicit Quad(float z, float half = 1.0f) {
        points = {{-half, -half, z}, {half, -half, z}, {half, half, z}, {-half, half, z}};
        triangles = {{{0, 1, 2}}, {{0, 2, 3}}};
    }
    TQ3TriMeshData Record() { return MeshRecord(points, triangles); }
    std::vector<TQ3Point3D> points;
    std::vector<TQ3TriMeshTriangleData> triangles;
};

// An axis-aligned cube of the given edge centred on the origin (8 points).
struct Cube {
    explicit Cube(float edge) {
        float h = edge / 2;
        for (int i = 0; i < 8; ++i) points.push_back({i & 1 ? h : -h, i & 2 ? h : -h, i & 4 ? h : -h});
        const TQ3Uns32 faces[6][4] = {{0, 2, 3, 1}, {4, 5, 7, 6}, {0, 1, 5, 4}, {2, 6, 7, 3}, {0, 4, 6, 2}, {1, 3, 7, 5}};
        for (const auto& f : faces) {
            triangles.push_back({{f[0], f[1], f[2]}});
            triangles.push_back({{f[0], f[2], f[3]}});
        }
    }
    TQ3TriMeshData Record() { return MeshRecord(points, triangles); }
    std::vector<TQ3Point3D> points;
    std::vector<TQ3TriMeshTriangleData> triangles;
};

}  // namespace scene
