// A view that draws into a width x height RGB24 pixmap the caller owns: a
// camera at (0, 0, 12) looking at the origin with a 50 degree field, and
// the interactive renderer. Draw submits an object in one rendering pass,
// answering every retraverse the engine asks for.
#pragma once

#include <algorithm>
#include <cstdint>
#include <vector>

#include "Q3Engine.h"

namespace benchcommon {

class PixmapView {
public:
    PixmapView(std::vector<uint8_t>& pixels, uint32_t width, uint32_t height) {
        TQ3ViewAngleAspectCameraData cd{};
        cd.cameraData.placement = {{0, 0, 12}, {0, 0, 0}, {0, 1, 0}};
        cd.cameraData.range = {1.0f, 100.0f};
        cd.cameraData.viewPort = {{-1, 1}, 2, 2};
        cd.fov = 50.0f * kQ3Pi / 180.0f;
        cd.aspectRatioXToY = float(width) / float(height);
        camera_ = Q3ViewAngleAspectCamera_New(&cd);
        TQ3PixmapDrawContextData dd{};
        dd.drawContextData.clearImageMethod = kQ3ClearMethodWithColor;
        dd.drawContextData.clearImageColor = {0, 0.8f, 0.8f, 1.0f};
        pixels.resize(size_t(width) * height * 3);
        dd.pixmap = {pixels.data(), width, height, width * 3, 24, kQ3PixelTypeRGB24, kQ3EndianBig, kQ3EndianLittle};
        context_ = Q3PixmapDrawContext_New(&dd);
        renderer_ = Q3Renderer_NewFromType(kQ3RendererTypeInteractive);
        view_ = Q3View_New();
        Q3View_SetCamera(view_, camera_);
        Q3View_SetDrawContext(view_, context_);
        Q3View_SetRenderer(view_, renderer_);
    }
    ~PixmapView() {
        for (TQ3Object o : {view_, camera_, context_, renderer_})
            if (o) Q3Object_Dispose(o);
    }
    PixmapView(const PixmapView&) = delete;
    PixmapView& operator=(const PixmapView&) = delete;

    // False when the pass could not start; passes counts the traversals.
    bool Draw(TQ3Object object, int* passes = nullptr) {
        const bool ok = Q3View_StartRendering(view_) == kQ3Success;
        int count = 0;
        do {
            ++count;
            Q3Object_Submit(object, view_);
        } while (Q3View_EndRendering(view_) == kQ3ViewStatusRetraverse);
        if (passes) *passes = count;
        return ok;
    }

private:
    TQ3ViewObject view_ = 0;
    TQ3CameraObject camera_ = 0;
    TQ3DrawContextObject context_ = 0;
    TQ3RendererObject renderer_ = 0;
};

// The median and range of a handful of timings.
struct Spread {
    double median, low, high;
};

inline Spread SpreadOf(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return {v[v.size() / 2], v.front(), v.back()};
}

}  // namespace benchcommon
