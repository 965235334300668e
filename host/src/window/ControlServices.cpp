// The graphics and control services a module looks up by name.
#include "Services.h"
#include "window/Window.h"

namespace orvex::host {

namespace {

HDC GraphicsDCService(NIMBObject graphics) {
    GraphicsContext* g = GraphicsContext::From(graphics);
    return g ? g->DC() : nullptr;
}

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

void InvalidateControlService(NIMBObject control) {
    if (ControlSlot* slot = Window::FindControl(control)) slot->invalid = true;
}

const ServiceRegistration kGraphicsDC("NIMBGraphicsDC", reinterpret_cast<void*>(&GraphicsDCService));
const ServiceRegistration kDrawPicture("drawPicturePrimitive", reinterpret_cast<void*>(&DrawPicturePrimitiveService));
const ServiceRegistration kBounds("GetControlBounds", reinterpret_cast<void*>(&GetControlBoundsService));
const ServiceRegistration kHandle("NIMBGetControlHandle", reinterpret_cast<void*>(&GetControlHandleService));
const ServiceRegistration kInvalidate("NIMBInvalidateControl", reinterpret_cast<void*>(&InvalidateControlService));

}  // namespace

}  // namespace orvex::host
