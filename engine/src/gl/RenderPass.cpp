#include "render/RenderPass.h"

#include <algorithm>
#include <new>
#include <vector>

#include "core/Object.h"
#include "gl/GlRenderPass.h"
#include "gl/Renderer.h"
#include "gl/TextureCache.h"

namespace q3 {
namespace gl {

GlRenderPass::~GlRenderPass() {
    ReleaseDeferred();
    GlContext* gl = gl::LiveGlContext(epoch_);
    if (!gl) return;  // the context is gone, and every GL object with it
    if (lightTexture_) glDeleteTextures(1, &lightTexture_);
    if (framebuffer_.framebuffer) {
        gl->api.BindFramebuffer(GL_FRAMEBUFFER, 0);
        // Keep one framebuffer for the next pass; passes usually repeat a size.
        if (gl->spareFramebuffers.size() >= 2) {
            gl->spareFramebuffers.front().Destroy(gl->api);
            gl->spareFramebuffers.erase(gl->spareFramebuffers.begin());
        }
        gl->spareFramebuffers.push_back(framebuffer_);
    }
}

bool GlRenderPass::Start(gl::DrawContext* target, const TQ3Matrix4x4& worldToFrustum,
                         const TQ3Matrix4x4& worldToView, TQ3GroupObject lightGroup) {
    if (!target->RenderArea(&area_)) return false;
    const GlApi& api = gl_->api;

    auto& spares = gl_->spareFramebuffers;
    for (auto it = spares.begin(); it != spares.end(); ++it) {
        if (it->width == area_.width && it->height == area_.height) {
            framebuffer_ = *it;
            spares.erase(it);
            break;
        }
    }
    if (!framebuffer_.framebuffer && !framebuffer_.Create(api, area_.width, area_.height)) {
        PostError(kQ3ErrorOutOfMemory);
        return false;
    }

    // Engine frustum z runs from 0 at hither to -1 at yon; GL wants -1 to 1.
    TQ3Matrix4x4 toGl{};
    toGl.value[0][0] = toGl.value[1][1] = toGl.value[3][3] = 1.0f;
    toGl.value[2][2] = -2.0f;
    toGl.value[3][2] = -1.0f;
    worldToClip_ = Multiply(worldToFrustum, toGl);
    for (int i = 0; i < 4; ++i) eyeDepth_[i] = -worldToView.value[i][2];

    gl::CollectLights(lightGroup, &lights_);
    if (lights_.useTable) {
        glGenTextures(1, &lightTexture_);
        glBindTexture(GL_TEXTURE_2D, lightTexture_);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, 0);
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA32F, GLsizei(lights_.tableWidth), GLsizei(lights_.tableHeight), 0,
                     GL_RGBA, GL_FLOAT, lights_.table.data());
    }

    Bind();
    const TQ3DrawContextData& data = target->data;
    if (data.clearImageMethod == kQ3ClearMethodWithColor) {
        const TQ3ColorARGB& c = data.clearImageColor;
        glClearColor(c.r, c.g, c.b, c.a);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    } else {
        // No clearing: draw over what the target already shows.
        std::vector<uint8_t> rgba(size_t(area_.width) * area_.height * 4, 0);
        target->ReadPixels(area_, rgba.data());
        std::vector<uint8_t> flipped(rgba.size());
        const size_t row = size_t(area_.width) * 4;
        for (int32_t y = 0; y < area_.height; ++y)
            std::copy_n(&rgba[size_t(y) * row], row, &flipped[size_t(area_.height - 1 - y) * row]);
        glBindTexture(GL_TEXTURE_2D, framebuffer_.color);
        glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
        glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, area_.width, area_.height, GL_RGBA, GL_UNSIGNED_BYTE, flipped.data());
        glClear(GL_DEPTH_BUFFER_BIT);
    }
    return true;
}

// Passes may interleave (a capture inside another view's pass): every draw
// binds this pass's own framebuffer and lights.
void GlRenderPass::Bind() {
    gl_->api.BindFramebuffer(GL_FRAMEBUFFER, framebuffer_.framebuffer);
    glViewport(0, 0, area_.width, area_.height);
    gl_->api.ActiveTexture(GL_TEXTURE0 + gl::kLightUnit);
    glBindTexture(GL_TEXTURE_2D, lightTexture_);
    gl_->api.ActiveTexture(GL_TEXTURE0 + gl::kTextureUnit);
    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_LESS);
    glDepthMask(GL_TRUE);
}

TQ3Status GlRenderPass::Finish() {
    if (!gl::LiveGlContext(epoch_)) {
        PostError(kQ3ErrorNoGraphicsDevice);
        return kQ3Failure;
    }
    gl::DrawContext* target = gl::DrawContextOf(target_);
    if (!target) return kQ3Failure;
    DrawDeferred();
    gl_->api.BindFramebuffer(GL_FRAMEBUFFER, framebuffer_.framebuffer);
    const size_t row = size_t(area_.width) * 4;
    // Read back a band of rows at a time: a big picture is not held twice.
    const int32_t bandRows = int32_t(std::clamp<size_t>((size_t{16} << 20) / std::max<size_t>(row, 1), 1, 16384));
    std::vector<uint8_t> pixels(row * size_t(std::min(bandRows, area_.height)));
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    for (int32_t bottom = 0; bottom < area_.height; bottom += bandRows) {
        const int32_t rows = std::min(bandRows, area_.height - bottom);
        glReadPixels(0, bottom, area_.width, rows, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
        // GL rows run bottom-up; targets are top-down.
        const PixelRect band{area_.x, area_.y + area_.height - bottom - rows, area_.width, rows};
        if (!target->WritePixels(band, pixels.data(), true)) {
            PostError(kQ3ErrorInvalidParameter);
            return kQ3Failure;
        }
    }
    return kQ3Success;
}


}  // namespace gl

std::unique_ptr<RenderPass> BeginRenderPass(const RenderSetup& setup) {
    gl::DrawContext* target = gl::DrawContextOf(setup.drawContext);
    if (!target) {
        PostError(kQ3ErrorNoDrawContext);
        return nullptr;
    }
    gl::Renderer* renderer = gl::RendererOf(setup.renderer);
    if (!renderer) {
        PostError(kQ3ErrorRendererNotSet);
        return nullptr;
    }
    TQ3Matrix4x4 worldToFrustum, worldToView;
    if (Q3Camera_GetWorldToFrustum(setup.camera, &worldToFrustum) != kQ3Success ||
        Q3Camera_GetWorldToView(setup.camera, &worldToView) != kQ3Success) {
        PostError(kQ3ErrorNoCamera);
        return nullptr;
    }
    gl::GlContext* gl = gl::CurrentGlContext();
    if (!gl) {
        PostError(kQ3ErrorNoGraphicsDevice);
        return nullptr;
    }
    ++gl->passSerial;
    gl->textures->Prune(gl->passSerial);
    try {
        auto pass = std::make_unique<gl::GlRenderPass>(gl, setup.drawContext, renderer->Wireframe());
        if (!pass->Start(target, worldToFrustum, worldToView, setup.lightGroup)) return nullptr;
        return pass;
    } catch (const std::bad_alloc&) {
        PostError(kQ3ErrorOutOfMemory);
        return nullptr;
    }
}

}  // namespace q3
