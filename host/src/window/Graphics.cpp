/*
 * Gives drawing behaviours a device context in window coordinates and copies pictures onto
 * surfaces. A GraphicsContext lives for one behaviour call: its constructor makes an overlay and
 * registers the object, the module draws through the DC, and the destructor moves the drawn pixels
 * to the control's surface. DrawPictureOnSurface writes straight into whichever surface it is
 * given, marking pixels opaque so that the destructor's alpha test picks them up.
 */
#include <algorithm>
#include <set>

#include "picture/Picture.h"
#include "window/Window.h"

namespace orvex::host {

namespace {

std::set<GraphicsContext*>& LiveGraphics() {
    static std::set<GraphicsContext*> live;
    return live;
}

}  // namespace

GraphicsContext::GraphicsContext(const NIMBRect& bounds, HWND target) : bounds_(bounds), target_(target) {
    // Drawing lands on a transparent overlay spanning window coordinates up
    // to the control's far corner; what was drawn is moved onto the control
    // surface afterwards, so pixels the engine rendered there stay.
    int32_t w = std::clamp<int32_t>(bounds.right, 1, PictureImage::kMaxSide);
    // Bounds with left 100, top 50, right 180 and bottom 90 give an overlay of 180 x 90. A far
    // corner at or below 0 still gives one pixel, so the size stays valid.
    int32_t h = std::clamp<int32_t>(bounds.bottom, 1, PictureImage::kMaxSide);
    overlay_ = OsWindow_New(w, h);
    if (overlay_) dc_ = GetDC(overlay_);
    LiveGraphics().insert(this);
}

GraphicsContext::~GraphicsContext() {
    LiveGraphics().erase(this);
    // Both surfaces are looked up here and not kept from the constructor, because handles made
    // during the behaviour can move surface addresses.
    OsSurface* overlay = OsWindow_Surface(overlay_);
    OsSurface* target = OsWindow_Surface(target_);
    if (overlay && target) {
        const NIMBRect& b = bounds_;
        for (int32_t ty = 0; ty < target->height; ++ty) {
            // With bounds at left 100, top 50, target pixel (0, 0) reads overlay pixel (100, 50).
            // Looping over the target is what clips drawing outside the bounds.
            int32_t oy = b.top + ty;
            if (oy < 0 || oy >= overlay->height) continue;
            for (int32_t tx = 0; tx < target->width; ++tx) {
                int32_t ox = b.left + tx;
                if (ox < 0 || ox >= overlay->width) continue;
                const uint8_t* s = overlay->pixels + size_t(oy) * overlay->rowBytes + size_t(ox) * 4;
                // Alpha 0 means untouched, so the control keeps its old pixel. Any other alpha
                // replaces the pixel in full, without blending.
                if (s[3] == 0) continue;
                uint8_t* d = target->pixels + size_t(ty) * target->rowBytes + size_t(tx) * 4;
                d[0] = s[0];
                d[1] = s[1];
                d[2] = s[2];
                d[3] = 255;
            }
        }
    }
    if (dc_) ReleaseDC(overlay_, dc_);
    OsWindow_Dispose(overlay_);
}

GraphicsContext* GraphicsContext::From(ObjectRef graphics) {
    auto* g = reinterpret_cast<GraphicsContext*>(graphics);
    // The pointer is only compared until it is found in the set, so a stale or foreign value is
    // not dereferenced.
    return LiveGraphics().count(g) ? g : nullptr;
}

void DrawPictureOnSurface(OsSurface& surface, ObjectRef picture, const NIMBRect& rect) {
    const PictureImage* image = PictureImageOf(picture);
    if (!image) return;
    const PictureImage* mask = PictureImageOf(PictureMaskOf(picture));
    // A mask takes precedence: the white test applies only to pictures without one.
    bool whiteClear = !mask && PictureTransparentOf(picture) == 1;
    int32_t rw = int32_t(rect.right) - rect.left, rh = int32_t(rect.bottom) - rect.top;
    if (rw <= 0 || rh <= 0) return;
    int32_t x0 = std::max<int32_t>(rect.left, 0), x1 = std::min<int32_t>(rect.right, surface.width);
    int32_t y0 = std::max<int32_t>(rect.top, 0), y1 = std::min<int32_t>(rect.bottom, surface.height);
    for (int32_t y = y0; y < y1; ++y) {
        int32_t sy = int32_t(int64_t(y - rect.top) * image->Height() / rh);
        for (int32_t x = x0; x < x1; ++x) {
            // Offsets count from the unclipped rect.left, so clipping at the surface edge does not
            // shift the picture. A 10-pixel-wide picture in a 20-wide rectangle maps column 5 to 2
            // and column 19 to 9.
            int32_t sx = int32_t(int64_t(x - rect.left) * image->Width() / rw);
            const uint8_t* s = image->PixelAt(sx, sy);
            // A white mask pixel is clear; a mask smaller than the picture
            // leaves the rest opaque.
            if (mask && mask->Contains(sx, sy) && mask->PixelAt(sx, sy)[1] >= 128) continue;
            if (whiteClear && s[0] == 255 && s[1] == 255 && s[2] == 255) continue;
            uint8_t* d = surface.pixels + size_t(y) * surface.rowBytes + size_t(x) * 4;
            d[0] = s[0];
            d[1] = s[1];
            d[2] = s[2];
            d[3] = 255;
        }
    }
}

}  // namespace orvex::host
