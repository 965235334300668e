#include "render/RenderPass.h"

#include <algorithm>
#include <cstdint>
#include <new>
#include <vector>

#include "core/Object.h"
#include "gl/GlRenderPass.h"
#include "gl/Renderer.h"
#include "gl/TextureCache.h"

namespace q3 {
namespace gl {

namespace {

TQ3Int32 tileSide = kDefaultTileSide;

// The largest side the current context can render into at once.
int32_t GlLimit() {
    GLint renderbuffer = 0, texture = 0, viewport[2] = {0, 0};
    glGetIntegerv(GL_MAX_RENDERBUFFER_SIZE, &renderbuffer);
    glGetIntegerv(GL_MAX_TEXTURE_SIZE, &texture);
    glGetIntegerv(GL_MAX_VIEWPORT_DIMS, viewport);
    int32_t side = INT32_MAX;
    for (GLint limit : {renderbuffer, texture, viewport[0], viewport[1]})
        if (limit > 0) side = std::min<int32_t>(side, limit);
    return side;
}

// Pieces of at most `side` that split `length` as evenly as they can.
int32_t Pieces(int32_t length, int32_t side) { return (length + side - 1) / side; }

// Tiles along a side at most: every tile is a traversal of the scene, and
// callers stop after 100 of them (the tiles grow instead).
constexpr int32_t kMaxTilesPerSide = 8;

// Clip space of the whole area to clip space of the tile: the tile's pixels
// keep the place (and the pixel centres) they have in the whole picture.
TQ3Matrix4x4 TileMatrix(const PixelRect& area, const PixelRect& tile) {
    // GL counts rows from the bottom.
    const double left = tile.x - area.x, bottom = (area.y + area.height) - (tile.y + tile.height);
    TQ3Matrix4x4 m{};
    m.value[0][0] = float(double(area.width) / tile.width);
    m.value[1][1] = float(double(area.height) / tile.height);
    m.value[3][0] = float((area.width - 2.0 * left) / tile.width - 1.0);
    m.value[3][1] = float((area.height - 2.0 * bottom) / tile.height - 1.0);
    m.value[2][2] = m.value[3][3] = 1.0f;
    return m;
}

}  // namespace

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
                         const TQ3Matrix4x4& worldToView, TQ3GroupObject lightGroup, TQ3Uns32 tile) {
    if (!target->RenderArea(&area_)) return false;
    const GlApi& api = gl_->api;

    // Up to two tiles' pixels a picture is drawn whole, as one tile (a
    // window's redraw stays one pass); beyond, the tiles' framebuffer is all
    // the picture needs beside its target.
    const int32_t limit = GlLimit(), side = std::clamp<int32_t>(tileSide, 1, limit);
    const bool whole = uint64_t(area_.width) * uint64_t(area_.height) <= 2 * uint64_t(side) * uint64_t(side) &&
                       area_.width <= limit && area_.height <= limit;
    auto pieces = [&](int32_t length) {
        return whole ? 1 : std::max(std::min(Pieces(length, side), kMaxTilesPerSide), Pieces(length, limit));
    };
    const int32_t columns = pieces(area_.width), rows = pieces(area_.height);
    tiles_ = TQ3Uns32(columns) * TQ3Uns32(rows);
    if (tile >= tiles_) {
        PostError(kQ3ErrorInvalidParameter);
        return false;
    }
    // Every tile gets a framebuffer of the same size (the last ones use part
    // of it), so one framebuffer serves them all.
    const int32_t tileWidth = Pieces(area_.width, columns), tileHeight = Pieces(area_.height, rows);
    const int32_t column = int32_t(tile % TQ3Uns32(columns)), row = int32_t(tile / TQ3Uns32(columns));
    tile_.x = area_.x + column * tileWidth;
    tile_.y = area_.y + row * tileHeight;
    tile_.width = std::min(tileWidth, area_.x + area_.width - tile_.x);
    tile_.height = std::min(tileHeight, area_.y + area_.height - tile_.y);

    auto& spares = gl_->spareFramebuffers;
    for (auto it = spares.begin(); it != spares.end(); ++it) {
        if (it->width == tileWidth && it->height == tileHeight) {
            framebuffer_ = *it;
            spares.erase(it);
            break;
        }
    }
    if (!framebuffer_.framebuffer && !framebuffer_.Create(api, tileWidth, tileHeight)) {
        PostError(kQ3ErrorOutOfMemory);
        return false;
    }

    // Engine frustum z runs from 0 at hither to -1 at yon; GL wants -1 to 1.
    TQ3Matrix4x4 toGl{};
    toGl.value[0][0] = toGl.value[1][1] = toGl.value[3][3] = 1.0f;
    toGl.value[2][2] = -2.0f;
    toGl.value[3][2] = -1.0f;
    worldToClip_ = wholeToClip_ = Multiply(worldToFrustum, toGl);
    if (tiles_ > 1) worldToClip_ = Multiply(worldToClip_, TileMatrix(area_, tile_));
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
        std::vector<uint8_t> rgba(size_t(tile_.width) * tile_.height * 4, 0);
        target->ReadPixels(tile_, rgba.data());
        std::vector<uint8_t> flipped(rgba.size());
        const size_t rowBytes = size_t(tile_.width) * 4;
        for (int32_t y = 0; y < tile_.height; ++y)
            std::copy_n(&rgba[size_t(y) * rowBytes], rowBytes, &flipped[size_t(tile_.height - 1 - y) * rowBytes]);
        glBindTexture(GL_TEXTURE_2D, framebuffer_.color);
        glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
        glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, tile_.width, tile_.height, GL_RGBA, GL_UNSIGNED_BYTE, flipped.data());
        glClear(GL_DEPTH_BUFFER_BIT);
    }
    return true;
}

// Passes may interleave (a capture inside another view's pass): every draw
// binds this pass's own framebuffer and lights.
void GlRenderPass::Bind() {
    gl_->api.BindFramebuffer(GL_FRAMEBUFFER, framebuffer_.framebuffer);
    glViewport(0, 0, tile_.width, tile_.height);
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
    const size_t row = size_t(tile_.width) * 4;
    // Read back a band of rows at a time: a big picture is not held twice.
    const int32_t bandRows = int32_t(std::clamp<size_t>((size_t{16} << 20) / std::max<size_t>(row, 1), 1, 16384));
    std::vector<uint8_t> pixels(row * size_t(std::min(bandRows, tile_.height)));
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    for (int32_t bottom = 0; bottom < tile_.height; bottom += bandRows) {
        const int32_t rows = std::min(bandRows, tile_.height - bottom);
        glReadPixels(0, bottom, tile_.width, rows, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
        // GL rows run bottom-up; targets are top-down.
        const PixelRect band{tile_.x, tile_.y + tile_.height - bottom - rows, tile_.width, rows};
        if (!target->WritePixels(band, pixels.data(), true)) {
            PostError(kQ3ErrorInvalidParameter);
            return kQ3Failure;
        }
    }
    return kQ3Success;
}


}  // namespace gl

void SetPictureTileSide(TQ3Int32 side) { gl::tileSide = side > 0 ? side : kDefaultTileSide; }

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
        if (!pass->Start(target, worldToFrustum, worldToView, setup.lightGroup, setup.tile)) return nullptr;
        return pass;
    } catch (const std::bad_alloc&) {
        PostError(kQ3ErrorOutOfMemory);
        return nullptr;
    }
}

}  // namespace q3
