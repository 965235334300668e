#include "window/Screen.h"

#include <SDL.h>
#include <SDL_syswm.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>

namespace orvex::host {

namespace {

int gOpenWindows = 0;

bool Set(const char* name) {
    const char* value = std::getenv(name);
    return value != nullptr && *value != '\0';
}

// Video starts with the first shown window and stops with the last, so a
// script that shows none never talks to a display.
bool StartVideo(std::string* error) {
    if (gOpenWindows++ > 0) return true;
    // The process keeps its own signal handling (Ctrl-C still ends it), and
    // the picture goes to the window through a plain framebuffer, not GL:
    // the engine's GL context stays the only one.
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
    SDL_SetHint(SDL_HINT_MOUSE_FOCUS_CLICKTHROUGH, "1");
    SDL_SetHint(SDL_HINT_VIDEO_ALLOW_SCREENSAVER, "1");
    SDL_SetHint(SDL_HINT_QUIT_ON_LAST_WINDOW_CLOSE, "0");
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
        if (error) *error = std::string("cannot open the display: ") + SDL_GetError();
        --gOpenWindows;
        return false;
    }
    return true;
}

void StopVideo() {
    if (--gOpenWindows > 0) return;
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
    SDL_Quit();
}

std::string KeyName(SDL_Keycode key) {
    std::string name = SDL_GetKeyName(key);
    for (char& c : name) c = char(std::tolower(static_cast<unsigned char>(c)));
    return name;
}

// A key carries the modifiers of its own moment; other events the state
// when they were read.
void Modifiers(ScreenEvent& e, int mods = SDL_GetModState()) {
    e.shift = (mods & KMOD_SHIFT) != 0;
    e.ctrl = (mods & KMOD_CTRL) != 0;
    e.alt = (mods & KMOD_ALT) != 0;
}

// Our event for an SDL one; false for those the host has no use for.
bool Translate(const SDL_Event& in, ScreenEvent& out) {
    out = ScreenEvent{};
    switch (in.type) {
        case SDL_MOUSEBUTTONDOWN:
        case SDL_MOUSEBUTTONUP:
            out.kind = in.type == SDL_MOUSEBUTTONDOWN ? ScreenEvent::Kind::MouseDown : ScreenEvent::Kind::MouseUp;
            out.windowId = in.button.windowID;
            out.x = in.button.x;
            out.y = in.button.y;
            out.button = in.button.button == SDL_BUTTON_LEFT ? 1 : in.button.button == SDL_BUTTON_MIDDLE ? 2
                       : in.button.button == SDL_BUTTON_RIGHT ? 3 : 0;
            Modifiers(out);
            return out.button != 0;
        case SDL_MOUSEMOTION:
            out.kind = ScreenEvent::Kind::MouseMove;
            out.windowId = in.motion.windowID;
            out.x = in.motion.x;
            out.y = in.motion.y;
            Modifiers(out);
            return true;
        case SDL_MOUSEWHEEL:
            out.kind = ScreenEvent::Kind::Wheel;
            out.windowId = in.wheel.windowID;
            out.x = in.wheel.mouseX;
            out.y = in.wheel.mouseY;
            out.steps = in.wheel.direction == SDL_MOUSEWHEEL_FLIPPED ? -in.wheel.y : in.wheel.y;
            Modifiers(out);
            return out.steps != 0;
        case SDL_KEYDOWN:
            // A modifier pressed alone is no key of its own: it comes with the next one.
            if (in.key.keysym.sym == SDLK_LSHIFT || in.key.keysym.sym == SDLK_RSHIFT ||
                in.key.keysym.sym == SDLK_LCTRL || in.key.keysym.sym == SDLK_RCTRL ||
                in.key.keysym.sym == SDLK_LALT || in.key.keysym.sym == SDLK_RALT ||
                in.key.keysym.sym == SDLK_LGUI || in.key.keysym.sym == SDLK_RGUI || in.key.keysym.sym == SDLK_MODE)
                return false;
            out.kind = ScreenEvent::Kind::Key;
            out.windowId = in.key.windowID;
            out.text = KeyName(in.key.keysym.sym);
            Modifiers(out, in.key.keysym.mod);
            return !out.text.empty();
        case SDL_DROPFILE:
            out.kind = ScreenEvent::Kind::Drop;
            out.windowId = in.drop.windowID;
            out.text = in.drop.file ? in.drop.file : "";
            SDL_free(in.drop.file);
            return !out.text.empty();
        case SDL_WINDOWEVENT:
            out.windowId = in.window.windowID;
            switch (in.window.event) {
                case SDL_WINDOWEVENT_SIZE_CHANGED:
                    out.kind = ScreenEvent::Kind::Resized;
                    out.width = in.window.data1;
                    out.height = in.window.data2;
                    return true;
                case SDL_WINDOWEVENT_CLOSE:
                    out.kind = ScreenEvent::Kind::CloseRequest;
                    return true;
                case SDL_WINDOWEVENT_EXPOSED:
                    out.kind = ScreenEvent::Kind::Exposed;
                    return true;
                default:
                    return false;
            }
        default:
            return false;
    }
}

}  // namespace

