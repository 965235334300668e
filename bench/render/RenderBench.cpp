// A million-triangle mesh at 1024 x 768: once through the engine
// (Q3View_StartRendering / Q3TriMesh_Submit / Q3View_EndRendering into a
// pixmap draw context), once through a minimal raw-GL program (client
// arrays, glDrawElements, the same lighting, a pixel read-back) on the same
// context. Prints both times and the ratio engine / raw.
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <vector>

#include "Q3Engine.h"
#include "gl/GlContext.h"

namespace {

constexpr uint32_t kWidth = 1024, kHeight = 768;
// Points per side, so the sheet has 708 x 708 = 501,264 points. That is beyond 16-bit indices,
// hence the 32-bit ones in the triangles and in glDrawElements.
constexpr uint32_t kGrid = 708;  // 707 x 707 x 2 = 999,698 triangles
// Odd, so that Median lands on a true middle sample: 21 / 2 = index 10, with ten samples on each
// side.
constexpr int kFrames = 21;

// Points and normals run in parallel by index. The engine's TriMesh data and the raw GL calls both
// hold pointers into these vectors, so they must not grow or move once the frames start.
struct Mesh {
    std::vector<TQ3Point3D> points;
    std::vector<TQ3Vector3D> normals;
    std::vector<TQ3TriMeshTriangleData> triangles;
};

// A gently waving sheet facing the camera, filling most of the picture.
Mesh MakeMesh() {
    Mesh m;
    for (uint32_t j = 0; j < kGrid; ++j) {
        for (uint32_t i = 0; i < kGrid; ++i) {
            const float x = -5.0f + 10.0f * i / (kGrid - 1), y = -3.8f + 7.6f * j / (kGrid - 1);
            const float z = 0.2f * std::sin(x * 2.0f) * std::cos(y * 2.0f);
            m.points.push_back({x, y, z});
            // dx and dy are the slopes of z = 0.2 sin(2x) cos(2y). The normal is (-dx, -dy, 1)
            // scaled to unit length; where x and y are near 0, dx is 0.4 and the normal about
            // (-0.37, 0, 0.93).
            const float dx = 0.4f * std::cos(x * 2.0f) * std::cos(y * 2.0f);
            const float dy = -0.4f * std::sin(x * 2.0f) * std::sin(y * 2.0f);
            const float len = std::sqrt(dx * dx + dy * dy + 1.0f);
            m.normals.push_back({-dx / len, -dy / len, 1.0f / len});
        }
    }
    for (uint32_t j = 0; j + 1 < kGrid; ++j) {
        for (uint32_t i = 0; i + 1 < kGrid; ++i) {
            // Each cell is split along its a-d diagonal, both halves counterclockwise as the
            // camera sees them. The first cell has a = 0, b = 1, c = 708, d = 709 and gives (0, 1,
            // 709) and (0, 709, 708).
            const uint32_t a = j * kGrid + i, b = a + 1, c = a + kGrid, d = c + 1;
            m.triangles.push_back({{a, b, d}});
            m.triangles.push_back({{a, d, c}});
        }
    }
    return m;
}

// Takes a copy, so sorting leaves the caller's samples in run order. The list must not be empty.
double Median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

template <typename F>
double Time(F frame) {
    const auto start = std::chrono::steady_clock::now();
    frame();
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
}

// Lighting per vertex: 0.3 stands for the ambient light and the dot product for the directional
// one, so a change to the engine's lights in main has to be repeated here.
const char* kVertexShader = R"(#version 330
in vec3 aPosition;
in vec3 aNormal;
uniform mat4 uClip;
uniform vec3 uLight;
out vec3 vColor;
void main() {
    gl_Position = uClip * vec4(aPosition, 1.0);
    vColor = vec3(1.0, 0.2, 0.2) * (0.3 + max(dot(normalize(aNormal), uLight), 0.0));
}
)";
const char* kFragmentShader = R"(#version 330
in vec3 vColor;
out vec4 fragColor;
void main() { fragColor = vec4(min(vColor, vec3(1.0)), 1.0); }
)";

}  // namespace

