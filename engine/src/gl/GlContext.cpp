#include "gl/GlContext.h"

#include <EGL/egl.h>
#include <EGL/eglext.h>

#include <cstdlib>
#include <cstring>

#include "gl/ProgramCache.h"
#include "gl/TextureCache.h"

namespace q3::gl {

namespace {

struct EglState {
    EGLDisplay display = EGL_NO_DISPLAY;
    EGLContext context = EGL_NO_CONTEXT;
    std::unique_ptr<GlContext> gl;
    bool failed = false;          // no device: do not try again in this process
    bool exitHookSet = false;
    bool exited = false;          // past the exit hook: no new context
    uint64_t epochs = 0;
    bool simulateNoDevice = false;
};

EglState& State() {
    // Never destroyed: the exit hook and late callers may still need it.
    static EglState* state = new EglState;
    return *state;
}

bool LoadApi(GlApi* api) {
    bool ok = true;
#define ORVEX_GL_LOAD(type, name)                                               \
    api->name = reinterpret_cast<type>(eglGetProcAddress("gl" #name));          \
    ok = ok && api->name != nullptr;
    ORVEX_GL_FUNCTIONS(ORVEX_GL_LOAD)
#undef ORVEX_GL_LOAD
    return ok;
}

EGLDisplay OpenDisplay() {
    // eglGetPlatformDisplay is EGL 1.5; older libraries offer the EXT form.
    const char* clientExtensions = eglQueryString(EGL_NO_DISPLAY, EGL_EXTENSIONS);
    if (!clientExtensions || !std::strstr(clientExtensions, "EGL_MESA_platform_surfaceless")) return EGL_NO_DISPLAY;
    auto getPlatformDisplay = reinterpret_cast<PFNEGLGETPLATFORMDISPLAYPROC>(eglGetProcAddress("eglGetPlatformDisplay"));
    if (getPlatformDisplay) return getPlatformDisplay(EGL_PLATFORM_SURFACELESS_MESA, EGL_DEFAULT_DISPLAY, nullptr);
    auto getPlatformDisplayExt =
        reinterpret_cast<PFNEGLGETPLATFORMDISPLAYEXTPROC>(eglGetProcAddress("eglGetPlatformDisplayEXT"));
    if (getPlatformDisplayExt) return getPlatformDisplayExt(EGL_PLATFORM_SURFACELESS_MESA, EGL_DEFAULT_DISPLAY, nullptr);
    return EGL_NO_DISPLAY;
}

void ReleaseAtExit() {
    ReleaseGlContext();
    State().exited = true;
}

// The display stays initialised: terminating it unloads the driver, whose
// few remaining allocations would then be reported as leaks of an unknown
// module instead of being recognised as the driver's own.
void Teardown(EglState& s) {
    if (s.context != EGL_NO_CONTEXT) {
        eglMakeCurrent(s.display, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
        eglDestroyContext(s.display, s.context);
        s.context = EGL_NO_CONTEXT;
    }
    eglReleaseThread();
}

bool Create(EglState& s) {
    s.display = OpenDisplay();
    if (s.display == EGL_NO_DISPLAY) return false;
    EGLint major = 0, minor = 0;
    if (!eglInitialize(s.display, &major, &minor)) {
        s.display = EGL_NO_DISPLAY;
        return false;
    }
    if (!s.exitHookSet) {
        // Registered after the driver loaded, so it runs before the driver's own teardown.
        std::atexit(ReleaseAtExit);
        s.exitHookSet = true;
    }
    const char* extensions = eglQueryString(s.display, EGL_EXTENSIONS);
    if (!extensions || !std::strstr(extensions, "EGL_KHR_surfaceless_context") || !eglBindAPI(EGL_OPENGL_API)) {
        Teardown(s);
        return false;
    }
    const EGLint attributes[] = {EGL_CONTEXT_MAJOR_VERSION, 3, EGL_CONTEXT_MINOR_VERSION, 3,
                                 EGL_CONTEXT_OPENGL_PROFILE_MASK, EGL_CONTEXT_OPENGL_COMPATIBILITY_PROFILE_BIT,
                                 EGL_NONE};
    s.context = eglCreateContext(s.display, EGL_NO_CONFIG_KHR, EGL_NO_CONTEXT, attributes);
    if (s.context == EGL_NO_CONTEXT || !eglMakeCurrent(s.display, EGL_NO_SURFACE, EGL_NO_SURFACE, s.context)) {
        Teardown(s);
        return false;
    }
    auto gl = std::make_unique<GlContext>();
    if (!LoadApi(&gl->api)) {
        Teardown(s);
        return false;
    }
    gl->programs = std::make_unique<ProgramCache>(gl->api);
    gl->textures = std::make_unique<TextureCache>(gl->api);
    gl->epoch = ++s.epochs;
    s.gl = std::move(gl);
    return true;
}

}  // namespace

GlContext* CurrentGlContext() {
    EglState& s = State();
    if (s.simulateNoDevice) return nullptr;
    if (s.gl) {
        // Another library in the process may have switched contexts.
        if (eglGetCurrentContext() != s.context) eglMakeCurrent(s.display, EGL_NO_SURFACE, EGL_NO_SURFACE, s.context);
        return s.gl.get();
    }
    if (s.failed || s.exited) return nullptr;
    if (!Create(s)) {
        s.failed = true;
        return nullptr;
    }
    return s.gl.get();
}

void SimulateNoGraphicsDevice(bool simulate) { State().simulateNoDevice = simulate; }

GlContext* LiveGlContext(uint64_t epoch) {
    EglState& s = State();
    if (!s.gl || s.gl->epoch != epoch) return nullptr;
    if (eglGetCurrentContext() != s.context) eglMakeCurrent(s.display, EGL_NO_SURFACE, EGL_NO_SURFACE, s.context);
    return s.gl.get();
}

void ReleaseGlContext() {
    EglState& s = State();
    if (s.gl) {
        if (eglGetCurrentContext() != s.context) eglMakeCurrent(s.display, EGL_NO_SURFACE, EGL_NO_SURFACE, s.context);
        s.gl->programs->Release();
        s.gl->textures->Release();
        for (Framebuffer& framebuffer : s.gl->spareFramebuffers) framebuffer.Destroy(s.gl->api);
        s.gl.reset();
    }
    Teardown(s);
}

}  // namespace q3::gl
