// Events raised by the module reach Lua functions: one stored on the
// instance, else one of its class tables, named as the event. Handlers run
// protected; an error is kept and raised when the host call returns.
#include "lua/Binding.h"

namespace orvex::host::lua {

namespace {

lua_State* gCurrent = nullptr;

// Pushes the Lua function handling the event for self, or returns false.
bool PushHandler(lua_State* L, ObjectRef self, const std::string& event) {
    if (PushFields(L, self, false)) {
        if (lua_getfield(L, -1, event.c_str()) == LUA_TFUNCTION) {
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

Value ZeroResult(const EventInfo* info) {
    if (!info || info->decl.resultType.empty()) return Value();
    return DefaultValue(info->decl.resultType, std::nullopt);
}

}  // namespace

lua_State* CurrentState() { return gCurrent; }

StateScope::StateScope(lua_State* L) : previous_(gCurrent) { gCurrent = L; }
StateScope::~StateScope() { gCurrent = previous_; }

EventHandler MakeEventHandler(const std::string& event) {
    return [event](ObjectRef self, const std::vector<Value>& args) -> Value {
        lua_State* L = CurrentState();
        const EventInfo* info = FindEvent(Host::Get().ClassOf(self), event);
        Value result = ZeroResult(info);
        // After an error nothing more runs until the script sees it; nothing
        // runs once the state closes.
        if (!L || StateClosing() || HasPendingError(L) || !lua_checkstack(L, int(args.size()) + 8)) return result;
        SyncObjects(L);  // locks the host took during this call
        int top = lua_gettop(L);
        if (!PushHandler(L, self, event)) return result;
        PushObject(L, self, false);
        for (const Value& v : args) PushValue(L, v, false);
        if (lua_pcall(L, int(args.size()) + 1, 1, 0) != LUA_OK) {
            SetPendingError(L);
            lua_settop(L, top);
            return result;
        }
        if (info && !info->decl.resultType.empty()) {
            const std::string& type = info->decl.resultType;
            if (SameName(type, "Boolean")) {
                result = Value::Bool(lua_toboolean(L, -1) != 0);
            } else if (!lua_isnil(L, -1) && !ToValue(L, -1, type, &result)) {
                // Nothing returned gives the zero result; a wrong type is the script's error.
                lua_pushfstring(L, "bad result from the '%s' handler (%s expected)", event.c_str(), type.c_str());
                SetPendingError(L);
            }
            // An object result is borrowed: the host locks it for the module.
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
