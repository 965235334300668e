// The scene the scene benchmarks measure: n Object3Ds in a square grid, each
// its own 1,000-triangle sphere (loaded from the same 3DMF text), in one
// OrvexSpace of 512 x 512. The camera either sees about a tenth of the
// spheres or all of them. The same spheres' raw arrays, for the floors.
#pragma once

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "Q3Engine.h"

namespace benchcommon {

constexpr int kStacks = 21, kSlices = 25;  // 2 x 25 x 20 = 1,000 triangles
constexpr float kSpacing = 3.0f;            // sphere radius 1
constexpr int kViewSide = 512;

struct SphereArrays {
    std::vector<TQ3Point3D> points;
    std::vector<TQ3Vector3D> normals;
    std::vector<TQ3TriMeshTriangleData> triangles;
    size_t Bytes() const {
        return points.size() * sizeof(TQ3Point3D) + normals.size() * sizeof(TQ3Vector3D) +
               triangles.size() * sizeof(TQ3TriMeshTriangleData);
    }
};

inline SphereArrays MakeSphere() {
    SphereArrays s;
    s.points.push_back({0, 1, 0});
    for (int i = 1; i < kStacks; ++i) {
        const double phi = M_PI * i / kStacks;
        for (int j = 0; j < kSlices; ++j) {
            const double theta = 2 * M_PI * j / kSlices;
            s.points.push_back({float(std::sin(phi) * std::cos(theta)), float(std::cos(phi)),
                                float(-std::sin(phi) * std::sin(theta))});
        }
    }
    s.points.push_back({0, -1, 0});
    const uint32_t last = uint32_t(s.points.size() - 1);
    auto ring = [](int i, int j) { return uint32_t(1 + (i - 1) * kSlices + (j % kSlices)); };
    for (int j = 0; j < kSlices; ++j) s.triangles.push_back({{0, ring(1, j), ring(1, j + 1)}});
    for (int i = 1; i + 1 < kStacks; ++i)
        for (int j = 0; j < kSlices; ++j) {
            s.triangles.push_back({{ring(i, j), ring(i + 1, j), ring(i + 1, j + 1)}});
            s.triangles.push_back({{ring(i, j), ring(i + 1, j + 1), ring(i, j + 1)}});
        }
    for (int j = 0; j < kSlices; ++j) s.triangles.push_back({{last, ring(kStacks - 1, j + 1), ring(kStacks - 1, j)}});
    for (const TQ3Point3D& p : s.points) s.normals.push_back({p.x, p.y, p.z});
    return s;
}

inline std::string SphereText(const SphereArrays& s) {
    // Smooth: with vertex normals, as the raw floor draws it.
    std::string text = "3DMetafile ( 1 6 Normal tableofcontents0> )\nContainer (\nTriMesh ( " +
                       std::to_string(s.triangles.size()) + " 0 0 0 " + std::to_string(s.points.size()) + " 1\n";
    char line[96];
    for (const auto& t : s.triangles) {
        std::snprintf(line, sizeof line, "%u %u %u\n", t.pointIndices[0], t.pointIndices[1], t.pointIndices[2]);
        text += line;
    }
    for (const auto& p : s.points) {
        std::snprintf(line, sizeof line, "%.7g %.7g %.7g\n", p.x, p.y, p.z);
        text += line;
    }
    text += "-1 -1 -1 1 1 1 False\n)\nAttributeArray ( 3 0 2 0 0\n";
    for (const auto& n : s.normals) {
        std::snprintf(line, sizeof line, "%.7g %.7g %.7g\n", n.x, n.y, n.z);
        text += line;
    }
    text += ")\n)\n";
    return text;
}

// Grid position of sphere i of n (side = ceil(sqrt(n))), centred on the origin, in the z = 0 plane.
inline TQ3Point3D GridPosition(int i, int n) {
    const int side = int(std::ceil(std::sqrt(double(n))));
    const float half = (side - 1) * kSpacing * 0.5f;
    return {(i % side) * kSpacing - half, (i / side) * kSpacing - half, 0};
}

// The camera distance at which a 60-degree view sees a square of the given side.
inline float DistanceToSee(float side) { return side * 0.5f / std::tan(float(M_PI) / 6.0f); }

// The Lua that builds the scene: globals win, view; SPHERE holds the text,
// N the count, CAMERA_Z the camera distance.
constexpr const char* kBuildScene = R"lua(
win = Window.new(512, 512)
view = win:AddControl("OrvexSpace", {left = 0, top = 0, width = 512, height = 512})
view.FieldOfView = 60
view.Hither = 1
view.Yon = 2000
local side = math.ceil(math.sqrt(N))
local half = (side - 1) * SPACING * 0.5
for i = 0, N - 1 do
  local o = Object3D.new()
  o:AddShapeFromString(SPHERE)
  o.Position = Vector3D.new((i % side) * SPACING - half, (i // side) * SPACING - half, 0)
  view.Objects:Append(o)
end
view.Camera.Position = Vector3D.new(0, 0, CAMERA_Z)
win:Redraw()
)lua";

}  // namespace benchcommon
