// The graphics and control services a module looks up by name.
#include "Services.h"
#include "window/Window.h"

namespace orvex::host {

namespace {

// From looks the pointer up among live contexts, so a graphics object kept after its behaviour
// returned yields null once its context is gone.
HDC GraphicsDCService(NIMBObject graphics) {
    GraphicsContext* g = GraphicsContext::From(graphics);
    return g ? g->DC() : nullptr;
}

// The rectangle is in the coordinates of the surface behind dc; for a redraw's DC that is the
// overlay, hence window coordinates. The last argument is ignored.
void DrawPicturePrimitiveService(HDC dc, NIMBObject picture, const NIMBRect* rect, int32_t) {
    OsSurface* surface = OsDC_Surface(dc);
    if (!surface || !rect) return;
    DrawPictureOnSurface(*surface, picture, *rect);
}

void GetControlBoundsService(NIMBObject control, NIMBRect* bounds) {
    if (!bounds) return;
    ControlSlot* slot = Window::FindControl(control);
    *bounds = slot ? slot->bounds : NIMBRect{};
}

HWND GetControlHandleService(NIMBObject control) {
    ControlSlot* slot = Window::FindControl(control);
    return slot ? slot->surface : nullptr;
}

// Only sets the flag: the redraw behaviour runs later, from RedrawInvalid, Compose or a full
// Redraw.
void InvalidateControlService(NIMBObject control) {
    if (ControlSlot* slot = Window::FindControl(control)) slot->invalid = true;
}

ORVEX_SERVICE(kGraphicsDC, NIMBGraphicsDC, &GraphicsDCService);
ORVEX_SERVICE(kDrawPicture, drawPicturePrimitive, &DrawPicturePrimitiveService);
ORVEX_SERVICE(kBounds, GetControlBounds, &GetControlBoundsService);
ORVEX_SERVICE(kHandle, NIMBGetControlHandle, &GetControlHandleService);
ORVEX_SERVICE(kInvalidate, NIMBInvalidateControl, &InvalidateControlService);

}  // namespace

}  // namespace orvex::host
