#include "LuaRuntime.h"

#include <cstdio>

#include "OsWindows.h"
#include "lua/Binding.h"

namespace orvex::host {

namespace {

// Host exceptions as Lua error values: tostring gives the class name.
int ExceptionToString(lua_State* L) {
    lua_getfield(L, 1, "ClassName");
    if (!lua_isstring(L, -1)) lua_pushstring(L, "exception");
    return 1;
}

// The message handler of a script run: the error as text plus a traceback.
int Traceback(lua_State* L) {
    if (lua_istable(L, 1) && lua_getmetatable(L, 1)) {
        luaL_getmetatable(L, lua::kExceptionMeta);
        bool exception = lua_rawequal(L, -1, -2);
        lua_pop(L, 2);
        if (exception) {
            // An uncaught host exception: its class and the member that raised it.
            lua_getfield(L, 1, "ClassName");
            lua_getfield(L, 1, "Member");
            const char* cls = lua_tostring(L, -2);
            const char* member = lua_tostring(L, -1);
            lua_pushfstring(L, "%s raised by '%s'", cls ? cls : "exception", member ? member : "?");
            luaL_traceback(L, L, lua_tostring(L, -1), 1);
            return 1;
        }
    }
    const char* text = luaL_tolstring(L, 1, nullptr);
    luaL_traceback(L, L, text, 1);
    return 1;
}

// The end of a script: its windows close, and an error a handler raised
// while they closed is the script's error.
int CloseAtEnd(lua_State* L) {
    lua::CloseAllWindows(L);
    lua::RaisePendingError(L);
    return 0;
}

// os.exit leaves the process at once: close the windows first, so their
// close behaviours run (even those of a window whose handler called exit,
// since that handler never returns), and close the state, so every lock
// is released.
int Exit(lua_State* L) {
    lua_settop(L, 1);
    {
        lua::StateScope scope(L);
        lua::CloseAllWindows(L, true);
    }
    // From here on finalizers only release their locks.
    lua::ShutdownObjects(L);
    lua_pushvalue(L, lua_upvalueindex(1));
    lua_pushvalue(L, 1);
    lua_pushboolean(L, 1);
    lua_call(L, 2, 0);
    return 0;
}

void InstallExit(lua_State* L) {
    lua_getglobal(L, "os");
    lua_getfield(L, -1, "exit");
    lua_pushcclosure(L, &Exit, 1);
    lua_setfield(L, -2, "exit");
    lua_pop(L, 1);
}

void InstallArgs(lua_State* L, const std::vector<std::string>& args) {
    lua_createtable(L, int(args.size()), 1);
    for (size_t i = 0; i < args.size(); ++i) {
        lua_pushlstring(L, args[i].data(), args[i].size());
        lua_rawseti(L, -2, lua_Integer(i));
    }
    lua_setglobal(L, "arg");
}

}  // namespace

void AppendDebugText(const char* text, bool echo, std::vector<std::string>& lines) {
    std::string s = text ? text : "";
    if (echo) {
        std::fputs(s.c_str(), stderr);
        if (s.empty() || s.back() != '\n') std::fputc('\n', stderr);
    }
    size_t start = 0;
    while (start < s.size()) {
        size_t end = s.find('\n', start);
        if (end == std::string::npos) end = s.size();
        lines.push_back(s.substr(start, end - start));
        start = end + 1;
    }
}

void LuaRuntime::DebugSink(const char* text, void* context) {
    auto* self = static_cast<LuaRuntime*>(context);
    AppendDebugText(text, self->options_.debugToStderr, self->debugLines_);
}

LuaRuntime::LuaRuntime(const LuaOptions& options) : options_(options), debugLines_(options.earlierDebugLines) {
    Host::Get().SetRuntime(!options.design);
    OsSetDebugSink(&LuaRuntime::DebugSink, this);
    L_ = luaL_newstate();
    luaL_openlibs(L_);
    luaL_newmetatable(L_, lua::kExceptionMeta);
    lua_pushcfunction(L_, &ExceptionToString);
    lua_setfield(L_, -2, "__tostring");
    lua::ProtectMetatable(L_);
    lua_pop(L_, 1);
    lua::InstallObjects(L_);
    lua::InstallClasses(L_);
    lua::InstallWindows(L_);
    lua::InstallPictureExtras(L_);
    lua::InstallHostTable(L_, !options.design, &debugLines_);
    lua::InstallEventLoop(L_);
    InstallArgs(L_, options.args);
    InstallExit(L_);
}

LuaRuntime::~LuaRuntime() {
    CloseWindows();
    {
        // Finalizers release the locks; event handlers no longer run.
        lua::StateScope none(nullptr);
        lua::ShutdownObjects(L_);
        lua_close(L_);
    }
    lua::FinishObjects();
    OsSetDebugSink(nullptr, nullptr);
}

void LuaRuntime::CloseWindows() {
    lua::StateScope scope(L_);
    lua::CloseAllWindows(L_);
    lua_settop(L_, 0);
}

void LuaRuntime::Collect() { lua_gc(L_, LUA_GCCOLLECT, 0); }

bool LuaRuntime::Run(int loadStatus, std::string* error) {
    if (loadStatus != LUA_OK) {
        if (error) *error = lua_tostring(L_, -1) ? lua_tostring(L_, -1) : "cannot load the script";
        lua_settop(L_, 0);
        return false;
    }
    lua_pushcfunction(L_, &Traceback);
    lua_insert(L_, -2);
    int status;
    {
        lua::StateScope scope(L_);
        status = lua_pcall(L_, 0, 0, -2);
        if (status == LUA_OK) {
            lua_settop(L_, 0);
            lua_pushcfunction(L_, &Traceback);
            lua_pushcfunction(L_, &lua::Entry<CloseAtEnd>);
            status = lua_pcall(L_, 0, 0, -2);
        }
    }
    bool ok = status == LUA_OK;
    if (!ok && error) *error = lua_tostring(L_, -1) ? lua_tostring(L_, -1) : "error";
    lua_settop(L_, 0);
    return ok;
}

bool LuaRuntime::RunFile(const std::string& path, std::string* error) {
    return Run(luaL_loadfile(L_, path.c_str()), error);
}

bool LuaRuntime::RunString(const std::string& code, const std::string& chunkName, std::string* error) {
    return Run(luaL_loadbuffer(L_, code.data(), code.size(), chunkName.c_str()), error);
}

}  // namespace orvex::host
