#include "control/SpacePlaceholder.h"

#include <algorithm>

#include "OsWindows.h"
#include "plugin/HostServices.h"

namespace orvex {

namespace {

using MouseDownHandler = bool (*)(NIMBObject control, int32_t x, int32_t y);
using MouseHandler = void (*)(NIMBObject control, int32_t x, int32_t y);

}  // namespace

NIMBEventDefinition gViewEvents[3] = {
    Event<MouseDownHandler>("MouseDown(X As Integer, Y As Integer) As Boolean"),
    Event<MouseHandler>("MouseDrag(X As Integer, Y As Integer)"),
    Event<MouseHandler>("MouseUp(X As Integer, Y As Integer)"),
};

namespace {

enum MouseEvent : int { kMouseDown = 0, kMouseDrag = 1, kMouseUp = 2 };

// A window coordinate made relative to the control's edge; a point far
// outside the 16-bit window range saturates instead of wrapping.
int32_t Relative(int32_t coordinate, int16_t edge) {
    const int64_t d = int64_t{coordinate} - edge;
    return static_cast<int32_t>(std::clamp<int64_t>(d, INT32_MIN, INT32_MAX));
}

// Calls the script's handler, if any, with the point in control
// coordinates; only MouseDown has an answer (false without a handler).
bool RaiseMouseEvent(NIMBObject control, MouseEvent event, int32_t x, int32_t y) {
    void* handler = nimb::GetEventInstance(control, gViewEvents[event].hostWord);
    if (handler == nullptr) return false;
    NIMBRect bounds{};
    nimb::GetControlBounds(control, &bounds);
    x = Relative(x, bounds.left);
    y = Relative(y, bounds.top);
    if (event == kMouseDown) return reinterpret_cast<MouseDownHandler>(handler)(control, x, y);
    reinterpret_cast<MouseHandler>(handler)(control, x, y);
    return false;
}

// A one-pixel black frame around a fill of the sky colour, at the bounds.
void DrawPlaceholder(const NIMBRect& bounds, const OrvexSpaceData& view, NIMBObject graphics) {
    HDC dc = nimb::NIMBGraphicsDC(graphics);
    RECT r;
    SetRect(&r, bounds.left, bounds.top, bounds.right, bounds.bottom);
    FrameRect(dc, &r, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
    InflateRect(&r, -1, -1);
    const int32_t sky = view.SkyColor;
    HBRUSH fill = CreateSolidBrush(RGB((sky >> 16) & 0xFF, (sky >> 8) & 0xFF, sky & 0xFF));
    FillRect(dc, &r, fill);
    DeleteObject(fill);
}

}  // namespace

OrvexSpaceData* RunTimeView(NIMBObject control, NIMBObject graphics, NIMBRect& bounds) {
    OrvexSpaceData* view = SpaceRecord(control);
    if (view == nullptr) return nullptr;
    nimb::GetControlBounds(control, &bounds);
    if (nimb::NIMBinRuntime()) return view;
    DrawPlaceholder(bounds, *view, graphics);
    return nullptr;
}

bool ViewMouseDown(NIMBObject control, int32_t x, int32_t y) { return RaiseMouseEvent(control, kMouseDown, x, y); }

void ViewMouseDrag(NIMBObject control, int32_t x, int32_t y) { RaiseMouseEvent(control, kMouseDrag, x, y); }

void ViewMouseUp(NIMBObject control, int32_t x, int32_t y) { RaiseMouseEvent(control, kMouseUp, x, y); }

}  // namespace orvex
