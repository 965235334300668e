// A redraw of the control, the path scripts take (win:Redraw() of a window
// holding an OrvexSpace), of 10,000 Object3Ds, each its own 1,000-triangle
// sphere, at 512 x 512, against a raw-GL program drawing the same spheres
// (client arrays, glDrawElements per sphere, one light, a pixel read-back)
// on a context of its own in the same process:
//   10% in view:  redraw / raw GL drawing only the visible spheres, and / all
//   all in view:  redraw / the same redraw with culling off (ORVEX_CULLING=off)
// Three rounds, each the median of its frames (frames interleaved, so that a
// busy machine slows all alike); prints each ratio per round and its spread.
#include <EGL/egl.h>
#include <EGL/eglext.h>
#include <GL/gl.h>
#include <GL/glext.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include <lua.hpp>

#include "Host.h"
#include "LuaRuntime.h"
#include "../common/LoadedModule.h"
#include "../common/SphereScene.h"

namespace {

using namespace benchcommon;

// The count is handed to the Lua chunk as N and to GridPosition here, so the scene and the raw
// program are laid out for the same number of spheres.
constexpr int kObjects = 10000;
// Odd, so the median of a round is a frame that was really timed: of 9 sorted times, the one at
// index 4.
constexpr int kFrames = 9;
// Spread prints v[0], v[1] and v[2], so fewer than three rounds would read past its vector and
// more would go unprinted.
constexpr int kRounds = 3;

// The vector comes by value, so sorting leaves the caller's order alone; Spread relies on this to
// print its values in round order. It must not be empty, and an even count gives the upper of the
// two middle values.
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

// A surfaceless GL context of the bench's own with a 512 x 512 framebuffer.
class RawGl {
public:
    bool Open() {
        // This entry point belongs to an EGL extension, so it is looked up at run time; where the
        // lookup gives null, the default display is used instead.
        auto getDisplay = reinterpret_cast<PFNEGLGETPLATFORMDISPLAYEXTPROC>(eglGetProcAddress("eglGetPlatformDisplayEXT"));
        display_ = getDisplay ? getDisplay(EGL_PLATFORM_SURFACELESS_MESA, EGL_DEFAULT_DISPLAY, nullptr)
                              : eglGetDisplay(EGL_DEFAULT_DISPLAY);
        EGLint major, minor;
        // The order matters: the display is initialized first, and desktop OpenGL is bound before
        // eglCreateContext, which would otherwise make an OpenGL ES context without the
        // fixed-function calls of Frame.
        if (display_ == EGL_NO_DISPLAY || !eglInitialize(display_, &major, &minor) || !eglBindAPI(EGL_OPENGL_API))
            return false;
        // No config is needed, as the context draws into a framebuffer object and never into an
        // EGL surface.
        context_ = eglCreateContext(display_, EGL_NO_CONFIG_KHR, EGL_NO_CONTEXT, nullptr);
        // The context has to be current before the framebuffer and renderbuffers below can be
        // created in it.
        if (context_ == EGL_NO_CONTEXT || !Current()) return false;
        auto genFramebuffers = reinterpret_cast<PFNGLGENFRAMEBUFFERSPROC>(eglGetProcAddress("glGenFramebuffers"));
        bindFramebuffer_ = reinterpret_cast<PFNGLBINDFRAMEBUFFERPROC>(eglGetProcAddress("glBindFramebuffer"));
        auto genRenderbuffers = reinterpret_cast<PFNGLGENRENDERBUFFERSPROC>(eglGetProcAddress("glGenRenderbuffers"));
        auto bindRenderbuffer = reinterpret_cast<PFNGLBINDRENDERBUFFERPROC>(eglGetProcAddress("glBindRenderbuffer"));
        auto storage = reinterpret_cast<PFNGLRENDERBUFFERSTORAGEPROC>(eglGetProcAddress("glRenderbufferStorage"));
        auto attach = reinterpret_cast<PFNGLFRAMEBUFFERRENDERBUFFERPROC>(eglGetProcAddress("glFramebufferRenderbuffer"));
        if (!genFramebuffers || !bindFramebuffer_ || !genRenderbuffers || !bindRenderbuffer || !storage || !attach)
            return false;
        // The first renderbuffer holds colour and the second depth. Their names are not kept,
        // since Frame reaches both through the framebuffer they are attached to.
        GLuint buffers[2];
        genRenderbuffers(2, buffers);
        genFramebuffers(1, &framebuffer_);
        bindFramebuffer_(GL_FRAMEBUFFER, framebuffer_);
        bindRenderbuffer(GL_RENDERBUFFER, buffers[0]);
        storage(GL_RENDERBUFFER, GL_RGBA8, kViewSide, kViewSide);
        attach(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, buffers[0]);
        bindRenderbuffer(GL_RENDERBUFFER, buffers[1]);
        storage(GL_RENDERBUFFER, GL_DEPTH_COMPONENT24, kViewSide, kViewSide);
        attach(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, buffers[1]);
        return true;
    }
    bool Current() { return eglMakeCurrent(display_, EGL_NO_SURFACE, EGL_NO_SURFACE, context_) == EGL_TRUE; }

