// Class tables: a global table per registered class with `new` and
// `subclass`; script classes derived from them. A function stored in a
// class table under an event's name handles that event for the class.
#include <algorithm>
#include <cstring>
#include <unordered_set>

#include "lua/Binding.h"

namespace orvex::host::lua {

namespace {

char kClassesKey, kClassMetaKey;  // the latter marks the metatables of class tables

void NoteClassTablesChange() { ++gClassTablesChanges; }

// The classes this state has tables for. A class pointer read back from Lua
// (a metatable field, an upvalue: both within reach of `debug`) is used
// only when it is one of them; it is compared, never trusted.
std::unordered_set<const ClassInfo*>& KnownClasses() {
    static auto* known = new std::unordered_set<const ClassInfo*>;
    return *known;
}

const ClassInfo* Known(const void* p) {
    auto it = KnownClasses().find(static_cast<const ClassInfo*>(p));
    return it == KnownClasses().end() ? nullptr : *it;
}

void PushClassesTable(lua_State* L) {
    if (lua_rawgetp(L, LUA_REGISTRYINDEX, &kClassesKey) != LUA_TTABLE) {
        lua_pop(L, 1);
        lua_newtable(L);
        lua_pushvalue(L, -1);
        lua_rawsetp(L, LUA_REGISTRYINDEX, &kClassesKey);
    }
}

// The class of the class table at idx, or nullptr when it is none. Its
// `__class` field names the class; a script may spoil the field, so the
// class must be known and the table must be the one made for it.
const ClassInfo* ClassOfTable(lua_State* L, int idx) {
    if (!lua_istable(L, idx)) return nullptr;
    idx = lua_absindex(L, idx);
    lua_pushstring(L, "__class");
    lua_rawget(L, idx);
    const ClassInfo* cls = Known(lua_touserdata(L, -1));
    lua_pop(L, 1);
    if (!cls) return nullptr;
    PushClassesTable(L);
    lua_rawgetp(L, -1, cls);
    bool same = lua_rawequal(L, -1, idx);
    lua_pop(L, 2);
    return same ? cls : nullptr;
}

const ClassInfo* UpvalueClass(lua_State* L) {
    const ClassInfo* cls = Known(lua_touserdata(L, lua_upvalueindex(1)));
    if (!cls) Fail("not a class");
    return cls;
}

// Pushes the events table of the class table at idx, or nothing. Read raw:
// events are dispatched while the module's frames are on the stack, where
// no metamethod of a script may run.
bool PushEvents(lua_State* L, int idx) {
    if (!lua_getmetatable(L, idx)) return false;
    lua_pushliteral(L, "events");
    if (lua_rawget(L, -2) == LUA_TTABLE) {
        lua_remove(L, -2);
        return true;
    }
    lua_pop(L, 2);
    return false;
}

// Pushes what the class's own table holds under the key at keyIdx, a field
// or its handler of an event; nothing and false when it holds none.
bool PushOwnMember(lua_State* L, const ClassInfo* cls, int keyIdx) {
    keyIdx = lua_absindex(L, keyIdx);
    PushClassTable(L, cls);
    if (!lua_istable(L, -1)) {
        lua_pop(L, 1);
        return false;
    }
    int table = lua_gettop(L);
    lua_pushvalue(L, keyIdx);
    if (lua_rawget(L, table) != LUA_TNIL) {
        lua_remove(L, table);
        return true;
    }
    lua_pop(L, 1);
    if (PushEvents(L, table)) {
        lua_pushvalue(L, keyIdx);
        if (lua_rawget(L, -2) != LUA_TNIL) {
            lua_replace(L, table);
            lua_settop(L, table);
            return true;
        }
    }
    lua_settop(L, table - 1);
    return false;
}

int New(lua_State* L) {
    const ClassInfo* cls = UpvalueClass(L);
    int first = 1;
    if (ClassOfTable(L, 1) == cls) first = 2;  // Class:new(...) works too
    int nargs = std::max(0, lua_gettop(L) - first + 1);
    Host& host = Host::Get();
    ObjectRef object = host.New(cls);
    if (!object) Fail("cannot create an instance of %s", cls->name.c_str());
    PushObject(L, object, true);
    int self = lua_gettop(L);
    RunConstructor(L, object, cls, first, nargs);
    lua_settop(L, self);
    return 1;
}

int Subclass(lua_State* L) {
    const ClassInfo* cls = UpvalueClass(L);
    if (ClassOfTable(L, 1) != cls) Fail("use %s:subclass(\"Name\")", cls->name.c_str());
    if (lua_type(L, 2) != LUA_TSTRING) Fail("bad argument #1 to 'subclass' (string expected)");
    size_t n = 0;
    const char* text = lua_tolstring(L, 2, &n);
    if (std::memchr(text, 0, n)) Fail("a class name cannot hold NUL bytes");
    std::string name(text, n);
    if (name.empty() || Host::Get().FindClass(name)) Fail("a class named '%s' already exists", name.c_str());
    const ClassInfo* derived = Host::Get().DefineScriptClass(name, cls);
    if (!derived) Fail("cannot derive '%s' from %s", name.c_str(), cls->name.c_str());
    PushClassTable(L, derived);
    return 1;
}

// Functions stored under an event's name live in the metatable's events
// table, so that every assignment (a new handler, or nil) passes here and
// the host learns whether the class handles the event.
int ClassNewIndex(lua_State* L) {
    const ClassInfo* cls = ClassOfTable(L, 1);
    if (!cls) Fail("not a class table");
    lua_settop(L, 3);
    const EventInfo* e = nullptr;
    if (lua_type(L, 2) == LUA_TSTRING) {
        size_t n = 0;
        const char* key = lua_tolstring(L, 2, &n);
        if (std::memchr(key, 0, n)) Fail("%s member names cannot hold NUL bytes", cls->name.c_str());
        e = FindEvent(cls, key);
    }
    if (!e) {
        lua_rawset(L, 1);
        NoteClassTablesChange();
        return 0;
    }
    if (!lua_isnil(L, 3) && !lua_isfunction(L, 3))
        Fail("the handler of event '%s' of %s must be a function", e->decl.name.c_str(), cls->name.c_str());
    if (lua_isfunction(L, 3)) CheckScriptMayHandle(cls, *e);
    std::string key = lua_tostring(L, 2);
    if (!PushEvents(L, 1)) Fail("not a class table");
    lua_pushvalue(L, 2);
    lua_pushvalue(L, 3);
    lua_rawset(L, -3);
    NoteClassTablesChange();
    Host::Get().SetClassHandler(cls, e->decl.name, lua_isnil(L, 3) ? EventHandler() : MakeEventHandler(key));
    return 0;
}

// Event functions first, then what the classes up the chain offer; walked
// in a loop, so a chain of any depth costs no C stack.
int ClassIndex(lua_State* L) {
    const ClassInfo* cls = ClassOfTable(L, 1);
    if (!cls) return 0;
    if (PushEvents(L, 1)) {
        lua_pushvalue(L, 2);
        if (lua_rawget(L, -2) != LUA_TNIL) return 1;
        lua_settop(L, 2);
    }
    for (const ClassInfo* c = cls->super; c; c = c->super)
        if (PushOwnMember(L, c, 2)) return 1;
    return 0;
}

int ClassToString(lua_State* L) {
    const ClassInfo* cls = ClassOfTable(L, 1);
    lua_pushfstring(L, "class %s", cls ? cls->name.c_str() : "?");
    return 1;
}

// rawset as the base library has it, telling member look-ups when a key
// may have appeared in a class table.
int RawSet(lua_State* L) {
    luaL_checktype(L, 1, LUA_TTABLE);
    luaL_checkany(L, 2);
    luaL_checkany(L, 3);
    lua_settop(L, 3);
    bool classTable = false;
    if (lua_getmetatable(L, 1)) {
        classTable = lua_rawgetp(L, -1, &kClassMetaKey) != LUA_TNIL;
        lua_settop(L, 3);
    }
    lua_rawset(L, 1);
    if (classTable) NoteClassTablesChange();
    return 1;
}

void MakeClassTable(lua_State* L, const ClassInfo* cls) {
    KnownClasses().insert(cls);
    lua_newtable(L);
    lua_pushlightuserdata(L, const_cast<ClassInfo*>(cls));
    lua_setfield(L, -2, "__class");
    lua_pushstring(L, cls->name.c_str());
    lua_setfield(L, -2, "ClassName");
    lua_pushlightuserdata(L, const_cast<ClassInfo*>(cls));
    lua_pushcclosure(L, &Entry<New>, 1);
    lua_setfield(L, -2, "new");
    lua_pushlightuserdata(L, const_cast<ClassInfo*>(cls));
    lua_pushcclosure(L, &Entry<Subclass>, 1);
    lua_setfield(L, -2, "subclass");
    lua_newtable(L);  // metatable: event functions, then the classes up the chain
    lua_newtable(L);
    lua_setfield(L, -2, "events");
    lua_pushcfunction(L, &ClassIndex);
    lua_setfield(L, -2, "__index");
    lua_pushcfunction(L, &Entry<ClassNewIndex>);
    lua_setfield(L, -2, "__newindex");
    lua_pushcfunction(L, &ClassToString);
    lua_setfield(L, -2, "__tostring");
    lua_pushboolean(L, 1);
    lua_rawsetp(L, -2, &kClassMetaKey);
    ProtectMetatable(L);
    lua_setmetatable(L, -2);
    NoteClassTablesChange();
}

}  // namespace

bool PushClassMember(lua_State* L, const ClassInfo* cls, const char* key) {
    lua_pushstring(L, key);
    bool found = PushOwnMember(L, cls, -1);
    lua_remove(L, found ? -2 : -1);
    return found;
}

void PushClassAndEvents(lua_State* L, const ClassInfo* cls) {
    PushClassTable(L, cls);
    if (!lua_istable(L, -1) || !PushEvents(L, -1)) lua_pushnil(L);
}

void PushClassTable(lua_State* L, const ClassInfo* cls) {
    if (!cls) {
        lua_pushnil(L);
        return;
    }
    PushClassesTable(L);
    if (lua_rawgetp(L, -1, cls) == LUA_TTABLE) {
        lua_remove(L, -2);
        return;
    }
    lua_pop(L, 1);
    MakeClassTable(L, cls);
    lua_pushvalue(L, -1);
    lua_rawsetp(L, -3, cls);
    lua_remove(L, -2);
}

void InstallClasses(lua_State* L) {
    KnownClasses().clear();
    lua_pushcfunction(L, &RawSet);
    lua_setglobal(L, "rawset");
    Host& host = Host::Get();
    for (const ClassInfo* cls : host.Classes()) {
        PushClassTable(L, cls);
        lua_setglobal(L, cls->name.c_str());
    }
    for (const char* name : {"Picture", "FolderItem"})
        if (const ClassInfo* cls = host.FindClass(name)) {
            PushClassTable(L, cls);
            lua_setglobal(L, name);
        }
}

}  // namespace orvex::host::lua