int main() {
    if (Q3Initialize() != kQ3Success) return 1;
    Mesh mesh = MakeMesh();
    std::vector<uint8_t> pixels(kWidth * kHeight * 3);

    TQ3ViewObject view = Q3View_New();
    TQ3ViewAngleAspectCameraData cd{};
    // From 8 units away a 60 degree angle spans 2 * 8 * tan(30) = about 9.2 units, which leaves a
    // margin around the sheet's height of 7.6.
    cd.cameraData.placement = {{0, 0, 8}, {0, 0, 0}, {0, 1, 0}};
    cd.cameraData.range = {1.0f, 100.0f};
    cd.cameraData.viewPort = {{-1, 1}, 2, 2};
    cd.fov = 60.0f * kQ3Pi / 180.0f;
    cd.aspectRatioXToY = float(kWidth) / kHeight;
    TQ3CameraObject camera = Q3ViewAngleAspectCamera_New(&cd);
    TQ3PixmapDrawContextData dd{};
    dd.drawContextData.clearImageMethod = kQ3ClearMethodWithColor;
    // Alpha comes first here, then red, green and blue; rawFrame clears to the same colour.
    dd.drawContextData.clearImageColor = {1, 0.2f, 0.2f, 0.3f};
    dd.pixmap = {pixels.data(), kWidth, kHeight, kWidth * 3, 24, kQ3PixelTypeRGB24, kQ3EndianBig, kQ3EndianLittle};
    TQ3DrawContextObject context = Q3PixmapDrawContext_New(&dd);
    TQ3RendererObject renderer = Q3Renderer_NewFromType(kQ3RendererTypeInteractive);
    TQ3GroupObject lights = Q3LightGroup_New();
    TQ3LightData ambient{kQ3True, 0.3f, {1, 1, 1}};
    TQ3DirectionalLightData flood{{kQ3True, 1.0f, {1, 1, 1}}, kQ3False, {0.3f, -0.3f, -0.9f}};
    TQ3LightObject a = Q3AmbientLight_New(&ambient), f = Q3DirectionalLight_New(&flood);
    Q3Group_AddObject(lights, a);
    Q3Group_AddObject(lights, f);
    // The group keeps its own references to the lights, so these can go at once.
    Q3Object_Dispose(a);
    Q3Object_Dispose(f);
    Q3View_SetCamera(view, camera);
    Q3View_SetDrawContext(view, context);
    Q3View_SetRenderer(view, renderer);
    Q3View_SetLightGroup(view, lights);

    // Only pointers are set here: mesh, normals and data must stay alive and unchanged for as long
    // as engineFrame is called.
    TQ3TriMeshAttributeData normals{kQ3AttributeTypeNormal, mesh.normals.data(), nullptr};
    TQ3TriMeshData data{};
    data.numTriangles = uint32_t(mesh.triangles.size());
    data.triangles = mesh.triangles.data();
    data.numPoints = uint32_t(mesh.points.size());
    data.points = mesh.points.data();
    data.numVertexAttributeTypes = 1;
    data.vertexAttributeTypes = &normals;
    Q3BoundingBox_SetFromPoints3D(&data.bBox, data.points, data.numPoints, sizeof(TQ3Point3D));

    bool engineOk = true;
    // The engine may need more than one pass over the scene, so the mesh is submitted again until
    // EndRendering stops asking for a retraverse.
    auto engineFrame = [&] {
        if (Q3View_StartRendering(view) != kQ3Success) engineOk = false;
        do {
            Q3TriMesh_Submit(&data, view);
        } while (Q3View_EndRendering(view) == kQ3ViewStatusRetraverse);
    };
    // This untimed frame keeps first-use costs out of the samples and leaves the picture that is
    // checked next.
    engineFrame();
    // Byte 2 of a pixel is blue. The clear colour leaves about 77 there (0.3 x 255), so a value
    // below 100 means the mesh does not show at the centre.
    const uint8_t* centre = &pixels[(kHeight / 2 * kWidth + kWidth / 2) * 3];
    if (!engineOk || centre[2] < 100) {
        std::printf("the engine did not draw the mesh (error %d)\n", int(Q3Error_Get(nullptr)));
        return 1;
    }

    // The raw program: same context, same matrices, same triangles.
    q3::gl::GlContext* gl = q3::gl::CurrentGlContext();
    const q3::gl::GlApi& api = gl->api;
    TQ3Matrix4x4 worldToFrustum;
    Q3Camera_GetWorldToFrustum(camera, &worldToFrustum);
    // The engine multiplies row vectors and GL column vectors, but GL also reads the array column
    // by column, so copying row by row needs no transpose. Only depth is remapped: the engine's z
    // runs from 0 at the near plane to -w at the far one, and -2z - w turns that into GL's -w to
    // w.
    float clip[16];
    for (int r = 0; r < 4; ++r) {
        clip[r * 4 + 0] = worldToFrustum.value[r][0];
        clip[r * 4 + 1] = worldToFrustum.value[r][1];
        clip[r * 4 + 2] = -2.0f * worldToFrustum.value[r][2] - worldToFrustum.value[r][3];
        clip[r * 4 + 3] = worldToFrustum.value[r][3];
    }
    GLuint color, depth, framebuffer;
    glGenTextures(1, &color);
    glBindTexture(GL_TEXTURE_2D, color);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, kWidth, kHeight, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
    api.GenRenderbuffers(1, &depth);
    api.BindRenderbuffer(GL_RENDERBUFFER, depth);
    api.RenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH_COMPONENT24, kWidth, kHeight);
    api.GenFramebuffers(1, &framebuffer);
    api.BindFramebuffer(GL_FRAMEBUFFER, framebuffer);
    api.FramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, color, 0);
    api.FramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, depth);
    auto compile = [&](GLenum stage, const char* text) {
        GLuint s = api.CreateShader(stage);
        api.ShaderSource(s, 1, &text, nullptr);
        api.CompileShader(s);
        return s;
    };
    GLuint program = api.CreateProgram();
    GLuint vs = compile(GL_VERTEX_SHADER, kVertexShader), fs = compile(GL_FRAGMENT_SHADER, kFragmentShader);
    api.AttachShader(program, vs);
    api.AttachShader(program, fs);
    // Locations take effect only at the link, so they are bound before it; rawFrame relies on
    // slots 0 and 1.
    api.BindAttribLocation(program, 0, "aPosition");
    api.BindAttribLocation(program, 1, "aNormal");
    api.LinkProgram(program);
    std::vector<uint8_t> readBack(kWidth * kHeight * 4);
    // The engine draws in the same context between these frames, so the framebuffer, viewport,
    // depth test and program are set again each time.
    auto rawFrame = [&] {
        api.BindFramebuffer(GL_FRAMEBUFFER, framebuffer);
        glViewport(0, 0, kWidth, kHeight);
        glEnable(GL_DEPTH_TEST);
        glClearColor(0.2f, 0.2f, 0.3f, 1);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        api.UseProgram(program);
        api.UniformMatrix4fv(api.GetUniformLocation(program, "uClip"), 1, GL_FALSE, clip);
        // The directional light's direction negated, since the shader wants the vector towards the
        // light.
        api.Uniform3f(api.GetUniformLocation(program, "uLight"), -0.3f, 0.3f, 0.9f);
        api.EnableVertexAttribArray(0);
        api.EnableVertexAttribArray(1);
        // These are addresses in client memory, not buffer offsets, which holds only while no
        // array buffer is bound. Each draw therefore pays for fetching the vertices again.
        api.VertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, 0, mesh.points.data());
        api.VertexAttribPointer(1, 3, GL_FLOAT, GL_FALSE, 0, mesh.normals.data());
        glDrawElements(GL_TRIANGLES, GLsizei(mesh.triangles.size() * 3), GL_UNSIGNED_INT, mesh.triangles.data());
        // Reading back makes GL finish the drawing, so the time covers the whole frame and not
        // just the issuing of commands.
        glReadPixels(0, 0, kWidth, kHeight, GL_RGBA, GL_UNSIGNED_BYTE, readBack.data());
        // Leaves no enabled array pointing at client memory for the engine's next frame.
        api.DisableVertexAttribArray(0);
        api.DisableVertexAttribArray(1);
    };
    // Frames alternate so that a busy machine slows both alike.
    rawFrame();
    std::vector<double> engineTimes, rawTimes;
    for (int i = 0; i < kFrames; ++i) {
        engineTimes.push_back(Time(engineFrame));
        rawTimes.push_back(Time(rawFrame));
    }
    const double engine = Median(engineTimes), raw = Median(rawTimes);
    // The fastest frames are the least disturbed by other work on the machine.
    const double engineBest = *std::min_element(engineTimes.begin(), engineTimes.end());
    const double rawBest = *std::min_element(rawTimes.begin(), rawTimes.end());
    // The raw program's objects are deleted, and the renderer's name read, while the context still
    // exists; the engine objects are disposed of only after that.
    api.BindFramebuffer(GL_FRAMEBUFFER, 0);
    api.DeleteFramebuffers(1, &framebuffer);
    api.DeleteRenderbuffers(1, &depth);
    glDeleteTextures(1, &color);
    api.DeleteProgram(program);
    api.DeleteShader(vs);
    api.DeleteShader(fs);

    std::printf("renderer: %s\n", reinterpret_cast<const char*>(glGetString(GL_RENDERER)));
    std::printf("%u triangles at %ux%u, median of %d frames\n", data.numTriangles, kWidth, kHeight, kFrames);
    std::printf("median: engine %.1f ms, raw GL %.1f ms\n", engine, raw);
    std::printf("best:   engine %.1f ms, raw GL %.1f ms\n", engineBest, rawBest);
    // Above 1 the engine is the slower one. The target is only printed and does not affect the
    // exit code.
    std::printf("engine/raw %.3f (median), %.3f (best); target 1.15\n", engine / raw, engineBest / rawBest);

    for (TQ3Object o : {view, camera, context, renderer, lights}) Q3Object_Dispose(o);
    Q3Exit();
    return 0;
}
