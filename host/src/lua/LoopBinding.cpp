// `Host.Run{frame = function(dt) ... end}`, `Host.Stop()` and
// `Host.Display`: the event loop of shown windows as scripts see it. The
// window's handlers (win.KeyDown and the rest) are called from here; the
// mouse goes to the controls as win:MouseDown and the rest send it.
#include "lua/Binding.h"
#include "window/EventLoop.h"

namespace orvex::host::lua {

namespace {

bool gRunning = false;

class ScriptHandlers : public LoopHandlers {
public:
    ScriptHandlers(lua_State* L, int frameIdx) : L_(L), frameIdx_(frameIdx) {}

    bool Key(Window& window, const ScreenEvent& e) override {
        if (!PushWindowHandler(L_, &window, "KeyDown")) return true;
        lua_pushlstring(L_, e.text.data(), e.text.size());
        lua_pushboolean(L_, e.shift);
        return Call(3, nullptr);
    }
    bool Wheel(Window& window, const ScreenEvent& e) override {
        if (!PushWindowHandler(L_, &window, "MouseWheel")) return true;
        lua_pushinteger(L_, e.x);
        lua_pushinteger(L_, e.y);
        lua_pushinteger(L_, e.steps);
        return Call(4, nullptr);
    }
    bool Resized(Window& window) override {
        if (!PushWindowHandler(L_, &window, "Resized")) return true;
        lua_pushinteger(L_, window.Width());
        lua_pushinteger(L_, window.Height());
        return Call(3, nullptr);
    }
    bool CloseRequested(Window& window) override {
        bool keep = false;
        if (PushWindowHandler(L_, &window, "Closing") && !Call(1, &keep)) return false;
        if (!keep) CloseWindow(L_, &window);
        return !HasPendingError(L_);
    }
    bool Dropped(Window& window, const std::string& path) override {
        if (!PushWindowHandler(L_, &window, "FileDropped")) return true;
        lua_pushlstring(L_, path.data(), path.size());
        return Call(2, nullptr);
    }
    bool AfterMouse() override { return !HasPendingError(L_); }
    bool Frame(double seconds) override {
        lua_pushvalue(L_, frameIdx_);
        lua_pushnumber(L_, seconds);
        bool stop = false;
        if (!Call(1, &stop)) return false;
        return !stop;
    }
    bool HasFrame() const override { return frameIdx_ != 0; }

private:
    // Calls the function below nargs arguments. falseResult, when given, is
    // set when the function answered false (not nil). false when it raised.
    bool Call(int nargs, bool* falseResult) {
        SyncObjects(L_);
        if (lua_pcall(L_, nargs, 1, 0) != LUA_OK) {
            SetPendingError(L_);
            return false;
        }
        if (falseResult) *falseResult = lua_isboolean(L_, -1) && !lua_toboolean(L_, -1);
        lua_pop(L_, 1);
        return !HasPendingError(L_);
    }

    lua_State* L_;
    int frameIdx_;
};

// Host.Run([{frame = function(dt) end}]): returns once no shown window is
// left, Host.Stop() was called or the frame function answered false; at
// once when no window is shown (a script without a display goes on).
int Run(lua_State* L) {
    int frameIdx = 0;
    if (!lua_isnoneornil(L, 1)) {
        if (!lua_istable(L, 1)) Fail("bad argument #1 to 'Run' (table expected)");
        lua_getfield(L, 1, "frame");
        if (!lua_isnil(L, -1) && !lua_isfunction(L, -1)) Fail("the frame of 'Run' must be a function");
        if (lua_isfunction(L, -1)) frameIdx = lua_gettop(L);
    }
    if (gRunning) Fail("Host.Run is already running");
    gRunning = true;
    ScriptHandlers handlers(L, frameIdx);
    RunEventLoop(handlers);
    gRunning = false;
    RaisePendingError(L);
    return 0;
}

int Stop(lua_State*) {
    StopEventLoop();
    return 0;
}

}  // namespace

void InstallEventLoop(lua_State* L) {
    lua_getglobal(L, "Host");
    lua_pushboolean(L, DisplayAvailable());
    lua_setfield(L, -2, "Display");
    lua_pushcfunction(L, &Entry<Run>);
    lua_setfield(L, -2, "Run");
    lua_pushcfunction(L, &Entry<Stop>);
    lua_setfield(L, -2, "Stop");
    lua_pop(L, 1);
}

}  // namespace orvex::host::lua
