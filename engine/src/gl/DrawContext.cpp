/*
 * Validates drawing targets, works out the rectangle to render in them and moves RGBA pixels to
 * and from a caller's pixmap or a window surface. The creation calls check the caller's record
 * before registering a context; later calls look the context up from its handle. RenderArea builds
 * on each target's TargetSize, and GetDrawContextArea hands its result out as floats. Reads and
 * writes clip the rectangle to the target first, so a pane may hang over the edges. A pixmap's
 * layout is checked at creation, while a window's surface is fetched and checked again on every
 * use.
 */
#include "gl/DrawContext.h"

#include <algorithm>
#include <cmath>
#include <memory>

#include "gl/PixelFormat.h"
#include "core/Engine.h"
#include "render/RenderPass.h"

namespace q3::gl {

namespace {

// The part of rect inside a width x height target, as offsets into rect.
struct Clip {
    int32_t x0, y0, x1, y1;  // target coordinates, half-open
    bool empty() const { return x1 <= x0 || y1 <= y0; }
};

// With a rect at (-10, 5) of 100 x 50 and a 64 x 48 target, this gives x 0 to 64 and y 5 to 48. A
// rect wholly outside comes back with an end at or before its start, which empty() reports.
Clip ClipTo(const PixelRect& rect, uint32_t width, uint32_t height) {
    Clip c{std::max(rect.x, 0), std::max(rect.y, 0), 0, 0};
    // The sum is made in 64 bits because x plus width can pass the 32-bit range; after the min it
    // fits again.
    c.x1 = static_cast<int32_t>(std::min<int64_t>(int64_t(rect.x) + rect.width, width));
    c.y1 = static_cast<int32_t>(std::min<int64_t>(int64_t(rect.y) + rect.height, height));
    return c;
}

// The row of a rect's pixel buffer that holds target row y.
int32_t SourceRow(const PixelRect& rect, int32_t y, bool bottomUp) {
    // For a rect at y 5 with height 50, target row 5 is buffer row 49 when bottomUp and row 0
    // otherwise. Bottom-up is the row order OpenGL reads back.
    return bottomUp ? rect.height - 1 - (y - rect.y) : y - rect.y;
}

// ReadPixels and WritePixels index the image from these fields with no checks of their own, so
// whatever they rely on has to be established here.
bool ValidPixmap(const TQ3Pixmap& p) {
    const int64_t type = RawEnum(p.pixelType), order = RawEnum(p.byteOrder);
    if (type < kQ3PixelTypeRGB32 || type > kQ3PixelTypeRGB24) return false;
    if (order != kQ3EndianBig && order != kQ3EndianLittle) return false;
    const uint32_t bytes = BytesPerPixel(p.pixelType);
    if (!p.image || p.width == 0 || p.height == 0) return false;
    if (p.width > kMaxTargetSide || p.height > kMaxTargetSide) return false;
    // pixelSize counts bits: a 3-byte pixel must say 24.
    if (p.pixelSize != bytes * 8) return false;
    // Rows may be padded but not shorter than their pixels. The product is taken in 64 bits so
    // that it cannot wrap and let a short row through.
    return uint64_t(p.rowBytes) >= uint64_t(p.width) * bytes;
}

bool ValidArea(const TQ3Area& a) {
    // The finite tests come first, then a strictly positive extent on both axes, so an empty or
    // reversed area is refused. Positions may be negative or lie beyond the target.
    return std::isfinite(a.min.x) && std::isfinite(a.min.y) && std::isfinite(a.max.x) && std::isfinite(a.max.y) &&
           a.max.x > a.min.x && a.max.y > a.min.y && std::fabs(a.min.x) < 1e7f && std::fabs(a.min.y) < 1e7f &&
           std::fabs(a.max.x) < 1e7f && std::fabs(a.max.y) < 1e7f;
}

bool ValidData(const TQ3DrawContextData& d) {
    const int64_t method = RawEnum(d.clearImageMethod);
    if (method != kQ3ClearMethodNone && method != kQ3ClearMethodWithColor) return false;
    // Flags must be exactly true or false; any other nonzero value is refused.
    for (int64_t flag : {RawEnum(d.paneState), RawEnum(d.maskState), RawEnum(d.doubleBufferState)})
        if (flag != kQ3False && flag != kQ3True) return false;
    // The pane is examined only when it is switched on, so a context can hold an unchecked pane
    // while paneState is off.
    return !d.paneState || ValidArea(d.pane);
}

// A valid surface of at least one pixel, or null.
OsSurface* SurfaceOf(HDC dc) {
    OsSurface* s = OsDC_Surface(dc);
    // Four bytes per pixel are assumed by the window read and write, hence the minimum row length.
    if (!s || !s->pixels || s->width <= 0 || s->height <= 0 || s->rowBytes < 4 * int64_t(s->width)) return nullptr;
    return s;
}

template <typename T>
bool NotNull(const T* pointer) {
    if (pointer) return true;
    PostError(kQ3ErrorNULLParameter);
    return false;
}

}  // namespace

DrawContext* DrawContextOf(TQ3DrawContextObject handle) { return Get<DrawContext>(handle, kQ3SharedTypeDrawContext); }

// Gives the rounded pane, or the whole target when no pane is on. The rect is not clipped to the
// target here; the pixel transfers do that. On failure an error is posted and *rect is left alone.
bool DrawContext::RenderArea(PixelRect* rect) const {
    uint32_t width = 0, height = 0;
    if (!TargetSize(&width, &height)) {
        PostError(kQ3ErrorInvalidParameter);
        return false;
    }
    if (!data.paneState) {
        *rect = {0, 0, int32_t(width), int32_t(height)};
        return true;
    }
    // Checked as floats first, so that rounding and the differences below
    // stay within 32 bits (and a NaN is refused).
    const float limit = float(1 << 24);
    for (float v : {data.pane.min.x, data.pane.min.y, data.pane.max.x, data.pane.max.y})
        if (!(std::fabs(v) <= limit)) {
            PostError(kQ3ErrorParameterOutOfRange);
            return false;
        }
    // Edges are rounded, not the size, so panes sharing an edge meet without gap or overlap. A
    // thin pane can vanish: 10.6 to 11.4 rounds to 11 and 11 and is refused below, although
    // ValidArea accepts it.
    const int32_t x0 = int32_t(std::lround(data.pane.min.x)), y0 = int32_t(std::lround(data.pane.min.y));
    const int32_t x1 = int32_t(std::lround(data.pane.max.x)), y1 = int32_t(std::lround(data.pane.max.y));
    // The tests for less than 1 must come first: a negative difference cast to unsigned would turn
    // into a huge size.
    if (x1 - x0 < 1 || y1 - y0 < 1 || uint32_t(x1 - x0) > kMaxTargetSide || uint32_t(y1 - y0) > kMaxTargetSide ||
        uint64_t(x1 - x0) * uint64_t(y1 - y0) > kMaxTargetPixels) {
        PostError(kQ3ErrorParameterOutOfRange);
        return false;
    }
    *rect = {x0, y0, x1 - x0, y1 - y0};
    return true;
}

bool PixmapDrawContext::TargetSize(uint32_t* width, uint32_t* height) const {
    *width = pixmap.width;
    *height = pixmap.height;
    return true;
}

// Fills only the part of rgba that overlaps the target; the remaining pixels keep what the caller
// put there.
bool PixmapDrawContext::ReadPixels(const PixelRect& rect, uint8_t* rgba) const {
    const Clip c = ClipTo(rect, pixmap.width, pixmap.height);
    const uint32_t bytes = BytesPerPixel(pixmap.pixelType);
    const auto* image = static_cast<const uint8_t*>(pixmap.image);
    // The empty() test matters when only the x range is empty: rows would still be visited, and
    // the negative width would become a huge unsigned count.
    for (int32_t y = c.y0; y < c.y1 && !c.empty(); ++y) {
        const uint8_t* src = image + size_t(y) * pixmap.rowBytes + size_t(c.x0) * bytes;
        // The buffer is packed at rect.width pixels per row. With the rect at (-10, 5), 100 wide,
        // target row 6 starts at (1 * 100 + 10) * 4 = byte 440.
        uint8_t* dst = rgba + (size_t(y - rect.y) * rect.width + (c.x0 - rect.x)) * 4;
        DecodeRow(src, pixmap.pixelType, pixmap.byteOrder, uint32_t(c.x1 - c.x0), dst);
    }
    return true;
}

bool PixmapDrawContext::WritePixels(const PixelRect& rect, const uint8_t* rgba, bool bottomUp) {
    const Clip c = ClipTo(rect, pixmap.width, pixmap.height);
    const uint32_t bytes = BytesPerPixel(pixmap.pixelType);
    auto* image = static_cast<uint8_t*>(pixmap.image);
    for (int32_t y = c.y0; y < c.y1 && !c.empty(); ++y) {
        uint8_t* dst = image + size_t(y) * pixmap.rowBytes + size_t(c.x0) * bytes;
        const uint8_t* src = rgba + (size_t(SourceRow(rect, y, bottomUp)) * rect.width + (c.x0 - rect.x)) * 4;
        EncodeRow(src, uint32_t(c.x1 - c.x0), pixmap.pixelType, pixmap.byteOrder, dst);
    }
    return true;
}

bool WindowDrawContext::TargetSize(uint32_t* width, uint32_t* height) const {
    OsSurface* s = SurfaceOf(dc);
    // False here makes RenderArea post its error, so a surface that has become unusable since
    // creation shows up on the next use.
    if (!s || uint32_t(s->width) > kMaxTargetSide || uint32_t(s->height) > kMaxTargetSide) return false;
    *width = uint32_t(s->width);
    *height = uint32_t(s->height);
    return true;
}

// Window surfaces hold B, G, R, A bytes: the little-endian ARGB32 layout.
bool WindowDrawContext::ReadPixels(const PixelRect& rect, uint8_t* rgba) const {
    OsSurface* s = SurfaceOf(dc);
    if (!s) return false;
    const Clip c = ClipTo(rect, uint32_t(s->width), uint32_t(s->height));
    for (int32_t y = c.y0; y < c.y1 && !c.empty(); ++y) {
        const uint8_t* src = s->pixels + size_t(y) * s->rowBytes + size_t(c.x0) * 4;
        uint8_t* dst = rgba + (size_t(y - rect.y) * rect.width + (c.x0 - rect.x)) * 4;
        DecodeRow(src, kQ3PixelTypeARGB32, kQ3EndianLittle, uint32_t(c.x1 - c.x0), dst);
    }
    return true;
}

bool WindowDrawContext::WritePixels(const PixelRect& rect, const uint8_t* rgba, bool bottomUp) {
    OsSurface* s = SurfaceOf(dc);
    if (!s) return false;
    const Clip c = ClipTo(rect, uint32_t(s->width), uint32_t(s->height));
    for (int32_t y = c.y0; y < c.y1 && !c.empty(); ++y) {
        uint8_t* dst = s->pixels + size_t(y) * s->rowBytes + size_t(c.x0) * 4;
        const uint8_t* src = rgba + (size_t(SourceRow(rect, y, bottomUp)) * rect.width + (c.x0 - rect.x)) * 4;
        EncodeRow(src, uint32_t(c.x1 - c.x0), kQ3PixelTypeARGB32, kQ3EndianLittle, dst);
    }
    return true;
}

}  // namespace q3::gl