bool DisplayAvailable() { return Set("DISPLAY") || Set("WAYLAND_DISPLAY"); }

std::unique_ptr<ScreenWindow> ScreenWindow::Open(const std::string& title, int32_t width, int32_t height,
                                                 std::string* error) {
    if (!DisplayAvailable()) {
        if (error) *error = "no display";
        return nullptr;
    }
    if (!StartVideo(error)) return nullptr;
    std::unique_ptr<ScreenWindow> screen(new ScreenWindow);
    SDL_Window* window = SDL_CreateWindow(title.c_str(), SDL_WINDOWPOS_UNDEFINED, SDL_WINDOWPOS_UNDEFINED, width,
                                          height, SDL_WINDOW_RESIZABLE);
    if (!window) {
        if (error) *error = std::string("cannot open a window: ") + SDL_GetError();
        StopVideo();
        return nullptr;
    }
    screen->window_ = window;
    screen->id_ = SDL_GetWindowID(window);
    return screen;
}

ScreenWindow::~ScreenWindow() {
    SDL_DestroyWindow(static_cast<SDL_Window*>(window_));
    StopVideo();
}

uint64_t ScreenWindow::NativeId() const {
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (!SDL_GetWindowWMInfo(static_cast<SDL_Window*>(window_), &info) || info.subsystem != SDL_SYSWM_X11) return 0;
    return uint64_t(info.info.x11.window);
}

void ScreenWindow::SetTitle(const std::string& title) {
    SDL_SetWindowTitle(static_cast<SDL_Window*>(window_), title.c_str());
}

bool ScreenWindow::Present(const uint8_t* pixels, size_t rowBytes, int32_t width, int32_t height) {
    auto* window = static_cast<SDL_Window*>(window_);
    SDL_Surface* surface = SDL_GetWindowSurface(window);
    if (!surface) return false;
    // The picture and the window may differ in size for a moment while a
    // resize is on its way; the shared corner is shown.
    const int w = std::min(width, surface->w), h = std::min(height, surface->h);
    if (SDL_MUSTLOCK(surface)) SDL_LockSurface(surface);
    // B, G, R, A bytes are ARGB8888 words on this little-endian target.
    int status = SDL_ConvertPixels(w, h, SDL_PIXELFORMAT_ARGB8888, pixels, int(rowBytes), surface->format->format,
                                   surface->pixels, surface->pitch);
    if (SDL_MUSTLOCK(surface)) SDL_UnlockSurface(surface);
    return status == 0 && SDL_UpdateWindowSurface(window) == 0;
}

bool ScreenWindow::Next(ScreenEvent& event, int timeoutMs) {
    if (gOpenWindows == 0) return false;
    // Polled, never SDL_WaitEventTimeout: its wake-up goes through a second
    // display connection to a window that may be gone by then, and an X
    // error there ends the process.
    const Uint64 until = SDL_GetTicks64() + Uint64(std::max(timeoutMs, 0));
    SDL_Event e;
    for (;;) {
        while (SDL_PollEvent(&e))
            if (Translate(e, event)) return true;
        if (SDL_GetTicks64() >= until) return false;
        SDL_Delay(5);
    }
}

}  // namespace orvex::host