    // Draws the spheres listed (each its own arrays) seen from (0, 0, z), and reads the pixels back.
    void Frame(const std::vector<SphereArrays>& spheres, const std::vector<int>& which, float cameraZ) {
        Current();
        // Open must have returned true before this, as the function pointer is null until then.
        // The context is made current again for each frame because redraws of the control run
        // between these frames in the same process.
        bindFramebuffer_(GL_FRAMEBUFFER, framebuffer_);
        glViewport(0, 0, kViewSide, kViewSide);
        glEnable(GL_DEPTH_TEST);
        glEnable(GL_CULL_FACE);
        glClearColor(0.78f, 0.78f, 1, 1);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        glMatrixMode(GL_PROJECTION);
        glLoadIdentity();
        // The half height at the near plane is tan(30 degrees), about 0.577, which gives the
        // 60-degree square view that Visible computes with; changing one angle without the other
        // makes the list of visible spheres wrong.
        const double n = 1, f = 2000, t = n * std::tan(M_PI / 6);
        glFrustum(-t, t, -t, t, n, f);
        glMatrixMode(GL_MODELVIEW);
        glLoadIdentity();
        glEnable(GL_LIGHTING);
        glEnable(GL_LIGHT0);
        const GLfloat direction[] = {0, 0, 1, 0}, ambient[] = {0.3f, 0.3f, 0.3f, 1};
        // GL transforms a light's position by the modelview matrix of the moment, so it is set
        // while that matrix is the identity and stays fixed to the camera. The fourth component,
        // 0, makes it a directional light shining from the viewer's side.
        glLightfv(GL_LIGHT0, GL_POSITION, direction);
        glLightModelfv(GL_LIGHT_MODEL_AMBIENT, ambient);
        glEnableClientState(GL_VERTEX_ARRAY);
        glEnableClientState(GL_NORMAL_ARRAY);
        for (int i : which) {
            const SphereArrays& s = spheres[size_t(i)];
            const TQ3Point3D at = GridPosition(i, kObjects);
            // glTranslatef multiplies onto the current matrix, so without this reset each sphere
            // would be shifted by all those before it. The camera is folded into the translation:
            // with cameraZ 100, a sphere at z = 0 lands at -100.
            glLoadIdentity();
            glTranslatef(at.x, at.y, at.z - cameraZ);
            glVertexPointer(3, GL_FLOAT, 0, s.points.data());
            glNormalPointer(GL_FLOAT, 0, s.normals.data());
            // The count is of indices, not triangles: 1,000 triangles give 3,000. The triangle
            // array is read as one packed run of 32-bit indices, so its element type must hold
            // three of them and nothing else.
            glDrawElements(GL_TRIANGLES, GLsizei(s.triangles.size() * 3), GL_UNSIGNED_INT, s.triangles.data());
        }
        glDisableClientState(GL_VERTEX_ARRAY);
        glDisableClientState(GL_NORMAL_ARRAY);
        // Reading into client memory waits until the drawing is finished, so the measured time
        // covers the rendering and not just the queuing of commands.
        glReadPixels(0, 0, kViewSide, kViewSide, GL_RGBA, GL_UNSIGNED_BYTE, pixels_.data());
    }

private:
    EGLDisplay display_ = EGL_NO_DISPLAY;
    EGLContext context_ = EGL_NO_CONTEXT;
    GLuint framebuffer_ = 0;
    PFNGLBINDFRAMEBUFFERPROC bindFramebuffer_ = nullptr;
    // Allocated once with four bytes a pixel, 1,048,576 at 512 x 512, so that no frame's time
    // includes an allocation.
    std::vector<uint8_t> pixels_ = std::vector<uint8_t>(size_t(kViewSide) * kViewSide * 4);
};

// The spheres (radius 1) a camera at (0, 0, z) with a 60-degree square view sees.
std::vector<int> Visible(float cameraZ) {
    std::vector<int> seen;
    // Half the view's width at z = 0, plus how far outside it a centre may lie while its sphere
    // still touches the slanted side plane: 1 / cos(30 degrees), about 1.155, rather than the
    // radius. At cameraZ 100 this is 57.74 + 1.15 = 58.89. It holds for centres in the plane z =
    // 0.
    const float reach = cameraZ * std::tan(float(M_PI) / 6) + 1.0f / std::cos(float(M_PI) / 6);
    for (int i = 0; i < kObjects; ++i) {
        const TQ3Point3D p = GridPosition(i, kObjects);
        // Each axis is tested by itself because the view is square. Near a corner this can keep a
        // sphere that passes both tests yet just misses the view.
        if (std::fabs(p.x) <= reach && std::fabs(p.y) <= reach) seen.push_back(i);
    }
    return seen;
}

// These are globals because Lua calls plain C functions, which can't capture anything; main fills
// them before it runs the chunk.
RawGl gRaw;
std::vector<SphereArrays> gSpheres;
// Indices into gSpheres, which also give each sphere its grid position.
std::vector<int> gTenth, gAll;
float gTenthZ = 0;

int Now(lua_State* L) {
    lua_pushnumber(L, std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now().time_since_epoch()).count());
    return 1;
}