namespace q3 {

// Reports the area in whole pixels as rendering uses it, not the stored pane: 10.4 to 20.6 comes
// out as 10 to 21.
bool GetDrawContextArea(TQ3DrawContextObject drawContext, TQ3Area* area) {
    gl::DrawContext* context = gl::DrawContextOf(drawContext);
    if (!context || !area) return false;
    gl::PixelRect rect;
    if (!context->RenderArea(&rect)) return false;
    area->min = {float(rect.x), float(rect.y)};
    area->max = {float(rect.x + rect.width), float(rect.y + rect.height)};
    return true;
}

}  // namespace q3

using namespace q3;
using namespace q3::gl;

extern "C" {

Q3_EXTERN TQ3DrawContextObject Q3PixmapDrawContext_New(const TQ3PixmapDrawContextData* data) {
    if (!NotNull(data)) return 0;
    if (!ValidData(data->drawContextData) || !ValidPixmap(data->pixmap)) {
        PostError(kQ3ErrorInvalidParameter);
        return 0;
    }
    return Register(std::make_unique<PixmapDrawContext>(data->drawContextData, data->pixmap));
}

Q3_EXTERN TQ3DrawContextObject Q3Win32DCDrawContext_New(const TQ3Win32DCDrawContextData* data) {
    if (!NotNull(data)) return 0;
    if (!ValidData(data->drawContextData) || !SurfaceOf(data->hdc)) {
        PostError(kQ3ErrorInvalidParameter);
        return 0;
    }
    return Register(std::make_unique<WindowDrawContext>(data->drawContextData, data->hdc));
}

Q3_EXTERN TQ3ObjectType Q3DrawContext_GetType(TQ3DrawContextObject drawContext) {
    DrawContext* context = DrawContextOf(drawContext);
    return context ? context->LeafType() : kQ3ObjectTypeInvalid;
}

Q3_EXTERN TQ3Status Q3DrawContext_GetData(TQ3DrawContextObject drawContext, TQ3DrawContextData* data) {
    DrawContext* context = DrawContextOf(drawContext);
    // The handle is tested first, so the null-parameter error is posted only once the context has
    // been found. The other accessors keep this order.
    if (!context || !NotNull(data)) return kQ3Failure;
    *data = context->data;
    return kQ3Success;
}

Q3_EXTERN TQ3Status Q3DrawContext_SetClearImageColor(TQ3DrawContextObject drawContext, const TQ3ColorARGB* color) {
    DrawContext* context = DrawContextOf(drawContext);
    if (!context || !NotNull(color)) return kQ3Failure;
    context->data.clearImageColor = *color;
    return kQ3Success;
}

Q3_EXTERN TQ3Status Q3DrawContext_GetClearImageColor(TQ3DrawContextObject drawContext, TQ3ColorARGB* color) {
    DrawContext* context = DrawContextOf(drawContext);
    if (!context || !NotNull(color)) return kQ3Failure;
    *color = context->data.clearImageColor;
    return kQ3Success;
}

// Setting a pane also turns the pane state on, so the pane takes effect.
Q3_EXTERN TQ3Status Q3DrawContext_SetPane(TQ3DrawContextObject drawContext, const TQ3Area* pane) {
    DrawContext* context = DrawContextOf(drawContext);
    if (!context || !NotNull(pane)) return kQ3Failure;
    // A refused pane leaves the stored pane and its state as they were. Acceptance does not
    // promise a drawable size, since RenderArea applies the pixel limits later.
    if (!ValidArea(*pane)) {
        PostError(kQ3ErrorInvalidParameter);
        return kQ3Failure;
    }
    context->data.pane = *pane;
    context->data.paneState = kQ3True;
    return kQ3Success;
}

// Returns the stored pane unrounded, whether or not paneState is on.
Q3_EXTERN TQ3Status Q3DrawContext_GetPane(TQ3DrawContextObject drawContext, TQ3Area* pane) {
    DrawContext* context = DrawContextOf(drawContext);
    if (!context || !NotNull(pane)) return kQ3Failure;
    *pane = context->data.pane;
    return kQ3Success;
}

}  // extern "C"
