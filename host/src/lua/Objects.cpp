// Host objects as Lua userdata, by one rule: a live host object has at most
// one current Lua value, a userdata holding one lock on it until that
// userdata is finalized or the state closes. While the host holds the
// object beyond the locks of its Lua values, a value with Lua fields is
// anchored in the registry, so the fields last as long as a script can get
// the object back.
//
// The fields (script-class data, instance handlers) are the user value of
// the userdata, so objects that refer to each other only through fields are
// collected together. Each userdata carries the object's serial: a value
// whose object is gone (a module gave up its locks) is dead, never a value
// for whatever the host makes later at the same address. The host's block
// cannot live in the userdata, since the host may hold the object long
// after Lua lets go; the collector is told instead of the host bytes each
// new value holds, so that values made and dropped in a loop are collected
// at the pace of the memory they really take.
//
// Each class has a metatable of its own for its objects, whose __index
// holds the class tables of the chain. A key reads the object's fields,
// then the class tables, then the host's members; what a key names among
// those is remembered (Members.cpp), and so is that the class tables lacked
// it, until a class table gains a key (gClassTablesChanges). A property, or
// a method no event shares a name with, is never among an object's fields
// (assignments go to the property, or are refused), so reading one looks
// at neither fields nor tables while that stands.
#include <array>
#include <cstring>
#include <functional>
#include <unordered_map>
#include <unordered_set>

#include "lua/Binding.h"
#include "picture/Picture.h"

namespace orvex::host::lua {

namespace {

char kCacheKey, kAnchorsKey, kMethodsKey, kAssignsKey, kMetasKey;

// Chains up to this depth keep their class tables in the closure of their
// objects' __index; deeper ones are looked up along the chain each time.
constexpr int kCachedLevels = 32;
// Upvalues of __index: the class, its name and the count of class tables
// (those two for a reader with `debug`; never read back), then the class
// tables (see ClosureTables).
constexpr int kClassUp = 1, kTablesUp = 3;

struct ObjectBox {
    BoxKind kind;
    ObjectRef ref;    // nullptr once finalized
    uint64_t serial;  // the host's serial of ref when the value was made
};
static_assert(sizeof(ObjectBox) == 24, "the kinds of userdata differ in size");

// What the Lua values of one host object hold of it.
struct Held {
    uint64_t serial = 0;
    int locks = 0;        // userdata of the object not yet finalized
    bool fields = false;  // its value has fields: anchor it while the host holds the object
};

// What is kept for an object beside its block: the host's table entry and
// the binding's, with their buckets and the allocator's overhead.
constexpr size_t kHostEntryBytes = 160;
// Host bytes are told to the collector in steps of this size.
constexpr size_t kReportBytes = 4 * 1024;

// Kept for the binding by the lock observer, which may not call back into
// the host: the host calls it from inside its own calls. Never destroyed:
// the host may still destroy objects while the process exits.
struct Tracker {
    std::unordered_map<ObjectRef, Held> held;
    std::unordered_set<ObjectRef> changed;  // objects with fields whose locks changed since the last sync
    size_t unreported = 0;                  // host bytes of new values not yet told to the collector

