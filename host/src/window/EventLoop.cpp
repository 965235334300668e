/*
 * Runs the rounds of the event loop on the calling thread. Each round drains the screen's queued
 * events through Dispatch, then runs the frame function if there is one, then presents the shown
 * windows. A false answer from a handler travels back through Dispatch and ends the loop at once,
 * while a stop request goes through the shared flag gStop, tested between events and before the
 * frame.
 */
#include "window/EventLoop.h"

#include <chrono>
#include <thread>

namespace orvex::host {

namespace {

bool gStop = false;

// A round lasts at least this long while a frame function runs, so an
// animation takes its time rather than every core.
constexpr auto kFrame = std::chrono::milliseconds(16);
// Without a frame function the loop only looks round this often.
constexpr int kIdleWaitMs = 100;

// Returns false only when a handler does; events that are ignored, or whose window is gone or
// closing, return true so the loop goes on.
bool Dispatch(LoopHandlers& handlers, const ScreenEvent& e) {
    Window* window = Window::FromScreenId(e.windowId);
    if (!window || window->IsClosing()) return true;
    window->mouse.shift = e.shift;
    switch (e.kind) {
        case ScreenEvent::Kind::MouseDown:
            // One button at a time: the first one pressed owns the drag.
            if (window->mouse.button != 0) return true;
            window->mouse.button = e.button;
            window->MouseDown(e.x, e.y);
            return handlers.AfterMouse();
        case ScreenEvent::Kind::MouseMove:
            if (window->mouse.button == 0) return true;
            window->MouseDrag(e.x, e.y);
            return handlers.AfterMouse();
        case ScreenEvent::Kind::MouseUp:
            // Only the button that owns the drag ends it: with 1 held, a release of 3 changes
            // nothing.
            if (window->mouse.button != e.button) return true;
            window->MouseUp(e.x, e.y);
            window->mouse.button = 0;
            return handlers.AfterMouse();
        case ScreenEvent::Kind::Wheel:
            return handlers.Wheel(*window, e);
        case ScreenEvent::Kind::Key:
            return handlers.Key(*window, e);
        case ScreenEvent::Kind::Resized: {
            // An event repeating the current size stops here, so Resized runs only after a real
            // change.
            if (e.width == window->Width() && e.height == window->Height()) return true;
            std::string error;
            if (!window->Resize(e.width, e.height, &error)) return true;
            return handlers.Resized(*window);
        }
        case ScreenEvent::Kind::CloseRequest:
            return handlers.CloseRequested(*window);
        case ScreenEvent::Kind::Drop:
            return handlers.Dropped(*window, e.text);
        case ScreenEvent::Kind::Exposed:
            return true;
    }
    return true;
}

void PresentAll() {
    // Presenting may run redraw handlers, which may open or close windows.
    Window::ForEachShown([](Window& w) { w.Present(); });
}

}  // namespace

bool AnyWindowShown() {
    bool any = false;
    Window::ForEachShown([&](Window&) { any = true; });
    return any;
}

void StopEventLoop() { gStop = true; }

void RunEventLoop(LoopHandlers& handlers) {
    // Needed because the early returns below skip the reset at the end; it also drops a stop
    // requested before the loop began.
    gStop = false;
    auto last = std::chrono::steady_clock::now();
    while (!gStop && AnyWindowShown()) {
        const auto roundStart = std::chrono::steady_clock::now();
        ScreenEvent e;
        bool first = true;
        // Only a round's first read may wait, up to 100 ms and without a frame function; later
        // reads take what is already queued.
        while (!gStop && ScreenWindow::Next(e, first && !handlers.HasFrame() ? kIdleWaitMs : 0)) {
            first = false;
            if (!Dispatch(handlers, e)) return;
        }
        if (gStop) break;
        if (handlers.HasFrame()) {
            const auto now = std::chrono::steady_clock::now();
            const double seconds = std::chrono::duration<double>(now - last).count();
            last = now;
            if (!handlers.Frame(seconds)) return;
        }
        PresentAll();
        if (handlers.HasFrame()) {
            const auto spent = std::chrono::steady_clock::now() - roundStart;
            // A round that took 5 ms sleeps 11 more; one of 16 ms or longer doesn't sleep.
            if (spent < kFrame) std::this_thread::sleep_for(kFrame - spent);
        }
    }
    gStop = false;
}

}  // namespace orvex::host