// Raw(all): the raw program's frame from the 10% camera, of the visible spheres or of all.
int Raw(lua_State* L) {
    // Both lists are drawn from the near camera, so with gAll most spheres fall outside the view
    // and GL still has to process their vertices: the cost of drawing without culling.
    gRaw.Frame(gSpheres, lua_toboolean(L, 1) ? gAll : gTenth, gTenthZ);
    return 0;
}

// The switch is the process environment and keeps its state between calls, so the chunk ends each
// round with Culling(true) to let the next round's first redraws run with culling on.
int SetCulling(lua_State* L) {
    if (lua_toboolean(L, 1))
        unsetenv("ORVEX_CULLING");
    else
        setenv("ORVEX_CULLING", "off", 1);
    return 0;
}

// Frames interleaved, medians per round.
constexpr const char* kRounds_ = R"lua(
local function Median(t) table.sort(t) return t[(#t + 1) // 2] end
local function Time(f) local t = Now() f() return Now() - t end
local function Redraw() win:Redraw() end
results = {}
for round = 1, ROUNDS do
  local r, rv, ra, a, an = {}, {}, {}, {}, {}
  view.Camera.Position = Vector3D.new(0, 0, TENTH_Z)
  for i = 1, FRAMES do
    r[i] = Time(Redraw)
    rv[i] = Time(function() Raw(false) end)
    ra[i] = Time(function() Raw(true) end)
  end
  view.Camera.Position = Vector3D.new(0, 0, ALL_Z)
  for i = 1, FRAMES do
    Culling(true)
    a[i] = Time(Redraw)
    Culling(false)
    an[i] = Time(Redraw)
  end
  Culling(true)
  results[round] = {r = Median(r), rv = Median(rv), ra = Median(ra), a = Median(a), an = Median(an)}
end
)lua";

// Needs at least three values. For 1.1, 1.3 and 1.2 it gives the median 1.200, the three in round
// order, and a spread of 0.200, the largest less the smallest.
std::string Spread(const std::vector<double>& v) {
    char text[96];
    std::snprintf(text, sizeof text, "%.3f (rounds %.3f, %.3f, %.3f; spread %.3f)", Median(v), v[0], v[1], v[2],
                  *std::max_element(v.begin(), v.end()) - *std::min_element(v.begin(), v.end()));
    return text;
}

}  // namespace

