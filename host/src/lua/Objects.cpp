// Host objects as Lua userdata. One userdata per live object (a weak cache
// keeps identity), each holding one lock released when it is collected.
//
// Lua fields of an object (script-class data, instance handlers) are a table
// held as the user value of its userdata, so objects that refer to each other
// only through fields are collected together. While the host holds an object
// beyond the binding's own locks (a group's member, a window's control), a
// userdata with fields is anchored in the registry, so its fields outlive
// every Lua variable that referred to it.
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "lua/Binding.h"

namespace orvex::host::lua {

namespace {

char kCacheKey, kAnchorsKey, kMethodsKey, kAssignsKey;

struct ObjectBox {
    ObjectRef ref;
};

// What the host told the binding about locks, kept until the binding next
// runs (the host calls the observer from inside its own calls). Never
// destroyed: the host may still destroy objects while the process exits.
struct Tracker {
    std::unordered_multimap<ObjectRef, ObjectBox*> boxes;  // the userdata of each object
    std::unordered_set<ObjectRef> changed;                 // locks changed since the last sync
    bool closing = false;                                  // the state is being closed

    size_t LuaLocks(ObjectRef ref) const { return boxes.count(ref); }
    void Forget(ObjectBox* box) {
        auto [first, last] = boxes.equal_range(box->ref);
        for (auto it = first; it != last; ++it)
            if (it->second == box) {
                boxes.erase(it);
                return;
            }
    }
    void Observe(ObjectRef ref, int locks) {
        auto [first, last] = boxes.equal_range(ref);
        if (first == last) return;
        // A destroyed object's userdata must never reach whatever is made
        // later at the same address.
        if (locks == 0) {
            for (auto it = first; it != last; ++it) it->second->ref = nullptr;
            boxes.erase(first, last);
        }
        changed.insert(ref);
    }
};

Tracker& Objects() {
    static auto* tracker = new Tracker;
    return *tracker;
}

void PushRegistryTable(lua_State* L, const void* key, const char* weakMode) {
    if (lua_rawgetp(L, LUA_REGISTRYINDEX, key) != LUA_TTABLE) {
        lua_pop(L, 1);
        lua_newtable(L);
        if (weakMode) {
            lua_newtable(L);
            lua_pushstring(L, weakMode);
            lua_setfield(L, -2, "__mode");
            lua_setmetatable(L, -2);
        }
        lua_pushvalue(L, -1);
        lua_rawsetp(L, LUA_REGISTRYINDEX, key);
    }
}

void SetAnchor(lua_State* L, int udIdx, bool anchored);

// Pushes the live userdata of an object and answers true, or pushes nothing.
bool PushCached(lua_State* L, ObjectRef object) {
    PushRegistryTable(L, &kCacheKey, "v");
    if (lua_rawgetp(L, -1, object) == LUA_TUSERDATA &&
        static_cast<ObjectBox*>(lua_touserdata(L, -1))->ref == object) {
        lua_remove(L, -2);
        return true;
    }
    lua_pop(L, 2);
    return false;
}

// A userdata still cached at the object's address belongs to an object the
// host destroyed: it must not stay anchored once a newcomer takes its place.
void DropStale(lua_State* L, ObjectRef object) {
    PushRegistryTable(L, &kCacheKey, "v");
    if (lua_rawgetp(L, -1, object) == LUA_TUSERDATA) SetAnchor(L, -1, false);
    lua_pop(L, 2);
}

bool HasFields(lua_State* L, int udIdx) {
    bool has = lua_getiuservalue(L, udIdx, 1) == LUA_TTABLE;
    lua_pop(L, 1);
    return has;
}

void SetAnchor(lua_State* L, int udIdx, bool anchored) {
    udIdx = lua_absindex(L, udIdx);
    PushRegistryTable(L, &kAnchorsKey, nullptr);
    lua_pushvalue(L, udIdx);
    if (anchored)
        lua_pushboolean(L, 1);
    else
        lua_pushnil(L);
    lua_rawset(L, -3);
    lua_pop(L, 1);
}

// Anchors exactly the userdata with fields whose objects the host holds
// beyond the binding's locks; forgets destroyed objects.
void SyncAnchors(lua_State* L) {
    Tracker& t = Objects();
    if (t.changed.empty() || t.closing || !lua_checkstack(L, 6)) return;
    std::unordered_set<ObjectRef> changed;
    changed.swap(t.changed);
    Host& host = Host::Get();
    for (ObjectRef ref : changed) {
        PushRegistryTable(L, &kCacheKey, "v");
        if (lua_rawgetp(L, -1, ref) == LUA_TUSERDATA) {
            auto* box = static_cast<ObjectBox*>(lua_touserdata(L, -1));
            if (box->ref != ref) {
                SetAnchor(L, -1, false);
                lua_pushnil(L);
                lua_rawsetp(L, -3, ref);
            } else {
                bool held = host.LockCount(ref) > int(t.LuaLocks(ref));
                SetAnchor(L, -1, held && HasFields(L, -1));
            }
        }
        lua_pop(L, 2);
    }
}

ObjectRef SelfOf(lua_State* L) {
    auto* box = static_cast<ObjectBox*>(luaL_testudata(L, 1, kObjectMeta));
    if (!box) Fail("not a host object");
    if (!box->ref || !Host::Get().IsLive(box->ref)) Fail("the object is no longer alive");
    return box->ref;
}

bool InScriptClass(const ClassInfo* cls) {
    for (; cls; cls = cls->super)
        if (cls->isScriptClass) return true;
    return false;
}

const char* ClassName(const ClassInfo* cls) { return cls ? cls->name.c_str() : "object"; }

int MethodThunk(lua_State* L) {
    const char* name = lua_tostring(L, lua_upvalueindex(1));
    ObjectRef self = ToObject(L, 1);
    if (!self) Fail("calling '%s' needs an object (use obj:%s(...))", name, name);
    return CallMethod(L, self, name, 2);
}

int AssignThunk(lua_State* L) {
    const char* name = lua_tostring(L, lua_upvalueindex(1));
    ObjectRef self = ToObject(L, 1);
    if (!self) Fail("calling 'Set%s' needs an object (use obj:Set%s(...))", name, name);
    return AssignMethod(L, self, name, 2);
}

void PushThunk(lua_State* L, const void* cacheKey, const std::string& name, lua_CFunction fn) {
    PushRegistryTable(L, cacheKey, nullptr);
    if (lua_getfield(L, -1, name.c_str()) != LUA_TFUNCTION) {
        lua_pop(L, 1);
        lua_pushstring(L, name.c_str());
        lua_pushcclosure(L, fn, 1);
        lua_pushvalue(L, -1);
        lua_setfield(L, -3, name.c_str());
    }
    lua_remove(L, -2);
}

int Index(lua_State* L) {
    ObjectRef self = SelfOf(L);
    if (lua_type(L, 2) != LUA_TSTRING) return 0;
    std::string key = lua_tostring(L, 2);
    Host& host = Host::Get();
    if (PushFields(L, self, false)) {
        if (lua_getfield(L, -1, key.c_str()) != LUA_TNIL) return 1;
        lua_pop(L, 2);
    }
    const ClassInfo* cls = host.ClassOf(self);
    for (const ClassInfo* c = cls; c; c = c->super)
        if (PushClassMember(L, c, key.c_str())) return 1;
    if (const PropertyInfo* p = FindProperty(cls, key)) {
        if (!p->readable) Fail("property '%s' of %s cannot be read", p->name.c_str(), ClassName(cls));
        CallResult r = host.GetProperty(self, p->name);
        CheckCall(L, r, p->name);
        PushValue(L, r.result, true);
        return 1;
    }
    if (!FindMethods(cls, key).empty()) {
        PushThunk(L, &kMethodsKey, key, &Entry<MethodThunk>);
        return 1;
    }
    if (key.size() > 3 && SameName(key.substr(0, 3), "Set")) {
        for (const MethodInfo* m : FindMethods(cls, key.substr(3)))
            if (m->assignable) {
                PushThunk(L, &kAssignsKey, key.substr(3), &Entry<AssignThunk>);
                return 1;
            }
    }
    if (FindEvent(cls, key)) return 0;
    if (host.IsFolderItem(self) && SameName(key, "Path")) {
        std::string path = host.FolderItemPath(self);
        lua_pushlstring(L, path.data(), path.size());
        return 1;
    }
    if (InScriptClass(cls)) return 0;
    Fail("%s has no member '%s'", ClassName(cls), key.c_str());
}

int NewIndex(lua_State* L) {
    SetMember(L, SelfOf(L), 2, 3);
    return 0;
}

// Copies the fields of the userdata at idx into those of the object's
// current userdata where it has none of its own.
void MergeFields(lua_State* L, int udIdx, ObjectRef object) {
    udIdx = lua_absindex(L, udIdx);
    lua_getiuservalue(L, udIdx, 1);
    int from = lua_gettop(L);
    PushFields(L, object, true);
    int to = lua_gettop(L);
    lua_pushnil(L);
    while (lua_next(L, from)) {
        lua_pushvalue(L, -2);
        if (lua_rawget(L, to) == LUA_TNIL) {
            lua_pop(L, 1);
            lua_pushvalue(L, -2);
            lua_insert(L, -2);
            lua_rawset(L, to);
        } else {
            lua_pop(L, 2);
        }
    }
    lua_settop(L, udIdx);
}

int Gc(lua_State* L) {
    auto* box = static_cast<ObjectBox*>(luaL_testudata(L, 1, kObjectMeta));
    if (!box) return 0;
    ObjectRef ref = box->ref;
    Tracker& t = Objects();
    if (ref) t.Forget(box);
    box->ref = nullptr;
    Host& host = Host::Get();
    if (!ref || !host.IsLive(ref)) return 0;
    if (!t.closing && lua_checkstack(L, 8) && HasFields(L, 1)) {
        // The fields must stay while the object can be reached again: a newer
        // userdata of it takes them over; else, while the host still holds
        // the object, this one lives on, anchored.
        if (PushCached(L, ref)) {
            lua_pop(L, 1);
            MergeFields(L, 1, ref);
            t.changed.insert(ref);
        } else if (host.LockCount(ref) > int(t.LuaLocks(ref)) + 1) {
            box->ref = ref;
            t.boxes.emplace(ref, box);
            PushRegistryTable(L, &kCacheKey, "v");
            lua_pushvalue(L, 1);
            lua_rawsetp(L, -2, ref);
            lua_pop(L, 1);
            SetAnchor(L, 1, true);
            lua_settop(L, 1);
            luaL_setmetatable(L, kObjectMeta);  // to be finalized again once released
            return 0;
        }
    }
    host.Unlock(ref);
    SyncAnchors(L);
    return 0;
}

int ToString(lua_State* L) {
    auto* box = static_cast<ObjectBox*>(luaL_checkudata(L, 1, kObjectMeta));
    Host& host = Host::Get();
    if (!box->ref || !host.IsLive(box->ref)) {
        lua_pushstring(L, "dead object");
        return 1;
    }
    if (host.IsFolderItem(box->ref)) {
        std::string path = host.FolderItemPath(box->ref);
        lua_pushlstring(L, path.data(), path.size());
        return 1;
    }
    lua_pushfstring(L, "%s: %p", ClassName(host.ClassOf(box->ref)), static_cast<void*>(box->ref));
    return 1;
}

}  // namespace

void InstallObjects(lua_State* L) {
    Tracker& t = Objects();
    t.boxes.clear();
    t.changed.clear();
    t.closing = false;
    Host::Get().SetLockObserver([](ObjectRef ref, int locks) { Objects().Observe(ref, locks); });
    luaL_newmetatable(L, kObjectMeta);
    const luaL_Reg methods[] = {{"__index", &Entry<Index>}, {"__newindex", &Entry<NewIndex>}, {"__gc", &Gc},
                                {"__tostring", &ToString}, {nullptr, nullptr}};
    luaL_setfuncs(L, methods, 0);
    ProtectMetatable(L);
    lua_pop(L, 1);
    PushRegistryTable(L, &kCacheKey, "v");
    PushRegistryTable(L, &kAnchorsKey, nullptr);
    lua_pop(L, 2);
}

void SyncObjects(lua_State* L) { SyncAnchors(L); }

void SetMember(lua_State* L, ObjectRef self, int keyIdx, int valueIdx) {
    Host& host = Host::Get();
    const ClassInfo* cls = host.ClassOf(self);
    if (lua_type(L, keyIdx) != LUA_TSTRING)
        Fail("%s members are named by strings", ClassName(cls));
    std::string key = lua_tostring(L, keyIdx);
    if (const PropertyInfo* p = FindProperty(cls, key)) {
        if (!p->writable)
            Fail("property '%s' of %s is read-only", p->name.c_str(), ClassName(cls));
        Value v;
        if (!ToValue(L, valueIdx, p->type, &v))
            Fail("bad value for property '%s' of %s (%s expected)", p->name.c_str(),
                              ClassName(cls), p->type.c_str());
        CallResult r = host.SetProperty(self, p->name, v);
        CheckCall(L, r, p->name);
        return;
    }
    if (const EventInfo* e = FindEvent(cls, key)) {
        if (!lua_isnil(L, valueIdx) && !lua_isfunction(L, valueIdx))
            Fail("the handler of event '%s' of %s must be a function", e->decl.name.c_str(),
                              ClassName(cls));
        PushFields(L, self, true);
        lua_pushvalue(L, valueIdx);
        lua_setfield(L, -2, key.c_str());
        lua_pop(L, 1);
        host.SetInstanceHandler(self, e->decl.name, lua_isnil(L, valueIdx) ? EventHandler() : MakeEventHandler(key));
        return;
    }
    if (!FindMethods(cls, key).empty())
        Fail("method '%s' of %s cannot be assigned to", key.c_str(), ClassName(cls));
    if (!InScriptClass(cls)) Fail("%s has no member '%s'", ClassName(cls), key.c_str());
    PushFields(L, self, true);
    lua_pushvalue(L, valueIdx);
    lua_setfield(L, -2, key.c_str());
    lua_pop(L, 1);
}

void ShutdownObjects(lua_State*) { Objects().closing = true; }

void FinishObjects() {
    Tracker& t = Objects();
    // Userdata left over (none after lua_close) must not be unlocked later.
    for (auto& [ref, box] : t.boxes) box->ref = nullptr;
    t.boxes.clear();
    t.changed.clear();
    Host::Get().SetLockObserver({});
}

void PushObject(lua_State* L, ObjectRef object, bool ownsLock) {
    Host& host = Host::Get();
    if (!object || !host.IsLive(object)) {
        lua_pushnil(L);
        return;
    }
    if (host.IsString(object)) {
        std::string bytes = host.StringBytes(object);
        lua_pushlstring(L, bytes.data(), bytes.size());
        if (ownsLock) host.Unlock(object);
        return;
    }
    if (PushCached(L, object)) {
        if (ownsLock) host.Unlock(object);
        return;
    }
    DropStale(L, object);
    auto* box = static_cast<ObjectBox*>(lua_newuserdatauv(L, sizeof(ObjectBox), 1));
    box->ref = object;
    luaL_setmetatable(L, kObjectMeta);
    Objects().boxes.emplace(object, box);
    if (!ownsLock) host.Lock(object);
    PushRegistryTable(L, &kCacheKey, "v");
    lua_pushvalue(L, -2);
    lua_rawsetp(L, -2, object);
    lua_pop(L, 1);
    // The host may hold this object already: a userdata with fields merged
    // into it must be anchored at once.
    Objects().changed.insert(object);
}

ObjectRef ToObject(lua_State* L, int idx) {
    auto* box = static_cast<ObjectBox*>(luaL_testudata(L, idx, kObjectMeta));
    if (!box || !box->ref || !Host::Get().IsLive(box->ref)) return nullptr;
    return box->ref;
}

bool PushFields(lua_State* L, ObjectRef object, bool create) {
    if (!PushCached(L, object)) {
        if (!create || !Host::Get().IsLive(object)) return false;
        PushObject(L, object, false);
    }
    int ud = lua_gettop(L);
    if (lua_getiuservalue(L, ud, 1) == LUA_TTABLE || !create) {
        bool found = lua_istable(L, -1);
        if (found) lua_replace(L, ud);
        lua_settop(L, found ? ud : ud - 1);
        return found;
    }
    lua_pop(L, 1);
    lua_newtable(L);
    lua_pushvalue(L, -1);
    lua_setiuservalue(L, ud, 1);
    lua_replace(L, ud);
    // The host may already hold the object: anchor it before Lua lets go.
    Objects().changed.insert(object);
    SyncAnchors(L);
    return true;
}

}  // namespace orvex::host::lua
