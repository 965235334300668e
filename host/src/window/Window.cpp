/*
 * Keeps windows as pixel surfaces with a stack of child controls, routes redraw and mouse calls to
 * the controls' behaviours, and blends the results into one opaque picture. A control enters
 * through Add, which locks it, then Open; Close runs the close behaviours and gives the locks
 * back. Behaviours are outside code that may close, resize or add to the window they run in, so
 * each call made outside Close is counted by a Busy guard, and a close requested meanwhile waits
 * for the outermost one. A process-wide set of window pointers backs the static look-ups.
 */
#include "window/Window.h"

#include <algorithm>
#include <cstring>
#include <set>

#include "Services.h"
#include "picture/PictureImage.h"

namespace orvex::host {

namespace {

// Holds plain pointers and owns nothing: Create inserts a window once it is complete and the
// destructor erases it, so membership tells whether a pointer still names an existing window.
std::set<Window*>& OpenWindows() {
    static std::set<Window*> windows;
    return windows;
}

// Right and bottom are exclusive: with left 10 and right 30, x from 10 to 29 is inside. Neighbours
// sharing an edge never both claim a point, and a collapsed control contains none.
bool Inside(const NIMBRect& r, int32_t x, int32_t y) {
    return x >= r.left && x < r.right && y >= r.top && y < r.bottom;
}

// Guards the int16_t casts made when bounds are stored. The far edges are summed in 64 bits so
// they can't overflow: left 32000 with width 800 gives 32800, above 32767, and is refused although
// both inputs fit.
bool FitsRect(int32_t left, int32_t top, int32_t width, int32_t height, int32_t minSide = 1) {
    auto fits = [](int64_t v) { return v >= INT16_MIN && v <= INT16_MAX; };
    return width >= minSide && height >= minSide && width <= PictureImage::kMaxSide &&
           height <= PictureImage::kMaxSide && fits(left) && fits(top) && fits(int64_t(left) + width) &&
           fits(int64_t(top) + height);
}

}  // namespace

// Comparing serials catches a reused address: a slot that stored serial 7 is dead once the same
// pointer answers with 12. Close clears the instance, which makes a slot dead too.
bool ControlSlot::Alive() const { return instance && Host::Get().SerialOf(instance) == serial; }

std::unique_ptr<Window> Window::Create(int32_t width, int32_t height, std::string* error) {
    if (!PictureImage::ValidSize(width, height)) {
        if (error) *error = "window size " + std::to_string(width) + " x " + std::to_string(height) +
                            " is outside 1 to 16384 pixels a side";
        return nullptr;
    }
    std::unique_ptr<Window> window(new Window);
    window->surface_ = OsWindow_New(width, height);
    if (!window->surface_) {
        if (error) *error = "out of memory for a window";
        return nullptr;
    }
    window->width_ = width;
    window->height_ = height;
    window->FillBackground();
    OpenWindows().insert(window.get());
    return window;
}

// Writes the colour low byte first to match the B, G, R, A layout, so 0x112233 would be stored as
// 33, 22, 11, 255.
void Window::FillBackground() {
    OsSurface* s = OsWindow_Surface(surface_);
    for (int32_t y = 0; y < s->height; ++y)
        for (int32_t x = 0; x < s->width; ++x) {
            uint8_t* p = s->pixels + size_t(y) * s->rowBytes + size_t(x) * 4;
            p[0] = kBackground & 0xFF;
            p[1] = (kBackground >> 8) & 0xFF;
            p[2] = (kBackground >> 16) & 0xFF;
            p[3] = 255;
        }
}

bool Window::Resize(int32_t width, int32_t height, std::string* error) {
    if (IsClosing()) {
        if (error) *error = "the window is closed";
        return false;
    }
    if (!PictureImage::ValidSize(width, height)) {
        if (error) *error = "window size " + std::to_string(width) + " x " + std::to_string(height) +
                            " is outside 1 to 16384 pixels a side";
        return false;
    }
    if (!OsWindow_Resize(surface_, width, height)) {
        if (error) *error = "out of memory for a window";
        return false;
    }
    // The fields change only after the surface did, because ComposeInto copies width_ by height_
    // pixels out of it. A failed resize leaves the old size in force.
    width_ = width;
    height_ = height;
    FillBackground();
    return true;
}

bool Window::Show(const std::string& title, std::string* error) {
    if (IsClosing()) {
        if (error) *error = "the window is closed";
        return false;
    }
    if (screen_) {
        screen_->SetTitle(title);
        return true;
    }
    // A failed open leaves screen_ empty, so a later Show tries again instead of only setting a
    // title.
    screen_ = ScreenWindow::Open(title, width_, height_, error);
    if (!screen_) return false;
    Present();
    return true;
}

void Window::Present() {
    if (!screen_ || IsClosing()) return;
    RedrawInvalid();
    if (!screen_ || IsClosing()) return;  // a redraw handler closed it
    // Sized after the redraw, since a redraw handler may have resized the window.
    std::vector<uint8_t> pixels(size_t(width_) * size_t(height_) * 4);
    ComposeInto(pixels.data(), size_t(width_) * 4);
    screen_->Present(pixels.data(), size_t(width_) * 4, width_, height_);
}

// Works from a copy because fn may create or destroy windows, which would upset iteration over the
// set. Each pointer is checked again just before use; a window first shown during the pass is not
// visited.
void Window::ForEachShown(const std::function<void(Window&)>& fn) {
    std::vector<Window*> shown;
    for (Window* w : OpenWindows())
        if (w->screen_ && !w->IsClosing()) shown.push_back(w);
    for (Window* w : shown)
        if (IsLive(w)) fn(*w);
}

bool Window::IsLive(const Window* window) {
    // The set look-up compares the address alone and must stay first: only when it succeeds may
    // the pointer be dereferenced.
    return OpenWindows().count(const_cast<Window*>(window)) != 0 && window->screen_ && !window->IsClosing();
}

Window* Window::FromScreenId(uint32_t id) {
    for (Window* w : OpenWindows())
        if (w->screen_ && w->screen_->Id() == id) return w;
    return nullptr;
}

Window::~Window() {
    // Closing comes before the erase so that close behaviours can still find this window's
    // controls through FindControl.
    Close();
    OpenWindows().erase(this);
    OsWindow_Dispose(surface_);
}

ControlSlot* Window::Add(ObjectRef control, int32_t left, int32_t top, int32_t width, int32_t height,
                         std::string* error) {
    Host& host = Host::Get();
    const ClassInfo* cls = host.ClassOf(control);
    if (IsClosing()) {
        if (error) *error = "the window is closed";
        return nullptr;
    }
    if (!cls || !cls->isControl) {
        if (error) *error = "not a control instance";
        return nullptr;
    }
    if (!FitsRect(left, top, width, height)) {
        if (error) *error = "control bounds must have a positive size and fit 16-bit window coordinates";
        return nullptr;
    }
    // Searches all windows, not just this one, so an instance sits on one window at a time.
    if (FindControl(control)) {
        if (error) *error = "the control is already on a window";
        return nullptr;
    }
    auto slot = std::make_unique<ControlSlot>();
    slot->surface = OsWindow_New(width, height);
    if (!slot->surface) {
        if (error) *error = "out of memory for a control surface";
        return nullptr;
    }
    // NIMBRect takes top, left, bottom, right: left 10, top 20, size 100 x 50 becomes {20, 10, 70,
    // 110}.
    slot->bounds = NIMBRect{int16_t(top), int16_t(left), int16_t(top + height), int16_t(left + width)};
    slot->instance = control;
    slot->serial = host.SerialOf(control);
    // The lock is taken after the last check that can fail, so no error path has to release it.
    // The returned pointer survives later additions, as the vector holds pointers to slots rather
    // than the slots themselves.
    host.Lock(control);
    controls_.push_back(std::move(slot));
    return controls_.back().get();
}

void Window::Open(ControlSlot& slot) {
    if (slot.opened || IsClosing() || !slot.Alive()) return;
    // Set before the call so a nested Open does nothing, and set even without an open behaviour.
    // Close runs the close behaviour only for slots marked here.
    slot.opened = true;
    if (auto fn = reinterpret_cast<BehaviourFn>(Host::Get().Behaviour(slot.instance, kNIMBBehaviourOpen))) {
        Busy busy(*this);
        fn(slot.instance);
    }
}

Window::Busy::~Busy() {
    // With nested behaviours the count drops from 2 to 1 and nothing happens; only the outermost
    // guard performs the delayed close. That close frees the slots, so a caller must not touch its
    // slot after its guard has ended.
    if (--w_.busy_ == 0 && w_.closePending_) w_.Close();
}

void Window::Remove(ObjectRef control) {
    for (auto it = controls_.begin(); it != controls_.end(); ++it) {
        if ((*it)->instance != control || (*it)->opened) continue;
        // Ownership moves out before the erase so the slot outlives its list entry and can still
        // be compared with capture_, which would otherwise dangle.
        std::unique_ptr<ControlSlot> slot = std::move(*it);
        controls_.erase(it);
        if (capture_ == slot.get()) capture_ = nullptr;
        if (slot->Alive()) Host::Get().Unlock(control);
        OsWindow_Dispose(slot->surface);
        return;
    }
}

bool Window::SetBounds(ControlSlot& slot, int32_t left, int32_t top, int32_t width, int32_t height,
                       std::string* error) {
    if (IsClosing()) {
        if (error) *error = "the window is closed";
        return false;
    }
    if (!FitsRect(left, top, width, height, 0)) {
        if (error) *error = "control bounds must have a size of 0 or more and fit 16-bit window coordinates";
        return false;
    }
    // Resizing the surface first means a failure leaves the old bounds and the invalid mark
    // untouched.
    if (!OsWindow_Resize(slot.surface, width, height)) {
        if (error) *error = "out of memory for a control surface";
        return false;
    }
    slot.bounds = NIMBRect{int16_t(top), int16_t(left), int16_t(top + height), int16_t(left + width)};
    slot.invalid = true;
    return true;
}

void Window::RedrawControl(ControlSlot& slot) {
    // Cleared before the behaviour runs, so an invalidation made while drawing is kept for the
    // next pass.
    slot.invalid = false;
    if (!slot.Alive()) return;
    auto fn = reinterpret_cast<BehaviourGraphicsFn>(Host::Get().Behaviour(slot.instance, kNIMBBehaviourRedraw));
    if (!fn) return;
    Busy busy(*this);
    // Declared after the guard and therefore destroyed before it: the drawing reaches the surface
    // before a delayed close can dispose of that surface.
    GraphicsContext graphics(slot.bounds, slot.surface);
    fn(slot.instance, graphics.Object());
}

std::optional<PictureImage> Window::DrawOffscreen(ControlSlot& slot) {
    if (!slot.Alive()) return std::nullopt;
    auto fn = reinterpret_cast<BehaviourGraphicsFn>(
        Host::Get().Behaviour(slot.instance, kNIMBBehaviourDrawOffscreen));
    // Surface addresses move when the handle table grows: fetch them anew
    // after anything that makes handles.
    OsSurface* own = OsWindow_Surface(slot.surface);
    if (!fn || !own || IsClosing()) return std::nullopt;
    auto image = PictureImage::Create(own->width, own->height);
    if (!image) return std::nullopt;
    HWND target = OsWindow_New(own->width, own->height);
    if (!target) return std::nullopt;
    OsSurface* t = OsWindow_Surface(target);
    std::memcpy(t->pixels, image->Bits(), size_t(image->RowBytes()) * size_t(image->Height()));
    {
        Busy busy(*this);
        // The inner block ends the context, which moves the drawing onto target, before the pixels
        // are read. The guard ends there too and may close the window, so the code below uses only
        // target and image, not the slot.
        GraphicsContext graphics(slot.bounds, target);
        fn(slot.instance, graphics.Object());
    }
    t = OsWindow_Surface(target);
    for (int32_t y = 0; y < t->height; ++y)
        std::memcpy(image->PixelAt(0, y), t->pixels + size_t(y) * t->rowBytes, size_t(t->width) * 4);
    OsWindow_Dispose(target);
    return image;
}

void Window::Redraw() {
    if (IsClosing()) return;
    // A redraw handler may add controls; index rather than iterate.
    for (size_t i = 0; i < controls_.size(); ++i) RedrawControl(*controls_[i]);
}

void Window::RedrawInvalid() {
    if (IsClosing()) return;
    // The size is read on each pass because a handler may add controls, or close the window and
    // thereby empty the list.
    for (size_t i = 0; i < controls_.size(); ++i)
        if (controls_[i]->invalid) RedrawControl(*controls_[i]);
}

ControlSlot* Window::ControlAt(int32_t x, int32_t y) {
    // Searches backwards because ComposeInto paints in list order, so the control added last is
    // the one on top.
    for (auto it = controls_.rbegin(); it != controls_.rend(); ++it)
        if (Inside((*it)->bounds, x, y)) return it->get();
    return nullptr;
}

ControlSlot* Window::Target(int32_t x, int32_t y) { return capture_ ? capture_ : ControlAt(x, y); }

bool Window::MouseDown(int32_t x, int32_t y) {
    if (IsClosing()) return false;
    ControlSlot* slot = ControlAt(x, y);
    // Replaces any earlier capture, with nothing when no control was hit. The control captures the
    // mouse even if it has no mouse-down behaviour or returns false, so it still gets the drag and
    // the release.
    capture_ = slot;
    if (!slot || !slot->Alive()) return false;
    auto fn = reinterpret_cast<BehaviourMouseDownFn>(Host::Get().Behaviour(slot->instance, kNIMBBehaviourMouseDown));
    if (!fn) return false;
    Busy busy(*this);
    return fn(slot->instance, x, y);
}

void Window::MouseDrag(int32_t x, int32_t y) {
    if (IsClosing()) return;
    ControlSlot* slot = Target(x, y);
    if (!slot || !slot->Alive()) return;
    if (auto fn = reinterpret_cast<BehaviourMouseFn>(Host::Get().Behaviour(slot->instance, kNIMBBehaviourMouseDrag))) {
        Busy busy(*this);
        fn(slot->instance, x, y);
    }
}

void Window::MouseUp(int32_t x, int32_t y) {
    if (IsClosing()) return;
    ControlSlot* slot = Target(x, y);
    // Cleared after Target has used it and before the behaviour runs, so the release still reaches
    // the capturing control, even outside its bounds.
    capture_ = nullptr;
    if (!slot || !slot->Alive()) return;
    if (auto fn = reinterpret_cast<BehaviourMouseFn>(Host::Get().Behaviour(slot->instance, kNIMBBehaviourMouseUp))) {
        Busy busy(*this);
        fn(slot->instance, x, y);
    }
}

std::vector<uint8_t> Window::Compose() {
    RedrawInvalid();
    std::vector<uint8_t> pixels(size_t(width_) * size_t(height_) * 4);
    ComposeInto(pixels.data(), size_t(width_) * 4);
    return pixels;
}

// Paints the background, then the controls in list order, later ones over earlier ones. It redraws
// nothing itself, so callers run RedrawInvalid first.
void Window::ComposeInto(uint8_t* pixels, size_t rowBytes) {
    OsSurface* window = OsWindow_Surface(surface_);
    for (int32_t y = 0; y < height_; ++y)
        std::memcpy(pixels + size_t(y) * rowBytes, window->pixels + size_t(y) * window->rowBytes, size_t(width_) * 4);
    for (const auto& slot : controls_) {
        OsSurface* s = OsWindow_Surface(slot->surface);
        if (!s) continue;
        const NIMBRect& b = slot->bounds;
        // Clips the control to the window. With left -10, surface width 50 and window width 30, x
        // runs from 0 to 30 and each source row starts at its pixel 10. A control fully outside
        // gives an empty range.
        int32_t x0 = std::max<int32_t>(b.left, 0), x1 = std::min<int32_t>(b.left + s->width, width_);
        int32_t y0 = std::max<int32_t>(b.top, 0), y1 = std::min<int32_t>(b.top + s->height, height_);
        for (int32_t y = y0; y < y1; ++y) {
            const uint8_t* src = s->pixels + size_t(y - b.top) * s->rowBytes + size_t(x0 - b.left) * 4;
            uint8_t* dst = pixels + size_t(y) * rowBytes + size_t(x0) * 4;
            for (int32_t x = x0; x < x1; ++x, src += 4, dst += 4) {
                dst[0] = src[0];
                dst[1] = src[1];
                dst[2] = src[2];
                dst[3] = 255;  // a window on screen is opaque
            }
        }
    }
}

void Window::Close(bool evenWhileBusy) {
    if (closed_) return;
    if (busy_ > 0 && !evenWhileBusy) {
        closePending_ = true;
        return;
    }
    // Set before any behaviour runs, so a nested Close returns at once and Add or Open refuse new
    // work during the teardown.
    closed_ = true;
    capture_ = nullptr;
    screen_.reset();
    Host& host = Host::Get();
    for (size_t i = 0; i < controls_.size(); ++i) {
        ControlSlot& slot = *controls_[i];
        if (slot.opened && slot.Alive())
            if (auto fn = reinterpret_cast<BehaviourFn>(host.Behaviour(slot.instance, kNIMBBehaviourClose)))
                fn(slot.instance);
        slot.opened = false;
    }
    // Unlock after every close ran, so a close behaviour may still reach the
    // other controls; surfaces go last since destructors may ask for them.
    std::vector<std::unique_ptr<ControlSlot>> slots = std::move(controls_);
    controls_.clear();
    for (auto& slot : slots) {
        ObjectRef instance = slot->instance;
        // Read before the instance is cleared, since Alive needs it. A dead instance is not
        // unlocked: its address may by now belong to another object.
        bool alive = slot->Alive();
        slot->instance = nullptr;
        if (alive) host.Unlock(instance);
        OsWindow_Dispose(slot->surface);
    }
}

// The Alive test skips a stale slot whose address was reused, so a new instance at that address
// does not count as already placed.
ControlSlot* Window::FindControl(ObjectRef instance) {
    if (!instance) return nullptr;
    for (Window* w : OpenWindows())
        for (auto& slot : w->controls_)
            if (slot->instance == instance && slot->Alive()) return slot.get();
    return nullptr;
}

}  // namespace orvex::host
