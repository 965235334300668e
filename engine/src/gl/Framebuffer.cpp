/*
 * Builds and frees the target a pass draws into: a nearest-filtered RGBA8 colour texture and a
 * 24-bit depth renderbuffer on one framebuffer object. A successful Create leaves that framebuffer
 * bound; a refused one runs Destroy.
 */
#include "gl/Framebuffer.h"

namespace q3::gl {

bool Framebuffer::Create(const GlApi& api, int32_t w, int32_t h) {
    // Errors left by earlier calls are drained, so the out-of-memory check below can only report
    // what this function caused.
    while (glGetError() != GL_NO_ERROR) {
    }
    width = w;
    height = h;
    glGenTextures(1, &color);
    glBindTexture(GL_TEXTURE_2D, color);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, w, h, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
    api.GenRenderbuffers(1, &depth);
    api.BindRenderbuffer(GL_RENDERBUFFER, depth);
    api.RenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH_COMPONENT24, w, h);
    api.GenFramebuffers(1, &framebuffer);
    api.BindFramebuffer(GL_FRAMEBUFFER, framebuffer);
    api.FramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, color, 0);
    api.FramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, depth);
    const bool complete = api.CheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
    if (!complete || glGetError() == GL_OUT_OF_MEMORY) {
        Destroy(api);
        return false;
    }
    return true;
}

// Zeroing the names makes a second call harmless: the tests then skip the deletions and only
// framebuffer 0 is bound again.
void Framebuffer::Destroy(const GlApi& api) {
    api.BindFramebuffer(GL_FRAMEBUFFER, 0);
    if (framebuffer) api.DeleteFramebuffers(1, &framebuffer);
    if (depth) api.DeleteRenderbuffers(1, &depth);
    if (color) glDeleteTextures(1, &color);
    framebuffer = color = depth = 0;
    width = height = 0;
}

}  // namespace q3::gl
