// The event loop of shown windows: the screen's mouse goes to the controls
// through the window's own mouse path (as Window::MouseDown and the rest),
// keys, the wheel, resizes, close requests and dropped files go to the
// caller's handlers, and every shown window is presented after each round.
// It runs until no shown window is left open, Stop is called, or a handler
// asks to end it.
#pragma once

#include <string>

#include "window/Window.h"

namespace orvex::host {

class LoopHandlers {
public:
    virtual ~LoopHandlers() = default;
    // Each answers false to end the loop (a handler failed).
    virtual bool Key(Window& window, const ScreenEvent& event) = 0;
    virtual bool Wheel(Window& window, const ScreenEvent& event) = 0;
    // The window already has its new size.
    virtual bool Resized(Window& window) = 0;
    // Closes the window unless the script keeps it open.
    virtual bool CloseRequested(Window& window) = 0;
    virtual bool Dropped(Window& window, const std::string& path) = 0;
    // After the mouse went to a control: false when a handler of the
    // control failed.
    virtual bool AfterMouse() = 0;
    // Once a round, with the seconds since the round before; false ends.
    virtual bool Frame(double seconds) = 0;
    // Whether Frame is worth calling: without it the loop sleeps until the
    // screen has something to say.
    virtual bool HasFrame() const = 0;
};

// Any window shown and still open.
bool AnyWindowShown();
void RunEventLoop(LoopHandlers& handlers);
// Ends the running loop once the handler under way returns.
void StopEventLoop();

}  // namespace orvex::host
