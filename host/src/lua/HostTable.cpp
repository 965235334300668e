// The `Host` table, `FolderItem.new` and the picture constructors.
#include <cstring>

#include "lua/Binding.h"
#include "picture/Picture.h"

namespace orvex::host::lua {

namespace {

// Kept here, not as an upvalue, which a script could replace through `debug`.
std::vector<std::string>* gDebugLines = nullptr;

int DebugLines(lua_State* L) {
    static const std::vector<std::string> none;
    const std::vector<std::string>* lines = gDebugLines ? gDebugLines : &none;
    lua_createtable(L, int(lines->size()), 0);
    for (size_t i = 0; i < lines->size(); ++i) {
        lua_pushlstring(L, (*lines)[i].data(), (*lines)[i].size());
        lua_rawseti(L, -2, lua_Integer(i + 1));
    }
    return 1;
}

int LiveInstances(lua_State* L) {
    lua_pushinteger(L, lua_Integer(Host::Get().LiveInstanceCount()));
    return 1;
}

int NewFolderItem(lua_State* L) {
    int idx = lua_istable(L, 1) ? 2 : 1;  // FolderItem:new(path) works too
    if (lua_type(L, idx) != LUA_TSTRING) Fail("bad argument #1 to 'new' (string expected)");
    size_t n = 0;
    const char* path = lua_tolstring(L, idx, &n);
    if (std::memchr(path, 0, n)) Fail("bad argument #1 to 'new' (a path cannot hold NUL bytes)");
    ObjectRef item = Host::Get().NewFolderItem(std::string(path, n));
    if (!item) Fail("cannot make a folder item");
    PushObject(L, item, true);
    return 1;
}

int32_t CheckSide(lua_State* L, int idx, int argNumber) {
    Value v;
    if (!ToValue(L, idx, "Integer", &v)) Fail("bad argument #%d to 'new' (Integer expected)", argNumber);
    return int32_t(v.integer);
}

// Picture.new(w, h): nil when the size is refused (below 1 or above 16384).
int NewPicture(lua_State* L) {
    int idx = lua_istable(L, 1) ? 2 : 1;
    int32_t w = CheckSide(L, idx, 1), h = CheckSide(L, idx + 1, 2);
    PushObject(L, NewPictureObject(w, h), true);
    return 1;
}

// Picture.load(path): the picture, or nil and the reason.
int LoadPicture(lua_State* L) {
    int idx = lua_istable(L, 1) ? 2 : 1;
    Value path;
    if (!ToValue(L, idx, "FolderItem", &path)) Fail("bad argument #1 to 'load' (string expected)");
    std::string error;
    ObjectRef picture = LoadPictureObject(path.bytes, &error);
    if (!picture) {
        lua_pushnil(L);
        lua_pushlstring(L, error.data(), error.size());
        return 2;
    }
    PushObject(L, picture, true);
    return 1;
}

// Pushes the global table of that name, made first when there is none (the
// class tables are there once a module registered the class).
void PushGlobalTable(lua_State* L, const char* name) {
    if (lua_getglobal(L, name) == LUA_TTABLE) return;
    lua_pop(L, 1);
    lua_newtable(L);
    lua_pushvalue(L, -1);
    lua_setglobal(L, name);
}

// table[key] = fn for the table at the top, without its metamethods.
void SetRawFunction(lua_State* L, const char* key, lua_CFunction fn) {
    lua_pushstring(L, key);
    lua_pushcfunction(L, fn);
    lua_rawset(L, -3);
}

}  // namespace

void InstallHostTable(lua_State* L, bool runtime, std::vector<std::string>* debugLines) {
    lua_newtable(L);
    lua_pushboolean(L, runtime);
    lua_setfield(L, -2, "Runtime");
    gDebugLines = debugLines;
    lua_pushcfunction(L, &DebugLines);
    lua_setfield(L, -2, "DebugLines");
    lua_pushcfunction(L, &LiveInstances);
    lua_setfield(L, -2, "LiveInstances");
    lua_setglobal(L, "Host");

    PushGlobalTable(L, "FolderItem");
    SetRawFunction(L, "new", &Entry<NewFolderItem>);
    lua_pop(L, 1);
}

void InstallPictureExtras(lua_State* L) {
    PushGlobalTable(L, "Picture");
    SetRawFunction(L, "new", &Entry<NewPicture>);
    SetRawFunction(L, "load", &Entry<LoadPicture>);
    lua_pop(L, 1);
}

}  // namespace orvex::host::lua
