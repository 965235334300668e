// Host objects as Lua userdata. One userdata per live object (a weak cache
// keeps identity), each holding one lock released when it is collected.
// Lua fields of an object (script-class data, instance handlers) live in a
// table keyed by the object, so they survive while the host keeps the object
// even when no Lua value refers to it.
#include <memory>
#include <vector>

#include "lua/Binding.h"

namespace orvex::host::lua {

namespace {

char kCacheKey, kFieldsKey, kMethodsKey, kAssignsKey;

struct ObjectBox {
    ObjectRef ref;
};

// Objects whose fields must go: the host destroyed them (noticed through the
// handler token below) while no Lua value referred to them. The list is never
// destroyed, since the host may still destroy objects while the process exits.
std::vector<ObjectRef>& DeadObjects() {
    static auto* dead = new std::vector<ObjectRef>;
    return *dead;
}
bool gShutdown = false;

// Held by a host instance handler under a name no event has: the host drops
// an instance's handlers when it destroys the instance.
struct FieldsToken {
    ObjectRef object;
    ~FieldsToken() { DeadObjects().push_back(object); }
};
constexpr const char* kTokenEvent = " lua fields";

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

void PurgeDeadFields(lua_State* L) {
    auto& dead = DeadObjects();
    if (dead.empty()) return;
    PushRegistryTable(L, &kFieldsKey, nullptr);
    // A new object at one of these addresses has no userdata yet (this runs
    // before any is made), so whatever is stored there is the old object's.
    for (ObjectRef o : dead) {
        lua_pushnil(L);
        lua_rawsetp(L, -2, o);
    }
    dead.clear();
    lua_pop(L, 1);
}

ObjectRef SelfOf(lua_State* L) {
    auto* box = static_cast<ObjectBox*>(lua_touserdata(L, 1));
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
        RaisePendingError(L);
        if (!r.ok || !r.exceptionClass.empty()) RaiseCallError(L, r, p->name);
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

int Gc(lua_State* L) {
    auto* box = static_cast<ObjectBox*>(lua_touserdata(L, 1));
    ObjectRef ref = box->ref;
    box->ref = nullptr;
    if (!ref || gShutdown) return 0;
    Host& host = Host::Get();
    if (!host.IsLive(ref)) return 0;
    host.Unlock(ref);
    if (!host.IsLive(ref)) {
        // Gone with our lock: its fields go too (a later object may reuse the address).
        PushRegistryTable(L, &kFieldsKey, nullptr);
        lua_pushnil(L);
        lua_rawsetp(L, -2, ref);
        lua_pop(L, 1);
    }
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
    gShutdown = false;
    luaL_newmetatable(L, kObjectMeta);
    const luaL_Reg methods[] = {{"__index", &Entry<Index>}, {"__newindex", &Entry<NewIndex>}, {"__gc", &Gc},
                                {"__tostring", &ToString}, {nullptr, nullptr}};
    luaL_setfuncs(L, methods, 0);
    lua_pop(L, 1);
    PushRegistryTable(L, &kCacheKey, "v");
    PushRegistryTable(L, &kFieldsKey, nullptr);
    lua_pop(L, 2);
}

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
        RaisePendingError(L);
        if (!r.ok || !r.exceptionClass.empty()) RaiseCallError(L, r, p->name);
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

void ShutdownObjects(lua_State*) { gShutdown = true; }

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
    PurgeDeadFields(L);
    PushRegistryTable(L, &kCacheKey, "v");
    if (lua_rawgetp(L, -1, object) == LUA_TUSERDATA) {
        lua_remove(L, -2);
        if (ownsLock) host.Unlock(object);
        return;
    }
    lua_pop(L, 1);
    auto* box = static_cast<ObjectBox*>(lua_newuserdatauv(L, sizeof(ObjectBox), 0));
    box->ref = object;
    if (!ownsLock) host.Lock(object);
    luaL_setmetatable(L, kObjectMeta);
    lua_pushvalue(L, -1);
    lua_rawsetp(L, -3, object);
    lua_remove(L, -2);
}

ObjectRef ToObject(lua_State* L, int idx) {
    auto* box = static_cast<ObjectBox*>(luaL_testudata(L, idx, kObjectMeta));
    if (!box || !box->ref || !Host::Get().IsLive(box->ref)) return nullptr;
    return box->ref;
}

bool PushFields(lua_State* L, ObjectRef object, bool create) {
    PushRegistryTable(L, &kFieldsKey, nullptr);
    if (lua_rawgetp(L, -1, object) == LUA_TTABLE) {
        lua_remove(L, -2);
        return true;
    }
    lua_pop(L, 1);
    if (!create) {
        lua_pop(L, 1);
        return false;
    }
    lua_newtable(L);
    lua_pushvalue(L, -1);
    lua_rawsetp(L, -3, object);
    lua_remove(L, -2);
    std::shared_ptr<FieldsToken> token(new FieldsToken{object});
    Host::Get().SetInstanceHandler(object, kTokenEvent,
                                   [token](ObjectRef, const std::vector<Value>&) { return Value(); });
    return true;
}

}  // namespace orvex::host::lua
