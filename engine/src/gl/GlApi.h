// The OpenGL entry points beyond 1.1, loaded through eglGetProcAddress when
// the context is made (framebuffer objects, shaders, vertex attributes).
#pragma once

#include <GL/gl.h>
#include <GL/glext.h>

namespace q3::gl {

// The one list of entry points, each a pointer type and a function name without its gl prefix.
// GlApi turns every entry into a member, and LoadApi in GlContext.cpp turns the same entry into a
// lookup, so one new line both declares and loads a function. X(PFNGLUSEPROGRAMPROC, UseProgram),
// for example, becomes the member UseProgram, filled from "glUseProgram". LoadApi fails when any
// lookup gives null, so an added function becomes a requirement for having a context at all.
#define ORVEX_GL_FUNCTIONS(X)                                  \
    X(PFNGLGENFRAMEBUFFERSPROC, GenFramebuffers)               \
    X(PFNGLDELETEFRAMEBUFFERSPROC, DeleteFramebuffers)         \
    X(PFNGLBINDFRAMEBUFFERPROC, BindFramebuffer)               \
    X(PFNGLFRAMEBUFFERTEXTURE2DPROC, FramebufferTexture2D)     \
    X(PFNGLFRAMEBUFFERRENDERBUFFERPROC, FramebufferRenderbuffer) \
    X(PFNGLCHECKFRAMEBUFFERSTATUSPROC, CheckFramebufferStatus) \
    X(PFNGLGENRENDERBUFFERSPROC, GenRenderbuffers)             \
    X(PFNGLDELETERENDERBUFFERSPROC, DeleteRenderbuffers)       \
    X(PFNGLBINDRENDERBUFFERPROC, BindRenderbuffer)             \
    X(PFNGLRENDERBUFFERSTORAGEPROC, RenderbufferStorage)       \
    X(PFNGLCREATESHADERPROC, CreateShader)                     \
    X(PFNGLDELETESHADERPROC, DeleteShader)                     \
    X(PFNGLSHADERSOURCEPROC, ShaderSource)                     \
    X(PFNGLCOMPILESHADERPROC, CompileShader)                   \
    X(PFNGLGETSHADERIVPROC, GetShaderiv)                       \
    X(PFNGLGETSHADERINFOLOGPROC, GetShaderInfoLog)             \
    X(PFNGLCREATEPROGRAMPROC, CreateProgram)                   \
    X(PFNGLDELETEPROGRAMPROC, DeleteProgram)                   \
    X(PFNGLATTACHSHADERPROC, AttachShader)                     \
    X(PFNGLBINDATTRIBLOCATIONPROC, BindAttribLocation)         \
    X(PFNGLLINKPROGRAMPROC, LinkProgram)                       \
    X(PFNGLGETPROGRAMIVPROC, GetProgramiv)                     \
    X(PFNGLGETPROGRAMINFOLOGPROC, GetProgramInfoLog)           \
    X(PFNGLUSEPROGRAMPROC, UseProgram)                         \
    X(PFNGLGETUNIFORMLOCATIONPROC, GetUniformLocation)         \
    X(PFNGLUNIFORM1IPROC, Uniform1i)                           \
    X(PFNGLUNIFORM1FPROC, Uniform1f)                           \
    X(PFNGLUNIFORM3FPROC, Uniform3f)                           \
    X(PFNGLUNIFORM4FPROC, Uniform4f)                           \
    X(PFNGLUNIFORM3FVPROC, Uniform3fv)                         \
    X(PFNGLUNIFORM4FVPROC, Uniform4fv)                         \
    X(PFNGLUNIFORMMATRIX3FVPROC, UniformMatrix3fv)             \
    X(PFNGLUNIFORMMATRIX4FVPROC, UniformMatrix4fv)             \
    X(PFNGLVERTEXATTRIBPOINTERPROC, VertexAttribPointer)       \
    X(PFNGLENABLEVERTEXATTRIBARRAYPROC, EnableVertexAttribArray) \
    X(PFNGLDISABLEVERTEXATTRIBARRAYPROC, DisableVertexAttribArray) \
    X(PFNGLVERTEXATTRIB3FPROC, VertexAttrib3f)                 \
    X(PFNGLVERTEXATTRIB2FPROC, VertexAttrib2f)                 \
    X(PFNGLACTIVETEXTUREPROC, ActiveTexture)                   \
    X(PFNGLGENERATEMIPMAPPROC, GenerateMipmap)                 \
    X(PFNGLBLENDFUNCSEPARATEPROC, BlendFuncSeparate)

// Every pointer is null until LoadApi has filled the table, so nothing may be called through it
// before then. Functions of GL 1.1, such as glGenTextures, are not in here and are called
// directly.
struct GlApi {
// The second macro argument is the member's name, which lets calls read like GL's own:
// api.UseProgram(id).
#define ORVEX_GL_DECLARE(type, name) type name = nullptr;
    ORVEX_GL_FUNCTIONS(ORVEX_GL_DECLARE)
#undef ORVEX_GL_DECLARE
};

}  // namespace q3::gl
