// Host windows and the controls placed on them. A window is an os-shim
// surface; each control has its own child surface the size of its bounds
// (its window handle), into which it renders. The window's picture composes
// the child surfaces at their bounds.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Host.h"
#include "OsWindows.h"
#include "picture/PictureImage.h"
#include "nimb_plugin.h"
#include "window/Screen.h"

namespace orvex::host {

struct ControlSlot {
    ObjectRef instance = nullptr;  // one lock, held by the window
    uint64_t serial = 0;           // the instance's host serial
    NIMBRect bounds{};             // window coordinates
    HWND surface = nullptr;        // the control's own window
    bool invalid = true;           // needs a redraw before it is shown
    bool opened = false;

    // The instance is still the one the window took: a module that gave up
    // the window's lock has not destroyed it (or had its address reused).
    bool Alive() const;
};

class Window {
public:
    static constexpr uint32_t kBackground = 0xFFFFFF;

    // nullptr (with the reason) when a side is outside 1..16384.
    static std::unique_ptr<Window> Create(int32_t width, int32_t height, std::string* error);
    ~Window();  // closes the window if it is still open

    int32_t Width() const { return width_; }
    int32_t Height() const { return height_; }
    HWND Handle() const { return surface_; }
    // Closed, or asked to close while a behaviour runs: it takes no more work.
    bool IsClosing() const { return closed_ || closePending_; }

    // Adds an instance of a control class at the given bounds; the window
    // takes its own lock. The caller sets initial properties, then calls Open.
    ControlSlot* Add(ObjectRef control, int32_t left, int32_t top, int32_t width, int32_t height,
                     std::string* error);
    void Open(ControlSlot& slot);
    // Takes back a control that was never opened (its setup failed).
    void Remove(ObjectRef control);
    // Moves and resizes a control: its surface takes the new size (cleared)
    // and it is marked invalid. A side of 0 is allowed (a collapsed control).
    bool SetBounds(ControlSlot& slot, int32_t left, int32_t top, int32_t width, int32_t height,
                   std::string* error);

    // Every control's redraw behaviour; RedrawInvalid only those marked invalid.
    void Redraw();
    void RedrawInvalid();
    void RedrawControl(ControlSlot& slot);

    // Mouse in window coordinates. Down goes to the topmost control under the
    // point and captures the mouse until up; drag and up go to the capturing
    // control, or to the one under the point when nothing captured it.
    bool MouseDown(int32_t x, int32_t y);
    void MouseDrag(int32_t x, int32_t y);
    void MouseUp(int32_t x, int32_t y);

    // The control's draw-offscreen behaviour on a fresh white image of its
    // size; nullopt when it has none.
    std::optional<PictureImage> DrawOffscreen(ControlSlot& slot);

    // The window's pixels as B, G, R, A rows (alpha 255), redrawing invalid
    // controls first so the picture shows what the window would show.
    std::vector<uint8_t> Compose();

    // Shows the window on the display (once; later calls only retitle it).
    // false with the reason when there is no display or it refused.
    bool Show(const std::string& title, std::string* error);
    ScreenWindow* Screen() { return screen_.get(); }
    // Composes the window (as Compose) and shows it on the screen.
    void Present();
    // A new size for the window's own surface (the background shows where
    // no control stands); the controls keep their bounds.
    bool Resize(int32_t width, int32_t height, std::string* error);
    // The window under a shown window's id; nullptr when none.
    static Window* FromScreenId(uint32_t id);
    // Every window shown and not closing; the window still exists (a
    // handler may have closed and collected it since it was listed).
    static void ForEachShown(const std::function<void(Window&)>& fn);
    static bool IsLive(const Window* window);

    // The mouse as the screen reported it last: the button held (0 none,
    // 1 left, 2 middle, 3 right) and whether shift was down.
    struct MouseState {
        int32_t button = 0;
        bool shift = false;
    } mouse;

    // Runs the close behaviours once and releases the controls. Asked for
    // while a behaviour runs (a handler closing its window), it happens when
    // that behaviour has returned, unless evenWhileBusy: the process exits
    // from inside that behaviour, which never returns.
    void Close(bool evenWhileBusy = false);

    const std::vector<std::unique_ptr<ControlSlot>>& Controls() const { return controls_; }

    // The window holding a control instance, and its slot; nullptr when the
    // instance is on no open window.
    static ControlSlot* FindControl(ObjectRef instance);

private:
    Window() = default;
    ControlSlot* ControlAt(int32_t x, int32_t y);
    void ComposeInto(uint8_t* pixels, size_t rowBytes);
    void FillBackground();
    ControlSlot* Target(int32_t x, int32_t y);

    int32_t width_ = 0, height_ = 0;
    HWND surface_ = nullptr;
    bool closed_ = false;
    std::vector<std::unique_ptr<ControlSlot>> controls_;
    ControlSlot* capture_ = nullptr;
    int busy_ = 0;  // behaviours running
    bool closePending_ = false;
    std::unique_ptr<ScreenWindow> screen_;

    // Marks a behaviour call in progress.
    class Busy {
    public:
        explicit Busy(Window& w) : w_(w) { ++w_.busy_; }
        ~Busy();

    private:
        Window& w_;
    };
};

// Graphics objects handed to the redraw and draw-offscreen behaviours: a
// device context valid during the call. Draws land on the control's surface;
// the module draws in window coordinates (at its bounds), so the graphics
// context spans the window's coordinate space and is clipped to the bounds.
class GraphicsContext {
public:
    // Draws in window coordinates land on target, whose top left corner
    // stands at the bounds' top left.
    GraphicsContext(const NIMBRect& bounds, HWND target);
    ~GraphicsContext();  // moves what was drawn onto the target
    ObjectRef Object() { return reinterpret_cast<ObjectRef>(this); }
    HDC DC() const { return dc_; }
    static GraphicsContext* From(ObjectRef graphics);

private:
    NIMBRect bounds_;
    HWND target_;
    HWND overlay_ = nullptr;
    HDC dc_ = nullptr;
};

// Copies a picture's pixels into a surface rectangle, scaling to fit
// (nearest pixel); a mask or "Transparent" leaves the covered pixels alone.
void DrawPictureOnSurface(OsSurface& surface, ObjectRef picture, const NIMBRect& rect);

}  // namespace orvex::host
