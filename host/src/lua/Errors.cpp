// Errors of the binding: C++ exceptions inside it, Lua errors at its edge;
// host exceptions as error tables; errors of Lua handlers kept until the
// host call that ran them returns.
#include <cstdarg>
#include <cstdio>
#include <new>

#include "lua/Binding.h"

namespace orvex::host::lua {

namespace {

char kPendingKey;

}  // namespace

// Always throws. An exception class takes precedence over the error text, and then the call's name
// travels as the member.
void RaiseCallError(lua_State*, const CallResult& result, const std::string& what) {
    BindingError e;
    if (!result.exceptionClass.empty()) {
        e.exceptionClass = result.exceptionClass;
        e.member = what;
    } else {
        e.message = result.error.empty() ? "call of '" + what + "' failed" : result.error;
    }
    throw e;
}

// Gives up the locks on objects a call returned. Run it once per result, and not for values
// already handed to Lua.
void ReleaseResults(Host& host, const CallResult& r) {
    if (r.result.kind == ValueKind::Object && r.result.object) host.Unlock(r.result.object);
    for (const Value& v : r.byRef)
        if (v.kind == ValueKind::Object && v.object) host.Unlock(v.object);
}

void CheckCall(lua_State* L, const CallResult& result, const std::string& what) {
    const bool failed = !result.ok || !result.exceptionClass.empty();
    // Results of a call that ends in an error never reach the script.
    if (failed || HasPendingError(L)) ReleaseResults(Host::Get(), result);
    // Comes before the host's own failure: if a Lua handler failed and the call did too, the
    // script sees the handler's error.
    RaisePendingError(L);
    if (failed) RaiseCallError(L, result, what);
}

// Takes the error value off the stack top, whether or not it is stored.
void SetPendingError(lua_State* L) {
    if (lua_rawgetp(L, LUA_REGISTRYINDEX, &kPendingKey) != LUA_TNIL) {
        lua_pop(L, 2);  // the first error stands
        return;
    }
    lua_pop(L, 1);
    lua_rawsetp(L, LUA_REGISTRYINDEX, &kPendingKey);
    // Read back because error(nil) stores nothing; the state then has no pending error and must
    // not be counted.
    if (lua_rawgetp(L, LUA_REGISTRYINDEX, &kPendingKey) != LUA_TNIL) ++gPendingStates;
    lua_pop(L, 1);
}

bool PendingErrorIn(lua_State* L) {
    bool pending = lua_rawgetp(L, LUA_REGISTRYINDEX, &kPendingKey) != LUA_TNIL;
    lua_pop(L, 1);
    return pending;
}

// The exception carries just a flag; the error value waits in the registry until RunProtected
// fetches it.
void RaisePendingError(lua_State* L) {
    if (HasPendingError(L)) throw BindingError{"", "", "", true};
}

void FailPending(lua_State* L) {
    SetPendingError(L);
    throw BindingError{"", "", "", true};
}

namespace {

// On false the error value is on the stack top. Kept apart from Protected so that the scope and
// the caught exception are destroyed before lua_error jumps away.
bool RunProtected(lua_State* L, lua_CFunction fn, int* results) {
    StateScope scope(L);
    try {
        *results = fn(L);
        SyncObjects(L);
        return true;
    } catch (const BindingError& e) {
        if (e.pending) {
            // The fetched value stays on the stack as the error to raise, while the registry slot
            // is cleared for the next one.
            if (lua_rawgetp(L, LUA_REGISTRYINDEX, &kPendingKey) != LUA_TNIL) --gPendingStates;
            lua_pushnil(L);
            lua_rawsetp(L, LUA_REGISTRYINDEX, &kPendingKey);
        } else if (!e.exceptionClass.empty()) {
            lua_newtable(L);
            lua_pushstring(L, e.exceptionClass.c_str());
            lua_setfield(L, -2, "ClassName");
            lua_pushstring(L, e.member.c_str());
            lua_setfield(L, -2, "Member");
            luaL_setmetatable(L, kExceptionMeta);
        } else {
            luaL_where(L, 1);
            lua_pushlstring(L, e.message.data(), e.message.size());
            lua_concat(L, 2);
        }
    } catch (const std::bad_alloc&) {
        lua_pushstring(L, "out of memory");
    }
    SyncObjects(L);
    return false;
}

}  // namespace

void ProtectMetatable(lua_State* L) {
    // With this field set, getmetatable gives a script the string instead of the table, and
    // setmetatable raises an error.
    lua_pushstring(L, "locked");
    lua_setfield(L, -2, "__metatable");
}

int Protected(lua_State* L, lua_CFunction fn) {
    int results = 0;
    if (RunProtected(L, fn, &results)) return results;
    return lua_error(L);
}

// Never returns, so callers need no branch after it. Text beyond 511 characters is cut off.
int Fail(const char* format, ...) {
    char buffer[512];
    va_list args;
    va_start(args, format);
    vsnprintf(buffer, sizeof buffer, format, args);
    va_end(args);
    throw BindingError{buffer, "", "", false};
}

}  // namespace orvex::host::lua
