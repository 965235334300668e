/*
 * Builds the scenes the GL tests draw and reads the results back as pixels. A pixmap target owns
 * the memory that its draw context renders into, and the mesh helpers lend pointers to their own
 * arrays. The scene fixture keeps one light group for the length of a test. Its render call joins
 * that group with a target, a camera and a renderer for a single pass, after which the target can
 * be sampled.
 */
#include "GlScene.h"

#include <cmath>

namespace gltest {

PixmapTarget::PixmapTarget(uint32_t w, uint32_t h, TQ3ColorARGB clear) : width(w), height(h), pixels(w * h * 3, 0) {
    TQ3PixmapDrawContextData data{};
    data.drawContextData.clearImageMethod = kQ3ClearMethodWithColor;
    data.drawContextData.clearImageColor = clear;
    // Rows are packed with no padding, and the little-endian byte order stores a pixel as blue,
    // green, red. The context draws into this vector, so it must not be resized while the context
    // lives.
    data.pixmap = {pixels.data(), w, h, w * 3, 24, kQ3PixelTypeRGB24, kQ3EndianBig, kQ3EndianLittle};
    context = Q3PixmapDrawContext_New(&data);
}

PixmapTarget::~PixmapTarget() {
    if (context) Q3Object_Dispose(context);
}

Rgb PixmapTarget::At(int x, int y) const {
    // Row 0 comes first in memory. In a 128-wide target, (2, 1) starts at byte (128 + 2) * 3 =
    // 390. Nothing checks the range, so x and y must lie inside the target.
    const uint8_t* p = &pixels[(size_t(y) * width + x) * 3];
    return {p[2], p[1], p[0]};
}

Cube::Cube() {
    // Each face: normal n, and two axes u, v with u x v = n.
    const float faces[6][9] = {{1, 0, 0, 0, 1, 0, 0, 0, 1},  {-1, 0, 0, 0, 0, 1, 0, 1, 0},
                               {0, 1, 0, 0, 0, 1, 1, 0, 0},  {0, -1, 0, 1, 0, 0, 0, 0, 1},
                               {0, 0, 1, 1, 0, 0, 0, 1, 0},  {0, 0, -1, 0, 1, 0, 1, 0, 0}};
    for (const auto& f : faces) {
        const TQ3Vector3D n{f[0], f[1], f[2]}, u{f[3], f[4], f[5]}, v{f[6], f[7], f[8]};
        // Corners are not shared between faces, so each face keeps a flat normal. The second face
        // starts at base 4 and gets triangles 4, 5, 6 and 4, 6, 7, counterclockwise seen from
        // outside.
        const TQ3Uns32 base = TQ3Uns32(points.size());
        const float corners[4][2] = {{-1, -1}, {1, -1}, {1, 1}, {-1, 1}};
        for (const auto& c : corners) {
            points.push_back({n.x + c[0] * u.x + c[1] * v.x, n.y + c[0] * u.y + c[1] * v.y,
                              n.z + c[0] * u.z + c[1] * v.z});
            normals.push_back(n);
        }
        triangles.push_back({{base, base + 1, base + 2}});
        triangles.push_back({{base, base + 2, base + 3}});
    }
}

// The view borrows the vectors, so the cube must outlive it and stay unchanged.
q3::MeshView Cube::View(bool withNormals) const {
    q3::MeshView m;
    m.numPoints = TQ3Uns32(points.size());
    m.points = points.data();
    m.normals = withNormals ? normals.data() : nullptr;
    m.numTriangles = TQ3Uns32(triangles.size());
    m.triangles = triangles.data();
    return m;
}

Square::Square(float z, float half) {
    points = {{-half, -half, z}, {half, -half, z}, {half, half, z}, {-half, half, z}};
    normals.assign(4, {0, 0, 1});
    uvs = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
    triangles = {{{0, 1, 2}}, {{0, 2, 3}}};
}

q3::MeshView Square::View() const {
    q3::MeshView m;
    m.numPoints = 4;
    m.points = points.data();
    m.normals = normals.data();
    m.uvs = uvs.data();
    m.numTriangles = 2;
    m.triangles = triangles.data();
    return m;
}

TQ3CameraObject NewCamera(float aspect, float distance) {
    TQ3ViewAngleAspectCameraData data{};
    data.cameraData.placement = {{0, 0, distance}, {0, 0, 0}, {0, 1, 0}};
    // Geometry nearer than 1 or farther than 100 units from the camera is clipped.
    data.cameraData.range = {1.0f, 100.0f};
    data.cameraData.viewPort = {{-1, 1}, 2, 2};
    // The field is in radians. From distance 10, half of it spans 10 * tan(30°), about 5.77 units,
    // at the origin.
    data.fov = 60.0f * kQ3Pi / 180.0f;
    data.aspectRatioXToY = aspect;
    return Q3ViewAngleAspectCamera_New(&data);
}

q3::DrawState Identity() {
    q3::DrawState s;
    Q3Matrix4x4_SetIdentity(&s.localToWorld);
    return s;
}

TQ3LightObject NewAmbient(float brightness) {
    TQ3LightData d{kQ3True, brightness, {1, 1, 1}};
    return Q3AmbientLight_New(&d);
}

TQ3LightObject NewPoint(TQ3Point3D where, float brightness, TQ3AttenuationType attenuation) {
    TQ3PointLightData d{{kQ3True, brightness, {1, 1, 1}}, kQ3False, attenuation, where};
    return Q3PointLight_New(&d);
}

TQ3LightObject NewDirectional(TQ3Vector3D direction, float brightness) {
    TQ3DirectionalLightData d{{kQ3True, brightness, {1, 1, 1}}, kQ3False, direction};
    return Q3DirectionalLight_New(&d);
}

void Scene::SetUp() {
    EngineTest::SetUp();
    lights = Q3LightGroup_New();
    ASSERT_NE(lights, 0u);
}

void Scene::TearDown() {
    if (lights) Q3Object_Dispose(lights);
    EngineTest::TearDown();
}

// Takes over the caller's reference: the group holds its own, so the light lives on after the
// dispose.
void Scene::AddLight(TQ3LightObject light) {
    ASSERT_NE(light, 0u);
    EXPECT_NE(Q3Group_AddObject(lights, light), 0u);
    Q3Object_Dispose(light);
}

void Scene::Render(PixmapTarget& target, const std::vector<std::pair<q3::DrawState, q3::MeshView>>& draws,
                   TQ3ObjectType rendererType) {
    ASSERT_NE(target.context, 0u);
    TQ3CameraObject camera = NewCamera(float(target.width) / float(target.height));
    TQ3RendererObject renderer = Q3Renderer_NewFromType(rendererType);
    q3::RenderSetup setup;
    setup.camera = camera;
    setup.lightGroup = lights;
    setup.drawContext = target.context;
    setup.renderer = renderer;
    {
        // The inner block destroys the pass before the renderer and camera it uses are released.
        auto pass = q3::BeginRenderPass(setup);
        ASSERT_TRUE(pass) << "no rendering pass, error " << Q3Error_Get(nullptr);
        for (const auto& [state, mesh] : draws) pass->Draw(state, mesh);
        EXPECT_EQ(pass->Finish(), kQ3Success);
    }
    Q3Object_Dispose(renderer);
    Q3Object_Dispose(camera);
}

}  // namespace gltest
