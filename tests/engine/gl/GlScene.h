// Small scenes for the renderer tests: a pixmap target to read pixels from,
// a camera on the +z axis looking at the origin, a light group, and meshes
// built by hand so the renderers can be driven directly through a RenderPass.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "EngineFixture.h"
#include "Q3Engine.h"
#include "render/RenderPass.h"

namespace gltest {

struct Rgb {
    int r, g, b;
    int Sum() const { return r + g + b; }
};

// A width x height RGB24 (B, G, R bytes) pixmap draw context.
class PixmapTarget {
public:
    PixmapTarget(uint32_t width, uint32_t height, TQ3ColorARGB clear = {1.0f, 0.0f, 0.0f, 1.0f});
    ~PixmapTarget();
    Rgb At(int x, int y) const;
    TQ3DrawContextObject context = 0;
    uint32_t width, height;
    std::vector<uint8_t> pixels;
};

// A cube of edge 2 around the origin: 6 faces of 4 vertices with face normals.
struct Cube {
    Cube();
    std::vector<TQ3Point3D> points;
    std::vector<TQ3Vector3D> normals;
    std::vector<TQ3TriMeshTriangleData> triangles;
    q3::MeshView View(bool withNormals = true) const;
};

// A square of edge 2 in the z = 0 plane facing +z (two triangles, normals +z, UVs 0..1).
struct Square {
    explicit Square(float z = 0.0f, float half = 1.0f);
    std::vector<TQ3Point3D> points;
    std::vector<TQ3Vector3D> normals;
    std::vector<TQ3Param2D> uvs;
    std::vector<TQ3TriMeshTriangleData> triangles;
    q3::MeshView View() const;
};

// A camera at (0, 0, distance) looking at the origin, 60 degrees, hither 1, yon 100.
TQ3CameraObject NewCamera(float aspect, float distance = 10.0f);
q3::DrawState Identity();
TQ3LightObject NewAmbient(float brightness);
TQ3LightObject NewPoint(TQ3Point3D where, float brightness, TQ3AttenuationType attenuation);
TQ3LightObject NewDirectional(TQ3Vector3D direction, float brightness);

// Renders draw() in one pass with the given renderer type into target.
class Scene : public EngineTest {
protected:
    void SetUp() override;
    void TearDown() override;
    // Adds a light to the light group (the scene keeps it).
    void AddLight(TQ3LightObject light);
    void Render(PixmapTarget& target, const std::vector<std::pair<q3::DrawState, q3::MeshView>>& draws,
                TQ3ObjectType renderer = kQ3RendererTypeInteractive);

    TQ3GroupObject lights = 0;
    float aspect = 1.0f;
};

}  // namespace gltest
