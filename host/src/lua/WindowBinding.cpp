// `Window.new(w, h)` and its methods. Windows stay open until closed or
// until the script ends, whether or not the script still refers to them.
#include <cstring>

#include "lua/Binding.h"
#include "picture/Picture.h"
#include "window/Window.h"

namespace orvex::host::lua {

namespace {

char kOpenWindowsKey, kMethodsKey;

// The Lua userdata itself. It owns the window through a raw pointer, which is null once
// FinalizeWindow has run, so users of a box must test the pointer as well as the box.
struct WindowBox {
    BoxKind kind;
    Window* window;
};
static_assert(sizeof(WindowBox) == 16, "the kinds of userdata differ in size");

WindowBox* BoxAt(lua_State* L, int idx) {
    return static_cast<WindowBox*>(TestBox(L, idx, BoxKind::Window, sizeof(WindowBox)));
}

// Looks at argument 1 only, so win.Redraw() with a dot instead of a colon ends here. A closed
// window still passes, as long as its box has not been finalized.
Window* CheckWindow(lua_State* L) {
    WindowBox* box = BoxAt(L, 1);
    if (!box || !box->window) Fail("a Window method needs a window (use win:Method(...))");
    return box->window;
}

// A window that is closed, or closing once a behaviour returns, takes no
// more work; Close, Redraw and the mouse calls do nothing on it.
Window* CheckOpenWindow(lua_State* L) {
    Window* window = CheckWindow(L);
    if (window->IsClosing()) Fail("the window is closed");
    return window;
}

// idx is the stack position and argNumber what the script's author counts, without the window
// itself. For SetBounds, the left edge stands at index 3 but is reported as argument 2.
int32_t CheckInt(lua_State* L, int idx, const char* method, int argNumber) {
    Value v;
    if (!ToValue(L, idx, "Integer", &v)) Fail("bad argument #%d to '%s' (Integer expected)", argNumber, method);
    return int32_t(v.integer);
}

void Remember(lua_State* L, int idx, bool open) {
    // The pushes below would shift a relative index: -1 would then name the registry table instead
    // of the window.
    idx = lua_absindex(L, idx);
    lua_rawgetp(L, LUA_REGISTRYINDEX, &kOpenWindowsKey);
    lua_pushvalue(L, idx);
    if (open)
        lua_pushboolean(L, 1);
    else
        lua_pushnil(L);
    // The window is the key. True enters it in the table, and nil removes it; clearing a window
    // that is not there changes nothing.
    lua_rawset(L, -3);
    lua_pop(L, 1);
}

int NewWindow(lua_State* L) {
    int idx = lua_istable(L, 1) ? 2 : 1;
    int32_t w = CheckInt(L, idx, "new", 1), h = CheckInt(L, idx + 1, "new", 2);
    std::string error;
    std::unique_ptr<Window> window = Window::Create(w, h, &error);
    if (!window) Fail("%s", error.c_str());
    // The user value holds the script's handlers of the window.
    auto* box = static_cast<WindowBox*>(lua_newuserdatauv(L, sizeof(WindowBox), 1));
    *box = WindowBox{BoxKind::Window, window.release()};
    lua_newtable(L);
    lua_setiuservalue(L, -2, 1);
    luaL_setmetatable(L, kWindowMeta);
    Remember(L, -1, true);
    return 1;
}

// Read raw: a metamethod of the script's table must not run (and raise)
// in the middle of setting up a control.
int GetIntField(lua_State* L, int table, const char* key, int32_t fallback) {
    // The key is pushed before the table is read, so the table index must be absolute. An absent
    // field gives the fallback, while a value that doesn't fit Integer is an error.
    lua_pushstring(L, key);
    lua_rawget(L, table);
    Value v;
    bool isNil = lua_isnil(L, -1);
    bool ok = isNil || ToValue(L, -1, "Integer", &v);
    // The value is popped before any failure is reported; v already holds the converted integer.
    lua_pop(L, 1);
    if (!ok) Fail("bad field '%s' to 'AddControl' (Integer expected)", key);
    return isNil ? fallback : int32_t(v.integer);
}

// These keys are read as bounds before the control exists, so the property loop must not set them
// again as members.
bool IsBoundsKey(const char* key) {
    return !std::strcmp(key, "left") || !std::strcmp(key, "top") || !std::strcmp(key, "width") ||
           !std::strcmp(key, "height");
}

// win:AddControl(name, {left=, top=, width=, height=, Property = value...})
int AddControl(lua_State* L) {
    Window* window = CheckOpenWindow(L);
    if (lua_type(L, 2) != LUA_TSTRING) Fail("bad argument #1 to 'AddControl' (string expected)");
    if (!lua_isnoneornil(L, 3) && !lua_istable(L, 3)) Fail("bad argument #2 to 'AddControl' (table expected)");
    Host& host = Host::Get();
    const ClassInfo* cls = host.FindClass(lua_tostring(L, 2));
    if (!cls || !cls->isControl) Fail("'%s' is not a control class", lua_tostring(L, 2));
    int32_t defaultW = cls->controlDef ? cls->controlDef->defaultWidth : 100;
    int32_t defaultH = cls->controlDef ? cls->controlDef->defaultHeight : 100;
    // A class default of zero or less counts as no default. A class with defaults 0 by 22 gets a
    // control 100 wide and 22 high, unless the table says otherwise.
    int32_t left = 0, top = 0, width = defaultW > 0 ? defaultW : 100, height = defaultH > 0 ? defaultH : 100;
    if (lua_istable(L, 3)) {
        // Bounds are read before the control is created, so a bad one fails with nothing to undo.
        left = GetIntField(L, 3, "left", left);
        top = GetIntField(L, 3, "top", top);
        width = GetIntField(L, 3, "width", width);
        height = GetIntField(L, 3, "height", height);
    }
    ObjectRef control = host.New(cls);
    if (!control) Fail("cannot create a %s", cls->name.c_str());
    // Gives the new object's lock to a Lua value at once, so the failures below need no unlock of
    // their own. Its stack index is kept because this value is also the result.
    PushObject(L, control, true);
    int controlIdx = lua_gettop(L);
    std::string error;
    ControlSlot* slot = window->Add(control, left, top, width, height, &error);
    if (!slot) Fail("%s", error.c_str());
    if (lua_istable(L, 3)) {
        lua_pushnil(L);
        while (lua_next(L, 3)) {
            // The type is tested before lua_tostring, which would turn a number key into a string
            // in place and confuse the next lua_next. List entries such as {5} are refused here,
            // after the control is taken off the window again.
            if (lua_type(L, -2) != LUA_TSTRING) {
                window->Remove(control);
                Fail("AddControl properties are named by strings");
            }
            const char* key = lua_tostring(L, -2);
            // Before the control opens only what a designer sets: Initial
            // State properties (and event handlers).
            const PropertyInfo* p = FindProperty(cls, key);
            // A key that names no property passes this test and goes on to SetMember, which is how
            // event handlers get through.
            if (p && p->group != "Initial State") {
                window->Remove(control);
                Fail("property '%s' of %s is not an Initial State property: set it after AddControl",
                     p->name.c_str(), cls->name.c_str());
            }
            if (!IsBoundsKey(key)) {
                // SetMember can throw. The control is removed first, so a failed call leaves no
                // half-configured control on the window, and then the same error goes on to the
                // script.
                try {
                    SetMember(L, control, lua_gettop(L) - 1, lua_gettop(L));
                } catch (...) {
                    window->Remove(control);
                    throw;
                }
            }
            lua_pop(L, 1);
        }
    }
    // Opening comes after the whole table has been applied, so the control opens with its initial
    // properties and handlers in place. An error pending after this is raised without removing the
    // control.
    window->Open(*slot);
    RaisePendingError(L);
    lua_settop(L, controlIdx);
    return 1;
}

int Redraw(lua_State* L) {
    CheckWindow(L)->Redraw();
    RaisePendingError(L);
    return 0;
}

int PictureOf(lua_State* L) {
    Window* window = CheckOpenWindow(L);
    std::vector<uint8_t> pixels = window->Compose();
    // Raised before the pixels are used, so an error during composing gives the script no picture.
    RaisePendingError(L);
    auto image = PictureImage::Create(window->Width(), window->Height());
    if (!image) Fail("out of memory for the window's picture");
    // Copies every composed byte in one go, so Compose must deliver the same row layout and total
    // size as a PictureImage of the window's width and height.
    std::memcpy(image->Bits(), pixels.data(), pixels.size());
    PushObject(L, NewPictureObject(std::move(*image)), true);
    return 1;
}

// The slot of the control at idx, which must stand on this window.
ControlSlot& CheckOwnControl(lua_State* L, Window* window, int idx, const char* method) {
    // The lookup is not tied to a window, so the slot may stand on another one. Comparing it with
    // each slot of this window rules that out.
    ControlSlot* slot = Window::FindControl(ToObject(L, idx));
    bool mine = false;
    for (const auto& s : window->Controls()) mine = mine || s.get() == slot;
    if (!slot || !mine) Fail("bad argument #1 to '%s' (a control of this window expected)", method);
    return *slot;
}

// win:DrawOffscreen(control): the control's offscreen drawing as a Picture
// of its size, or nil when it draws none.
int DrawOffscreen(lua_State* L) {
    Window* window = CheckOpenWindow(L);
    ControlSlot& slot = CheckOwnControl(L, window, 2, "DrawOffscreen");
    std::optional<PictureImage> image = window->DrawOffscreen(slot);
    RaisePendingError(L);
    PushObject(L, image ? NewPictureObject(std::move(*image)) : nullptr, true);
    return 1;
}

// win:SetBounds(control, left, top, width, height): moves and resizes a
// control of this window; it is redrawn before it is next shown.
int SetBounds(lua_State* L) {
    Window* window = CheckOpenWindow(L);
    ControlSlot& slot = CheckOwnControl(L, window, 2, "SetBounds");
    int32_t left = CheckInt(L, 3, "SetBounds", 2), top = CheckInt(L, 4, "SetBounds", 3);
    int32_t width = CheckInt(L, 5, "SetBounds", 4), height = CheckInt(L, 6, "SetBounds", 5);
    std::string error;
    if (!window->SetBounds(slot, left, top, width, height, &error)) Fail("%s", error.c_str());
    return 0;
}

int MouseDown(lua_State* L) {
    Window* window = CheckWindow(L);
    bool answer = window->MouseDown(CheckInt(L, 2, "MouseDown", 1), CheckInt(L, 3, "MouseDown", 2));
    RaisePendingError(L);
    lua_pushboolean(L, answer);
    return 1;
}

int MouseDrag(lua_State* L) {
    CheckWindow(L)->MouseDrag(CheckInt(L, 2, "MouseDrag", 1), CheckInt(L, 3, "MouseDrag", 2));
    RaisePendingError(L);
    return 0;
}

int MouseUp(lua_State* L) {
    CheckWindow(L)->MouseUp(CheckInt(L, 2, "MouseUp", 1), CheckInt(L, 3, "MouseUp", 2));
    RaisePendingError(L);
    return 0;
}

int Close(lua_State* L) {
    CheckWindow(L)->Close();
    // Forgetting the window lets its userdata be collected once the script drops it. This comes
    // before the pending error is raised, so an error while closing doesn't keep the entry. The
    // Window object itself lives on until it is finalized.
    Remember(L, 1, false);
    RaisePendingError(L);
    return 0;
}

// win:Show([title]): true once the window is on the screen, false (and the
// reason) when there is no display: the script then goes on headless.
int Show(lua_State* L) {
    Window* window = CheckOpenWindow(L);
    if (!lua_isnoneornil(L, 2) && lua_type(L, 2) != LUA_TSTRING) Fail("bad argument #1 to 'Show' (string expected)");
    std::string title = lua_isstring(L, 2) ? lua_tostring(L, 2) : "Orvex";
    std::string error;
    bool shown = window->Show(title, &error);
    RaisePendingError(L);
    lua_pushboolean(L, shown);
    if (shown) return 1;
    lua_pushlstring(L, error.data(), error.size());
    return 2;
}

// The script's handlers of a window: the events the screen sends it.
bool IsHandlerName(const char* key) {
    static const char* const names[] = {"KeyDown", "MouseWheel", "Resized", "Closing", "FileDropped"};
    for (const char* n : names)
        if (!std::strcmp(key, n)) return true;
    return false;
}

const char* MouseButtonName(int32_t button) {
    switch (button) {
        case 1: return "left";
        case 2: return "middle";
        case 3: return "right";
        default: return nullptr;
    }
}

int NewIndex(lua_State* L) {
    CheckWindow(L);
    const char* key = lua_type(L, 2) == LUA_TSTRING ? lua_tostring(L, 2) : nullptr;
    if (!key || !IsHandlerName(key))
        Fail("a window takes only its handlers (KeyDown, MouseWheel, Resized, Closing, FileDropped) as fields");
    if (!lua_isnil(L, 3) && !lua_isfunction(L, 3)) Fail("the %s handler of a window must be a function or nil", key);
    lua_getiuservalue(L, 1, 1);
    lua_pushvalue(L, 2);
    lua_pushvalue(L, 3);
    lua_rawset(L, -3);
    return 0;
}

int Index(lua_State* L) {
    Window* window = CheckWindow(L);
    const char* key = lua_tostring(L, 2);
    if (key && !std::strcmp(key, "Width")) {
        lua_pushinteger(L, window->Width());
        return 1;
    }
    if (key && !std::strcmp(key, "Height")) {
        lua_pushinteger(L, window->Height());
        return 1;
    }
    if (key && !std::strcmp(key, "Shown")) {
        lua_pushboolean(L, window->Screen() != nullptr && !window->IsClosing());
        return 1;
    }
    if (key && !std::strcmp(key, "ScreenId")) {
        lua_pushinteger(L, window->Screen() ? lua_Integer(window->Screen()->NativeId()) : 0);
        return 1;
    }
    if (key && !std::strcmp(key, "MouseButton")) {
        const char* name = MouseButtonName(window->mouse.button);
        if (name) lua_pushstring(L, name); else lua_pushnil(L);
        return 1;
    }
    if (key && !std::strcmp(key, "Shift")) {
        lua_pushboolean(L, window->mouse.shift);
        return 1;
    }
    if (key && IsHandlerName(key)) {
        lua_getiuservalue(L, 1, 1);
        lua_pushvalue(L, 2);
        lua_rawget(L, -2);
        return 1;
    }
    lua_rawgetp(L, LUA_REGISTRYINDEX, &kMethodsKey);
    lua_pushvalue(L, 2);
    lua_rawget(L, -2);
    return 1;
}

// Registered without the Entry wrapper, so a wrong argument is answered with text instead of a
// call to Fail.
int ToString(lua_State* L) {
    WindowBox* box = BoxAt(L, 1);
    if (!box) {
        lua_pushstring(L, "not a window");
        return 1;
    }
    if (box->window && !box->window->IsClosing())
        lua_pushfstring(L, "Window %d x %d", int(box->window->Width()), int(box->window->Height()));
    else
        lua_pushstring(L, "Window (closed)");
    return 1;
}

}  // namespace

int FinalizeWindow(lua_State* L) {
    WindowBox* box = BoxAt(L, 1);
    if (!box) return 0;
    delete box->window;  // closes it if the end of the script did not
    // A box reached again after this holds no window: CheckWindow refuses it, and a second
    // finalizing deletes null, which does nothing.
    box->window = nullptr;
    return 0;
}

void InstallWindows(lua_State* L) {
    lua_newtable(L);
    lua_rawsetp(L, LUA_REGISTRYINDEX, &kOpenWindowsKey);
    luaL_newmetatable(L, kWindowMeta);
    lua_newtable(L);
    const luaL_Reg methods[] = {{"AddControl", &Entry<AddControl>}, {"Redraw", &Entry<Redraw>},
                                {"Picture", &Entry<PictureOf>},     {"DrawOffscreen", &Entry<DrawOffscreen>},
                                {"SetBounds", &Entry<SetBounds>},   {"MouseDown", &Entry<MouseDown>},
                                {"MouseDrag", &Entry<MouseDrag>},   {"MouseUp", &Entry<MouseUp>},
                                {"Close", &Entry<Close>},           {"Show", &Entry<Show>},
                                {nullptr, nullptr}};
    luaL_setfuncs(L, methods, 0);
    // Also kept where no script reaches: a window's members are read raw.
    lua_pushvalue(L, -1);
    lua_rawsetp(L, LUA_REGISTRYINDEX, &kMethodsKey);
    lua_setfield(L, -2, "methods");
    const luaL_Reg meta[] = {{"__index", &Entry<Index>},
                             {"__newindex", &Entry<NewIndex>},
                             {"__gc", &FinalizeBox},
                             {"__tostring", &ToString},
                             {nullptr, nullptr}};
    luaL_setfuncs(L, meta, 0);
    ProtectMetatable(L);
    lua_pop(L, 1);
    lua_newtable(L);
    lua_pushcfunction(L, &Entry<NewWindow>);
    lua_setfield(L, -2, "new");
    lua_setglobal(L, "Window");
}

namespace {

// Pushes the script's value of an open window; nothing and false when the
// window is not one the script opened.
bool PushWindowValue(lua_State* L, Window* window) {
    if (lua_rawgetp(L, LUA_REGISTRYINDEX, &kOpenWindowsKey) != LUA_TTABLE) {
        lua_pop(L, 1);
        return false;
    }
    lua_pushnil(L);
    while (lua_next(L, -2)) {
        lua_pop(L, 1);
        WindowBox* box = BoxAt(L, -1);
        if (!box || box->window != window) continue;
        lua_remove(L, -2);
        return true;
    }
    lua_pop(L, 1);
    return false;
}

}  // namespace

bool PushWindowHandler(lua_State* L, Window* window, const char* name) {
    if (!PushWindowValue(L, window)) return false;
    lua_getiuservalue(L, -1, 1);
    lua_pushstring(L, name);
    if (lua_rawget(L, -2) != LUA_TFUNCTION) {
        lua_pop(L, 3);
        return false;
    }
    // The function, then the window as its first argument.
    lua_remove(L, -2);
    lua_insert(L, -2);
    return true;
}

void CloseWindow(lua_State* L, Window* window) {
    if (!PushWindowValue(L, window)) return;
    window->Close();
    Remember(L, -1, false);
    lua_pop(L, 1);
}

void CloseAllWindows(lua_State* L, bool evenWhileBusy) {
    // Without the table there is nothing to close, and the call just restores the stack.
    if (lua_rawgetp(L, LUA_REGISTRYINDEX, &kOpenWindowsKey) != LUA_TTABLE) {
        lua_pop(L, 1);
        return;
    }
    lua_pushnil(L);
    while (lua_next(L, -2)) {
        // Drops the value and leaves the key on top: it is both the window to close and what
        // lua_next needs to go on.
        lua_pop(L, 1);
        if (WindowBox* box = BoxAt(L, -1))
            if (box->window) box->window->Close(evenWhileBusy);
    }
    lua_pop(L, 1);
    // Swapping in an empty table releases the references to all the closed windows together, and a
    // later Window.new still finds a table to enter itself in.
    lua_newtable(L);
    lua_rawsetp(L, LUA_REGISTRYINDEX, &kOpenWindowsKey);
}

}  // namespace orvex::host::lua