int main() {
    orvex::host::Host* host = LoadedModule();
    if (host == nullptr) return 1;
    orvex::host::LuaRuntime lua;
    const SphereArrays sphere = MakeSphere();
    const int side = int(std::ceil(std::sqrt(double(kObjects))));
    // A tenth of the grid's area is sqrt(0.1), about 0.316, of its side: with 100 spheres a side,
    // about 31.6 spacings across, or some 1,000 spheres.
    const float tenthZ = DistanceToSee(side * kSpacing * std::sqrt(0.1f));
    // The 2 adds one sphere radius at either edge, so the outermost spheres are seen whole.
    const float allZ = DistanceToSee(side * kSpacing + 2);
    std::string error;
    // The sphere's text goes into the Lua source unescaped; the level-two long brackets let it
    // hold anything but the closing ]==].
    const std::string globals = "N = " + std::to_string(kObjects) + " SPACING = " + std::to_string(kSpacing) +
                                " CAMERA_Z = " + std::to_string(tenthZ) + " SPHERE = [==[" + SphereText(sphere) +
                                "]==]";
    if (!gRaw.Open()) {
        std::fprintf(stderr, "no raw GL context\n");
        return 1;
    }
    // Each object gets a copy with its own heap arrays, so the raw program walks as much memory as
    // 10,000 separate meshes take; one shared sphere would stay in the caches and make it look
    // faster.
    gSpheres = std::vector<SphereArrays>(kObjects, sphere);
    gTenth = Visible(tenthZ);
    gAll = Visible(allZ);
    gTenthZ = tenthZ;
    lua_State* L = lua.State();
    // The chunk calls these by name, so they are registered before it runs.
    lua_register(L, "Now", &Now);
    lua_register(L, "Raw", &Raw);
    lua_register(L, "Culling", &SetCulling);
    // One chunk: the runtime closes the windows a chunk leaves open.
    const std::string rounds = globals + " ROUNDS = " + std::to_string(kRounds) + " FRAMES = " +
                               std::to_string(kFrames) + " TENTH_Z = " + std::to_string(tenthZ) + " ALL_Z = " +
                               std::to_string(allZ) + "\n" + kBuildScene + kRounds_;
    if (!lua.RunString(rounds, "=bench", &error)) {
        std::fprintf(stderr, "%s\n", error.c_str());
        return 1;
    }
    std::vector<double> tenthVisible, tenthAll, allNoCulling;
    for (int round = 1; round <= kRounds; ++round) {
        // Each lookup pushes three values, the table, the round's entry and the field, and pops
        // all three, so the stack stays level. Rounds count from 1 here because the Lua table
        // does.
        auto get = [&](const char* name) {
            lua_getglobal(L, "results");
            lua_rawgeti(L, -1, round);
            lua_getfield(L, -1, name);
            const double value = lua_tonumber(L, -1);
            lua_pop(L, 3);
            return value;
        };
        const double r = get("r"), rv = get("rv"), ra = get("ra"), a = get("a"), an = get("an");
        // Dividing medians of the same round cancels much of the machine's load at that time; 6 ms
        // against 5 ms gives 1.2.
        tenthVisible.push_back(r / rv);
        tenthAll.push_back(r / ra);
        // With all spheres in view culling can drop none of them, so what this ratio shows above 1
        // is the cost of the culling itself.
        allNoCulling.push_back(a / an);
        std::printf("round %d: redraw 10%% %.1f ms, raw visible %.1f ms, raw all %.1f ms; "
                    "all in view %.1f ms, without culling %.1f ms\n",
                    round, r, rv, ra, a, an);
    }
    std::printf("renderer: %s\n", reinterpret_cast<const char*>(glGetString(GL_RENDERER)));
    std::printf("%d spheres of %zu triangles at %dx%d; %zu of them in the 10%% view\n", kObjects,
                sphere.triangles.size(), kViewSide, kViewSide, gTenth.size());
    // The targets are only printed: missing one does not change the exit code.
    std::printf("redraw 10%% in view / raw GL, visible only: %s; target 1.2\n", Spread(tenthVisible).c_str());
    std::printf("redraw 10%% in view / raw GL, all:          %s\n", Spread(tenthAll).c_str());
    std::printf("redraw all in view / same without culling: %s; target 1.05\n", Spread(allNoCulling).c_str());
    return 0;
}
