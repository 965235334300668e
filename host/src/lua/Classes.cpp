// Class tables: a global table per registered class with `new` and
// `subclass`; script classes derived from them. A function stored in a
// class table under an event's name handles that event for the class.
#include <algorithm>

#include "lua/Binding.h"

namespace orvex::host::lua {

namespace {

// Only the address matters: it is the registry key of the table that maps class pointers to class
// tables.
char kClassesKey;

const ClassInfo* ClassOfTable(lua_State* L, int idx) {
    if (!lua_istable(L, idx)) return nullptr;
    lua_pushstring(L, "__class");
    // The pushed key moves a negative index down by one: a table at -1 is now at -2. The read is
    // raw because a missing field would otherwise call ClassIndex, which calls this function
    // again.
    lua_rawget(L, idx < 0 ? idx - 1 : idx);
    auto* cls = static_cast<const ClassInfo*>(lua_touserdata(L, -1));
    lua_pop(L, 1);
    return cls;
}

int New(lua_State* L) {
    auto* cls = static_cast<const ClassInfo*>(lua_touserdata(L, lua_upvalueindex(1)));
    int first = 1;
    // Class:new(5) has the class table at index 1, so arguments start at 2; Class.new(5) starts at
    // 1. Both give nargs 1, counted before the object is pushed and raises the top.
    if (ClassOfTable(L, 1) == cls) first = 2;  // Class:new(...) works too
    int nargs = std::max(0, lua_gettop(L) - first + 1);
    Host& host = Host::Get();
    ObjectRef object = host.New(cls);
    if (!object) Fail("cannot create an instance of %s", cls->name.c_str());
    PushObject(L, object, true);
    int self = lua_gettop(L);
    RunConstructor(L, object, cls, first, nargs);
    // Drops whatever the constructor left above the object, so the object is the one value
    // returned.
    lua_settop(L, self);
    return 1;
}

int Subclass(lua_State* L) {
    auto* cls = static_cast<const ClassInfo*>(lua_touserdata(L, lua_upvalueindex(1)));
    // A call with a dot puts the name at index 1 and ends here. The colon form also explains why
    // the name at index 2 is reported as argument #1.
    if (ClassOfTable(L, 1) != cls) Fail("use %s:subclass(\"Name\")", cls->name.c_str());
    if (lua_type(L, 2) != LUA_TSTRING) Fail("bad argument #1 to 'subclass' (string expected)");
    std::string name = lua_tostring(L, 2);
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
    // Fixes the stack at table, key, value, so the indices below hold.
    lua_settop(L, 3);
    const EventInfo* e = cls && lua_type(L, 2) == LUA_TSTRING ? FindEvent(cls, lua_tostring(L, 2)) : nullptr;
    if (!e) {
        // Raw, because an ordinary assignment would enter __newindex again.
        lua_rawset(L, 1);
        return 0;
    }
    if (!lua_isnil(L, 3) && !lua_isfunction(L, 3))
        Fail("the handler of event '%s' of %s must be a function", e->decl.name.c_str(), cls->name.c_str());
    // The handler looks its function up under the key as the script wrote it, while the host is
    // given the event's declared name.
    std::string key = lua_tostring(L, 2);
    lua_getmetatable(L, 1);
    lua_getfield(L, -1, "events");
    lua_pushvalue(L, 2);
    lua_pushvalue(L, 3);
    lua_rawset(L, -3);
    Host::Get().SetClassHandler(cls, e->decl.name, lua_isnil(L, 3) ? EventHandler() : MakeEventHandler(key));
    return 0;
}

// Event functions first, then what the parent class offers.
int ClassIndex(lua_State* L) {
    // Installed without the Entry wrapper, so nothing in here may throw a BindingError. The stack
    // becomes table, key, metatable, events.
    if (!ClassOfTable(L, 1) || !lua_getmetatable(L, 1)) return 0;
    lua_getfield(L, -1, "events");
    lua_pushvalue(L, 2);
    if (lua_rawget(L, -2) != LUA_TNIL) return 1;
    lua_settop(L, 3);
    if (lua_getfield(L, 3, "parent") != LUA_TTABLE) return 0;
    lua_pushvalue(L, 2);
    // Not raw: a miss in the parent's table goes on to the parent's own ClassIndex, and so up the
    // chain until a class has no parent.
    lua_gettable(L, -2);
    return 1;
}

int ClassToString(lua_State* L) {
    const ClassInfo* cls = ClassOfTable(L, 1);
    lua_pushfstring(L, "class %s", cls ? cls->name.c_str() : "?");
    return 1;
}

// Leaves the new table on the stack without recording it; PushClassTable does that, and is the way
// to get a class table.
void MakeClassTable(lua_State* L, const ClassInfo* cls) {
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
    lua_newtable(L);  // metatable: event functions, then the parent's Lua functions
    lua_newtable(L);
    lua_setfield(L, -2, "events");
    if (cls->super) {
        // Makes the parent's table first if there is none yet, so classes may be installed in any
        // order.
        PushClassTable(L, cls->super);
        lua_setfield(L, -2, "parent");
    }
    lua_pushcfunction(L, &ClassIndex);
    lua_setfield(L, -2, "__index");
    lua_pushcfunction(L, &Entry<ClassNewIndex>);
    lua_setfield(L, -2, "__newindex");
    lua_pushcfunction(L, &ClassToString);
    lua_setfield(L, -2, "__tostring");
    ProtectMetatable(L);
    // Set last: with the metatable in place, the field writes above would go through
    // ClassNewIndex.
    lua_setmetatable(L, -2);
}

}  // namespace

// Pushes one value and returns true, or leaves the stack as it was and returns false. Parents are
// not searched; callers walk the chain themselves.
bool PushClassMember(lua_State* L, const ClassInfo* cls, const char* key) {
    PushClassTable(L, cls);
    if (!lua_istable(L, -1)) {
        lua_pop(L, 1);
        return false;
    }
    lua_pushstring(L, key);
    if (lua_rawget(L, -2) != LUA_TNIL) {  // a field of the class itself
        lua_remove(L, -2);
        return true;
    }
    lua_pop(L, 1);
    lua_getmetatable(L, -1);
    lua_getfield(L, -1, "events");
    lua_pushstring(L, key);
    if (lua_rawget(L, -2) != LUA_TNIL) {  // its handler of that event
        // The stack holds table, metatable, events, value. The value moves to the bottom and the
        // other three are popped.
        lua_insert(L, -4);
        lua_pop(L, 3);
        return true;
    }
    lua_pop(L, 4);
    return false;
}

// Pushes exactly one value: nil for a null class, else the class's table, made on first use and
// the same one from then on.
void PushClassTable(lua_State* L, const ClassInfo* cls) {
    if (!cls) {
        lua_pushnil(L);
        return;
    }
    if (lua_rawgetp(L, LUA_REGISTRYINDEX, &kClassesKey) != LUA_TTABLE) {
        lua_pop(L, 1);
        lua_newtable(L);
        lua_pushvalue(L, -1);
        lua_rawsetp(L, LUA_REGISTRYINDEX, &kClassesKey);
    }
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
    Host& host = Host::Get();
    for (const ClassInfo* cls : host.Classes()) {
        PushClassTable(L, cls);
        lua_setglobal(L, cls->name.c_str());
    }
    // These two are looked up by name, so they become globals whether or not the list above holds
    // them.
    for (const char* name : {"Picture", "FolderItem"})
        if (const ClassInfo* cls = host.FindClass(name)) {
            PushClassTable(L, cls);
            lua_setglobal(L, name);
        }
}

}  // namespace orvex::host::lua
