// The screen: host windows shown through SDL2 when a display exists. A
// shown window presents the same composed pixels as the window's picture;
// a window that is never shown needs no display and never starts SDL.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "Display.h"

namespace orvex::host {

// What the screen reports, in window coordinates of the shown window.
struct ScreenEvent {
    enum class Kind { MouseDown, MouseMove, MouseUp, Wheel, Key, Resized, CloseRequest, Drop, Exposed };
    Kind kind = Kind::Exposed;
    uint32_t windowId = 0;
    int32_t x = 0, y = 0;
    int32_t button = 0;     // 1 left, 2 middle, 3 right
    int32_t steps = 0;      // wheel: up (away from the user) is positive
    int32_t width = 0, height = 0;
    bool shift = false, ctrl = false, alt = false;
    std::string text;       // key name (lower case, as "q", "escape", "f1") or the dropped path
};

class ScreenWindow {
public:
    // Opens a window of that size on the display; nullptr with the reason.
    static std::unique_ptr<ScreenWindow> Open(const std::string& title, int32_t width, int32_t height,
                                              std::string* error);
    ~ScreenWindow();  // the last window closed ends the display connection
    ScreenWindow(const ScreenWindow&) = delete;
    ScreenWindow& operator=(const ScreenWindow&) = delete;

    uint32_t Id() const { return id_; }
    // The X11 window id (0 on other displays), for tools outside the process.
    uint64_t NativeId() const;
    void SetTitle(const std::string& title);
    // Shows B, G, R, A rows (as host pictures hold them) of the window's size.
    // false when the display refused them.
    bool Present(const uint8_t* pixels, size_t rowBytes, int32_t width, int32_t height);

    // The next event of any shown window, waiting at most timeoutMs (0: only
    // what has come). false when none came.
    static bool Next(ScreenEvent& event, int timeoutMs);

private:
    ScreenWindow() = default;
    void* window_ = nullptr;  // SDL_Window
    uint32_t id_ = 0;
};

}  // namespace orvex::host
