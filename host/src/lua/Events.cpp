// Events raised by the module reach Lua functions: one stored on the
// instance, else one of its class tables, named as the event. Handlers run
// protected; an error is kept and raised when the host call returns.
#include "lua/Binding.h"

namespace orvex::host::lua {

namespace {

// Pushes the Lua function handling the event for self, or returns false.
// Tables are read raw: no metamethod of a script runs here.
bool PushHandler(lua_State* L, ObjectRef self, const std::string& event) {
    if (PushFields(L, self, false)) {
        lua_pushlstring(L, event.data(), event.size());
        if (lua_rawget(L, -2) == LUA_TFUNCTION) {
            lua_remove(L, -2);
            return true;
        }
        lua_pop(L, 2);
    }
    for (const ClassInfo* c = Host::Get().ClassOf(self); c; c = c->super) {
        if (!PushClassMember(L, c, event.c_str())) continue;
        if (lua_isfunction(L, -1)) return true;
        lua_pop(L, 1);
    }
    return false;
}

// One raise of an event, for DispatchEvent.
struct Dispatch {
    ObjectRef self;
    const std::string* event;
    const std::vector<Value>* args;
    const EventInfo* info;
    Value* result;
};

// Finds and runs the handler, and converts its result: every Lua call that
// may raise (a handler's error, a yield, an allocation, a finalizer) is
// made here, inside the protected call of the event handler, so no Lua
// error unwinds through the module's frames. Holds nothing to destroy, so
// an error may leave it at any point.
int DispatchEvent(lua_State* L) {
    const Dispatch& d = *static_cast<const Dispatch*>(lua_touserdata(L, 1));
    lua_settop(L, 0);
    SyncObjects(L);  // locks the host took during this call
    if (!PushHandler(L, d.self, *d.event)) return 0;
    PushObject(L, d.self, false);
    for (const Value& v : *d.args) PushValue(L, v, false);
    lua_call(L, int(d.args->size()) + 1, 1);
    if (d.info && !d.info->decl.resultType.empty()) {
        const std::string& type = d.info->decl.resultType;
        if (SameName(type, "Boolean")) {
            *d.result = Value::Bool(lua_toboolean(L, -1) != 0);
        } else if (!lua_isnil(L, -1) && !ToValue(L, -1, type, d.result)) {
            // Nothing returned gives the zero result; a wrong type is the script's error.
            lua_pushfstring(L, "bad result from the '%s' handler (%s expected)", d.event->c_str(), type.c_str());
            return lua_error(L);
        }
        // An object result is borrowed: the host locks it for the module.
    }
    return 0;
}

Value ZeroResult(const EventInfo* info) {
    if (!info || info->decl.resultType.empty()) return Value();
    return DefaultValue(info->decl.resultType, std::nullopt);
}

}  // namespace

EventHandler MakeEventHandler(const std::string& event) {
    return [event](ObjectRef self, const std::vector<Value>& args) -> Value {
        lua_State* L = CurrentState();
        const EventInfo* info = FindEvent(Host::Get().ClassOf(self), event);
        Value result = ZeroResult(info);
        // After an error nothing more runs until the script sees it; nothing
        // runs once the state closes.
        if (!L || StateClosing() || HasPendingError(L) || !lua_checkstack(L, int(args.size()) + 8)) return result;
        int top = lua_gettop(L);
        lua_pushcfunction(L, &DispatchEvent);
        Dispatch dispatch{self, &event, &args, info, &result};
        lua_pushlightuserdata(L, &dispatch);
        if (lua_pcall(L, 1, 0, 0) != LUA_OK) {
            result = ZeroResult(info);
            SetPendingError(L);
        }
        lua_settop(L, top);
        return result;
    };
}

void CheckScriptMayHandle(const ClassInfo* cls, const EventInfo& event) {
    if (const ClassInfo* owner = Host::Get().ClassHandlingEvent(cls, event.decl.name))
        Fail("event '%s' of %s is handled by %s: a script cannot handle it", event.decl.name.c_str(),
             cls->name.c_str(), owner->name.c_str());
}

}  // namespace orvex::host::lua