    void Changed(ObjectRef ref) {
        changed.insert(ref);
        gAnchorsStale = true;
    }
    void Observe(ObjectRef ref, int locks) {
        auto it = held.find(ref);
        if (it == held.end()) return;
        if (it->second.fields) Changed(ref);
        if (locks == 0) held.erase(it);
    }
};

Tracker& Objects() {
    static auto* tracker = new Tracker;
    return *tracker;
}

ObjectBox* BoxAt(lua_State* L, int idx) {
    return static_cast<ObjectBox*>(TestBox(L, idx, BoxKind::Object, sizeof(ObjectBox)));
}

// The object of a value, or nullptr when the value is finalized or its object is gone.
ObjectRef LiveRef(const ObjectBox* box) {
    return box && box->ref && Host::Get().SerialOf(box->ref) == box->serial ? box->ref : nullptr;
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

// Pushes the current value of an object and answers true, or pushes nothing.
bool PushCached(lua_State* L, ObjectRef object) {
    PushRegistryTable(L, &kCacheKey, "v");
    if (lua_rawgetp(L, -1, object) == LUA_TUSERDATA && LiveRef(BoxAt(L, -1)) == object) {
        lua_remove(L, -2);
        return true;
    }
    lua_pop(L, 2);
    return false;
}

void SetCached(lua_State* L, ObjectRef object, int udIdx) {
    udIdx = lua_absindex(L, udIdx);
    PushRegistryTable(L, &kCacheKey, "v");
    lua_pushvalue(L, udIdx);
    lua_rawsetp(L, -2, object);
    lua_pop(L, 1);
}

// Anchors the value at udIdx for the object, or nothing when udIdx is 0.
void SetAnchor(lua_State* L, ObjectRef object, int udIdx) {
    udIdx = udIdx ? lua_absindex(L, udIdx) : 0;
    PushRegistryTable(L, &kAnchorsKey, nullptr);
    if (udIdx)
        lua_pushvalue(L, udIdx);
    else
        lua_pushnil(L);
    lua_rawsetp(L, -2, object);
    lua_pop(L, 1);
}

bool HasFields(lua_State* L, int udIdx) {
    bool has = lua_getiuservalue(L, udIdx, 1) == LUA_TTABLE;
    lua_pop(L, 1);
    return has;
}

}  // namespace

// Anchors exactly the values with fields whose objects the host holds
// beyond the locks of their Lua values.
void SyncAnchors(lua_State* L) {
    Tracker& t = Objects();
    if (t.changed.empty() || gStateClosing || !lua_checkstack(L, 6)) return;
    std::unordered_set<ObjectRef> changed;
    changed.swap(t.changed);
    gAnchorsStale = false;
    Host& host = Host::Get();
    for (ObjectRef ref : changed) {
        auto it = t.held.find(ref);
        if (it != t.held.end() && it->second.fields && PushCached(L, ref)) {
            bool held = host.LockCount(ref) > it->second.locks && HasFields(L, -1);
            SetAnchor(L, ref, held ? -1 : 0);
            lua_pop(L, 1);
        } else {
            SetAnchor(L, ref, 0);
        }
    }
}

namespace {

// Pushes the fields of the value at udIdx, made when there are none.
void PushOwnFields(lua_State* L, int udIdx, ObjectRef object) {
    udIdx = lua_absindex(L, udIdx);
    if (lua_getiuservalue(L, udIdx, 1) == LUA_TTABLE) return;
    lua_pop(L, 1);
    lua_newtable(L);
    lua_pushvalue(L, -1);
    lua_setiuservalue(L, udIdx, 1);
    auto it = Objects().held.find(object);
    if (it == Objects().held.end()) return;
    // The host may already hold the object: anchor it before Lua lets go.
    it->second.fields = true;
    Objects().Changed(object);
}

// Copies the fields of the value at from into those of the value at to,
// where that one has none of its own.
void MergeFields(lua_State* L, int from, int to, ObjectRef object) {
    from = lua_absindex(L, from);
    to = lua_absindex(L, to);
    int top = lua_gettop(L);
    lua_getiuservalue(L, from, 1);
    int source = lua_gettop(L);
    PushOwnFields(L, to, object);
    int target = lua_gettop(L);
    lua_pushnil(L);
    while (lua_next(L, source)) {
        lua_pushvalue(L, -2);
        if (lua_rawget(L, target) == LUA_TNIL) {
            lua_pop(L, 1);
            lua_pushvalue(L, -2);
            lua_insert(L, -2);
            lua_rawset(L, target);
        } else {
            lua_pop(L, 2);
        }
    }
    lua_settop(L, top);
}

// What the host keeps for an object: its block, its table entry and, for
// a picture, its pixels.
size_t HostBytes(ObjectRef object) {
    const ClassInfo* cls = Host::Get().ClassOf(object);
    size_t bytes = size_t(cls ? cls->instanceSize : 0) + kHostEntryBytes;
    // Pictures are host classes: others need no look-up of the picture class.
    bool hostMade = false;
    for (const ClassInfo* c = cls; c && !hostMade; c = c->super) hostMade = c->isHostClass;
    if (!hostMade) return bytes;
    if (const PictureImage* image = PictureImageOf(object))
        bytes += size_t(image->RowBytes()) * size_t(image->Height());
    return bytes;
}

// Adds the host bytes of the new values to the collector's debt, which
// only its own allocations raise otherwise.
void ReportHostBytes(lua_State* L) {
    Tracker& t = Objects();
    if (t.unreported < kReportBytes) return;
    int kilobytes = int(t.unreported / 1024);
    t.unreported %= 1024;
    if (lua_gc(L, LUA_GCISRUNNING)) lua_gc(L, LUA_GCSTEP, kilobytes);
}

// The object of the value at 1 and its class, in one look-up of the host's.
ObjectRef SelfOf(lua_State* L, const ClassInfo** cls) {
    ObjectBox* box = BoxAt(L, 1);
    if (!box) Fail("not a host object");
    *cls = box->ref ? Host::Get().ClassOfSerial(box->ref, box->serial) : nullptr;
    if (!*cls) Fail("the object is no longer alive");
    return box->ref;
}

bool InScriptClass(const ClassInfo* cls) {
    for (; cls; cls = cls->super)
        if (cls->isScriptClass) return true;
    return false;
}

const char* ClassName(const ClassInfo* cls) { return cls ? cls->name.c_str() : "object"; }

// The member name at idx; names with NUL bytes would reach the host cut short.
std::string MemberName(lua_State* L, int idx, const ClassInfo* cls) {
    size_t n = 0;
    const char* s = lua_tolstring(L, idx, &n);
    if (std::memchr(s, 0, n)) Fail("%s member names cannot hold NUL bytes", ClassName(cls));
    return std::string(s, n);
}

// The method name a helper remembers, after skip characters. A script with
// `debug` may have put anything in its place: it is checked, as every value
// read back from Lua, and a helper that fails it is handed out no more.
std::string_view ThunkName(lua_State* L, size_t skip) {
    size_t n = 0;
    const char* s = lua_type(L, lua_upvalueindex(1)) == LUA_TSTRING ? lua_tolstring(L, lua_upvalueindex(1), &n) : nullptr;
    if (!s || n <= skip) {
        ForgetHelpers(L);
        Fail("this method helper no longer names a method");
    }
    return std::string_view(s + skip, n - skip);
}

int MethodThunk(lua_State* L) {
    std::string_view name = ThunkName(L, 0);
    ObjectRef self = ToObject(L, 1);
    if (!self)
        Fail("calling '%.*s' needs an object (use obj:%.*s(...))", int(name.size()), name.data(), int(name.size()),
             name.data());
    return CallMethod(L, self, name, 2);
}

// Remembers the whole key ("SetLength"), so that a helper is checked as
// one of methods is: its name is the key it was found under.
int AssignThunk(lua_State* L) {
    std::string_view name = ThunkName(L, 3);
    ObjectRef self = ToObject(L, 1);
    if (!self)
        Fail("calling 'Set%.*s' needs an object (use obj:Set%.*s(...))", int(name.size()), name.data(),
             int(name.size()), name.data());
    return AssignMethod(L, self, name, 2);
}

// True when the function at fnIdx is a helper remembering the key at
// keyIdx. Helpers are shared by key, so one a script changed with `debug`
// is replaced, not handed out again.
bool HelperOf(lua_State* L, int fnIdx, int keyIdx) {
    keyIdx = lua_absindex(L, keyIdx);
    if (!lua_getupvalue(L, fnIdx, 1)) return false;
    bool same = lua_rawequal(L, -1, keyIdx);
    lua_pop(L, 1);
    return same;
}

// Pushes the helper for the key at 2 (the name the script wrote).
void PushThunk(lua_State* L, const void* cacheKey, lua_CFunction fn) {
    PushRegistryTable(L, cacheKey, nullptr);
    lua_pushvalue(L, 2);
    if (lua_rawget(L, -2) != LUA_TFUNCTION || !HelperOf(L, -1, 2)) {
        lua_pop(L, 1);
        lua_pushvalue(L, 2);
        lua_pushcclosure(L, fn, 1);
        lua_pushvalue(L, 2);
        lua_pushvalue(L, -2);
        lua_rawset(L, -4);
    }
    lua_remove(L, -2);
}

// True when a class of the chain from cls up declares events: then the
// closure holds the events table of cls beside its class table.
bool ChainHasEvents(const ClassInfo* cls) {
    for (; cls; cls = cls->super)
        if (!cls->events.empty()) return true;
    return false;
}

// The class tables the __index closure of the objects of cls holds: the
// table of each class of the chain, each followed by its events table where
// the chain from there up has events; -1 for a chain too deep to keep them.
int ClosureTables(const ClassInfo* cls) {
    int levels = 0;
    for (const ClassInfo* c = cls; c; c = c->super)
        if (++levels > kCachedLevels) return -1;
    int tables = 0;
    for (const ClassInfo* c = cls; c; c = c->super) tables += ChainHasEvents(c) ? 2 : 1;
    return tables;
}

// Pushes what the class tables of the closure hold under the key at 2 and
// answers true, or answers false. Read raw, as the tables may hold
// anything: a script with `debug` may have replaced them. top: the stack's
// height; the misses left above it are dropped now and then.
bool PushFromClosureTables(lua_State* L, int tables, int top) {
    for (int t = 1; t <= tables; ++t) {
        const int up = lua_upvalueindex(kTablesUp + t);
        if (lua_type(L, up) != LUA_TTABLE) continue;
        lua_pushvalue(L, 2);
        if (lua_rawget(L, up) != LUA_TNIL) return true;
        if (t % 8 == 0) lua_settop(L, top);
    }
    return false;
}

// Pushes a fresh method helper for the key at 2.
void PushHelper(lua_State* L, Member::Kind kind) {
    if (kind == Member::Kind::Method)
        PushThunk(L, &kMethodsKey, &Entry<MethodThunk>);
    else
        PushThunk(L, &kAssignsKey, &Entry<AssignThunk>);
}

// Hands out what the member remembered for the key at 2 names: the
// property's value, the method's helper, or nil. A helper is checked when
// it runs (ThunkName); one that is no longer a function (a script changed
// the registry with `debug`) is replaced by a fresh one.
int Deliver(lua_State* L, ObjectRef self, const ClassInfo* cls, const Member& member) {
    switch (member.kind) {
    case Member::Kind::Property: return PushProperty(L, self, *member.property);
    case Member::Kind::Method:
    case Member::Kind::Assign: {
        const Member::Kind kind = member.kind;
        if (lua_rawgeti(L, LUA_REGISTRYINDEX, member.helper) == LUA_TFUNCTION) return 1;
        lua_pop(L, 1);
        PushHelper(L, kind);
        // Making it may have run finalizers that took the slot: its reference is read again.
        size_t length = 0;
        const char* key = lua_tolstring(L, 2, &length);
        if (Member* again = RememberedMember(cls, key, length); again && again->kind == kind) {
            lua_pushvalue(L, -1);
            lua_rawseti(L, LUA_REGISTRYINDEX, again->helper);
        }
        return 1;
    }
    case Member::Kind::Nothing: break;
    }
    return 0;
}

// What the key at 2 names among the host's members of cls (a property, a
// method or the Set helper of an assignable one, an event, which reads as
// nil), remembered for the next access; fails where it names nothing.
// tablesLack: the count of class table changes at which the class tables
// were found to lack the key.
int Learn(lua_State* L, ObjectRef self, const ClassInfo* cls, const std::string& key, int tables,
          uint64_t tablesLack) {
    Member found;
    found.tables = tables;
    found.tablesLack = tablesLack;
    if (const PropertyInfo* p = FindProperty(cls, key)) {
        found.kind = Member::Kind::Property;
        found.property = p;
        found.neverField = true;
    } else if (!FindMethods(cls, key).empty()) {
        found.kind = Member::Kind::Method;
        found.neverField = !FindEvent(cls, key);
    } else if (key.size() > 3 && SameName(key.substr(0, 3), "Set")) {
        for (const MethodInfo* m : FindMethods(cls, key.substr(3)))
            if (m->assignable) found.kind = Member::Kind::Assign;
    }
    if (found.kind == Member::Kind::Nothing && !FindEvent(cls, key)) {
        Host& host = Host::Get();
        if (host.IsFolderItem(self) && SameName(key, "Path")) {
            std::string path = host.FolderItemPath(self);
            lua_pushlstring(L, path.data(), path.size());
            return 1;
        }
        if (!InScriptClass(cls)) Fail("%s has no member '%s'", ClassName(cls), key.c_str());
    }
    // Remembered by where the Lua string keeps the key's bytes.
    const char* address = lua_tostring(L, 2);
    if (found.kind == Member::Kind::Method || found.kind == Member::Kind::Assign) {
        PushHelper(L, found.kind);
        lua_pushvalue(L, -1);
        found.helper = luaL_ref(L, LUA_REGISTRYINDEX);
        RememberMember(L, cls, address, key.size(), found);
        return 1;
    }
    RememberMember(L, cls, address, key.size(), found);
    return Deliver(L, self, cls, found);
}

// obj.key: the object's fields, the class tables up the chain, then the
// host's members.
int Index(lua_State* L) {
    const ClassInfo* cls = nullptr;
    ObjectRef self = SelfOf(L, &cls);
    if (lua_type(L, 2) != LUA_TSTRING) return 0;
    size_t length = 0;
    const char* key = lua_tolstring(L, 2, &length);
    Member* member = RememberedMember(cls, key, length);
    const bool tablesLack = member && member->tablesLack == gClassTablesChanges;
    if (tablesLack && member->neverField) return Deliver(L, self, cls, *member);
    int top = 3;
    if (lua_getiuservalue(L, 1, 1) == LUA_TTABLE) {
        lua_pushvalue(L, 2);
        if (lua_rawget(L, -2) != LUA_TNIL) return 1;
        top = 4;
    }
    if (tablesLack) return Deliver(L, self, cls, *member);
    // Counted before the look-up: a change made while it runs (by a
    // finalizer) leaves the count behind.
    const uint64_t changes = gClassTablesChanges;
    const int tables = member ? member->tables : ClosureTables(cls);
    if (tables >= 0 && lua_touserdata(L, lua_upvalueindex(kClassUp)) == cls) {
        if (PushFromClosureTables(L, tables, top)) return 1;
    } else {
        // A deep chain, or a closure a script moved to objects of another class.
        std::string name = MemberName(L, 2, cls);
        for (const ClassInfo* c = cls; c; c = c->super)
            if (PushClassMember(L, c, name.c_str())) return 1;
    }
    // Looked up again: the look-up may have run finalizers that took the slot.
    if ((member = RememberedMember(cls, key, length))) {
        member->tablesLack = changes;
        return Deliver(L, self, cls, *member);
    }
    return Learn(L, self, cls, MemberName(L, 2, cls), tables, changes);
}

// obj.key = value: properties take the value first, as SetMember says.
int NewIndex(lua_State* L) {
    const ClassInfo* cls = nullptr;
    ObjectRef self = SelfOf(L, &cls);
    if (lua_type(L, 2) != LUA_TSTRING) {
        SetMember(L, self, 2, 3);
        return 0;
    }
    size_t length = 0;
    const char* key = lua_tolstring(L, 2, &length);
    Member* member = RememberedMember(cls, key, length);
    if (member && member->kind == Member::Kind::Property) {
        StoreProperty(L, self, *member->property, 3);
        return 0;
    }
    SetMember(L, self, 2, 3);
    if (!member)
        if (const PropertyInfo* p = FindProperty(cls, std::string(key, length))) {
            Member found;
            found.kind = Member::Kind::Property;
            found.property = p;
            found.tables = ClosureTables(cls);
            found.neverField = true;
            RememberMember(L, cls, key, length, found);
        }
    return 0;
}

int ToString(lua_State* L);

// Registry references of the metatables pushed last, by class: objects of
// a class are made in runs, and one reference is one look-up.
struct MetaRef {
    const ClassInfo* cls = nullptr;
    int ref = LUA_NOREF;
};
std::array<MetaRef, 16> gMetaRefs;

MetaRef& MetaRefOf(const ClassInfo* cls) { return gMetaRefs[(reinterpret_cast<uintptr_t>(cls) >> 5) & 15]; }

// Pushes the metatable of the objects of cls, made on first use.
void PushObjectMeta(lua_State* L, const ClassInfo* cls) {
    MetaRef& remembered = MetaRefOf(cls);
    if (remembered.cls == cls) {
        if (lua_rawgeti(L, LUA_REGISTRYINDEX, remembered.ref) == LUA_TTABLE) return;
        lua_pop(L, 1);
    }
    PushRegistryTable(L, &kMetasKey, nullptr);
    if (lua_rawgetp(L, -1, cls) == LUA_TTABLE) {
        lua_remove(L, -2);
        // Kept by a reference of its own (the slot's last one is given up).
        if (remembered.cls) luaL_unref(L, LUA_REGISTRYINDEX, remembered.ref);
        lua_pushvalue(L, -1);
        remembered = MetaRef{cls, luaL_ref(L, LUA_REGISTRYINDEX)};
        return;
    }
    lua_pop(L, 1);
    const int tables = ClosureTables(cls);
    lua_createtable(L, 0, 6);
    int meta = lua_gettop(L);
    lua_pushcfunction(L, &Entry<NewIndex>);
    lua_setfield(L, meta, "__newindex");
    lua_pushlightuserdata(L, const_cast<ClassInfo*>(cls));
    lua_pushstring(L, cls->name.c_str());
    lua_pushinteger(L, tables);
    for (const ClassInfo* c = cls; c && tables >= 0; c = c->super) {
        PushClassAndEvents(L, c);
        if (!ChainHasEvents(c)) lua_pop(L, 1);
    }
    lua_pushcclosure(L, &Entry<Index>, kTablesUp + std::max(tables, 0));
    lua_setfield(L, meta, "__index");
    lua_pushcfunction(L, &FinalizeBox);
    lua_setfield(L, meta, "__gc");
    lua_pushcfunction(L, &ToString);
    lua_setfield(L, meta, "__tostring");
    ProtectMetatable(L);
    lua_pushvalue(L, meta);
    lua_rawsetp(L, meta - 1, cls);
    lua_remove(L, meta - 1);
}

int Gc(lua_State* L) {
    ObjectBox* box = BoxAt(L, 1);
    if (!box || !box->ref) return 0;
    ObjectRef ref = box->ref;
    uint64_t serial = box->serial;
    box->ref = nullptr;
    Tracker& t = Objects();
    auto it = t.held.find(ref);
    // The object is gone (a module gave up every lock): its locks went with it.
    if (it == t.held.end() || it->second.serial != serial) return 0;
    Host& host = Host::Get();
    if (!gStateClosing && lua_checkstack(L, 10) && HasFields(L, 1)) {
        if (PushCached(L, ref)) {
            // A newer value of the object takes the fields over.
            MergeFields(L, 1, -1, ref);
            lua_settop(L, 1);
        } else if (host.LockCount(ref) > it->second.locks) {
            // The host still holds the object (it took the lock while no
            // binding call ran): this value lives on, anchored, with its fields.
            box->ref = ref;
            SetCached(L, ref, 1);
            SetAnchor(L, ref, 1);
            it->second.fields = true;
            lua_settop(L, 1);
            PushObjectMeta(L, host.ClassOf(ref));  // to be finalized again once released
            lua_setmetatable(L, 1);
            return 0;
        }
    }
    it = t.held.find(ref);
    if (it != t.held.end() && --it->second.locks <= 0) t.held.erase(it);
    host.Unlock(ref);
    SyncAnchors(L);
    return 0;
}

int ToString(lua_State* L) {
    ObjectRef ref = LiveRef(BoxAt(L, 1));
    Host& host = Host::Get();
    if (!ref) {
        lua_pushstring(L, "dead object");
        return 1;
    }
    if (host.IsFolderItem(ref)) {
        std::string path = host.FolderItemPath(ref);
        lua_pushlstring(L, path.data(), path.size());
        return 1;
    }
    lua_pushfstring(L, "%s: %p", ClassName(host.ClassOf(ref)), static_cast<void*>(ref));
    return 1;
}

}  // namespace

int FinalizeBox(lua_State* L) {
    if (BoxAt(L, 1)) return Gc(L);
    return FinalizeWindow(L);
}

int RefuseWhileClosing(lua_State*) { Fail("the script is ending: host objects and windows can no longer be used"); }


void InstallObjects(lua_State* L) {
    Tracker& t = Objects();
    t.held.clear();
    t.changed.clear();
    gAnchorsStale = false;
    t.unreported = 0;
    gStateClosing = false;
    ForgetMembers();
    gMetaRefs = {};
    Host::Get().SetLockObserver([](ObjectRef ref, int locks) { Objects().Observe(ref, locks); });
    PushRegistryTable(L, &kCacheKey, "v");
    PushRegistryTable(L, &kAnchorsKey, nullptr);
    lua_pop(L, 2);
}

void SetMember(lua_State* L, ObjectRef self, int keyIdx, int valueIdx) {
    Host& host = Host::Get();
    const ClassInfo* cls = host.ClassOf(self);
    if (lua_type(L, keyIdx) != LUA_TSTRING) Fail("%s members are named by strings", ClassName(cls));
    std::string key = MemberName(L, keyIdx, cls);
    if (const PropertyInfo* p = FindProperty(cls, key)) {
        if (!p->writable) Fail("property '%s' of %s is read-only", p->name.c_str(), ClassName(cls));
        Value v;
        if (!ToValue(L, valueIdx, p->type, &v))
            Fail("bad value for property '%s' of %s (%s expected)", p->name.c_str(), ClassName(cls),
                 p->type.c_str());
        CallResult r = host.SetProperty(self, p->name, v);
        CheckCall(L, r, p->name);
        return;
    }
    if (const EventInfo* e = FindEvent(cls, key)) {
        if (!lua_isnil(L, valueIdx) && !lua_isfunction(L, valueIdx))
            Fail("the handler of event '%s' of %s must be a function", e->decl.name.c_str(), ClassName(cls));
        if (lua_isfunction(L, valueIdx)) CheckScriptMayHandle(cls, *e);
        PushFields(L, self, true);
        lua_pushvalue(L, keyIdx);
        lua_pushvalue(L, valueIdx);
        lua_rawset(L, -3);
        lua_pop(L, 1);
        host.SetInstanceHandler(self, e->decl.name, lua_isnil(L, valueIdx) ? EventHandler() : MakeEventHandler(key));
        return;
    }
    if (!FindMethods(cls, key).empty()) Fail("method '%s' of %s cannot be assigned to", key.c_str(), ClassName(cls));
    if (!InScriptClass(cls)) Fail("%s has no member '%s'", ClassName(cls), key.c_str());
    PushFields(L, self, true);
    lua_pushvalue(L, keyIdx);
    lua_pushvalue(L, valueIdx);
    lua_rawset(L, -3);
    lua_pop(L, 1);
}

void ShutdownObjects(lua_State*) { gStateClosing = true; }

void FinishObjects() {
    Tracker& t = Objects();
    Host& host = Host::Get();
    host.SetLockObserver({});
    ForgetMembers();
    // Values whose finalizer never ran (a script took their metatable away)
    // still hold their locks: the state is gone, so they go too.
    std::unordered_map<ObjectRef, Held> held;
    held.swap(t.held);
    t.changed.clear();
    gAnchorsStale = false;
    for (auto& [ref, h] : held)
        for (int i = 0; i < h.locks && host.SerialOf(ref) == h.serial; ++i) host.Unlock(ref);
}

void PushObject(lua_State* L, ObjectRef object, bool ownsLock) {
    Host& host = Host::Get();
    Tracker& t = Objects();
    // Once the state closes no new value is handed out.
    if (!object || !host.IsLive(object) || gStateClosing) {
        if (ownsLock) host.Unlock(object);
        lua_pushnil(L);
        return;
    }
    if (host.IsString(object)) {
        std::string bytes = host.StringBytes(object);
        lua_pushlstring(L, bytes.data(), bytes.size());
        if (ownsLock) host.Unlock(object);
        return;
    }
    // An object none of whose values holds a lock has no current value.
    if (t.held.count(object) && PushCached(L, object)) {
        if (ownsLock) host.Unlock(object);
        return;
    }
    // The metatable first: once the value is made, nothing allocates
    // before the value is checked against its object again.
    PushObjectMeta(L, host.ClassOf(object));
    auto* box = static_cast<ObjectBox*>(lua_newuserdatauv(L, sizeof(ObjectBox), 1));
    *box = ObjectBox{BoxKind::Object, nullptr, 0};
    // That allocation may have run finalizers: one may have made the
    // object's value meanwhile, or released the last lock of a borrowed one.
    if (t.held.count(object) && PushCached(L, object)) {
        lua_replace(L, -3);
        lua_pop(L, 1);
        if (ownsLock) host.Unlock(object);
        return;
    }
    if (!host.IsLive(object)) {
        lua_pop(L, 2);
        lua_pushnil(L);
        return;
    }
    box->ref = object;
    box->serial = host.SerialOf(object);
    lua_insert(L, -2);
    lua_setmetatable(L, -2);
    Held& h = t.held[object];
    if (h.serial != box->serial) h = Held{box->serial, 0, false};
    ++h.locks;
    if (!ownsLock) host.Lock(object);
    SetCached(L, object, -1);
    t.unreported += HostBytes(object);
    ReportHostBytes(L);
}

ObjectRef ToObject(lua_State* L, int idx) { return LiveRef(BoxAt(L, idx)); }

bool PushFields(lua_State* L, ObjectRef object, bool create) {
    if (!PushCached(L, object)) {
        if (!create) return false;
        PushObject(L, object, false);
        if (lua_isnil(L, -1)) {
            lua_pop(L, 1);
            return false;
        }
    }
    int ud = lua_gettop(L);
    if (!create && !HasFields(L, ud)) {
        lua_pop(L, 1);
        return false;
    }
    PushOwnFields(L, ud, object);
    lua_replace(L, ud);
    SyncAnchors(L);
    return true;
}

}  // namespace orvex::host::lua
