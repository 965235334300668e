// Draw contexts: where a rendering pass puts its pixels. A pixmap draw
// context writes into the caller's pixel buffer in its pixel type and byte
// order; a window (device context) draw context writes into the surface of
// its device context, read afresh at every pass since windows resize.
#pragma once

#include <cstdint>
#include <vector>

#include "Q3Engine.h"
#include "core/Object.h"

namespace q3::gl {

// Draw contexts refuse targets larger than this per side (the GL limit).
constexpr uint32_t kMaxTargetSide = 16384;
// A pane may not ask for more pixels than this (a 1 GiB framebuffer and read-back).
constexpr uint64_t kMaxTargetPixels = uint64_t(8192) * 8192;

// A rectangle of target pixels, rows counted from the top.
struct PixelRect {
    int32_t x = 0, y = 0;
    int32_t width = 0, height = 0;
};

class DrawContext : public Object {
public:
    DrawContext(TQ3ObjectType leaf, const TQ3DrawContextData& data)
        : Object({kQ3ObjectTypeShared, kQ3SharedTypeDrawContext, leaf}), data(data) {}

    // The target's size now; false when the target is gone or unusable.
    virtual bool TargetSize(uint32_t* width, uint32_t* height) const = 0;
    // Copies rect (clipped to the target) from/to R, G, B, A rows of
    // rect.width pixels, top-down (or bottom-up, as GL reads them). Pixels
    // outside the target are left alone.
    virtual bool ReadPixels(const PixelRect& rect, uint8_t* rgba) const = 0;
    virtual bool WritePixels(const PixelRect& rect, const uint8_t* rgba, bool bottomUp = false) = 0;

    // The pixels a pass renders: the pane when its state is on, else the whole
    // target. False (with the engine error set) when that is empty or too big.
    bool RenderArea(PixelRect* rect) const;

    TQ3DrawContextData data;
};

class PixmapDrawContext : public DrawContext {
public:
    PixmapDrawContext(const TQ3DrawContextData& data, const TQ3Pixmap& pixmap)
        : DrawContext(kQ3DrawContextTypePixmap, data), pixmap(pixmap) {}
    bool TargetSize(uint32_t* width, uint32_t* height) const override;
    bool ReadPixels(const PixelRect& rect, uint8_t* rgba) const override;
    bool WritePixels(const PixelRect& rect, const uint8_t* rgba, bool bottomUp) override;

    TQ3Pixmap pixmap;
};

class WindowDrawContext : public DrawContext {
public:
    WindowDrawContext(const TQ3DrawContextData& data, HDC dc) : DrawContext(kQ3DrawContextTypeWin32DC, data), dc(dc) {}
    bool TargetSize(uint32_t* width, uint32_t* height) const override;
    bool ReadPixels(const PixelRect& rect, uint8_t* rgba) const override;
    bool WritePixels(const PixelRect& rect, const uint8_t* rgba, bool bottomUp) override;

    HDC dc;
};

// The draw context behind a handle, or null with the engine error set.
DrawContext* DrawContextOf(TQ3DrawContextObject handle);

}  // namespace q3::gl
