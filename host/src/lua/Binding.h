// Internals of the Lua binding, shared by its units. The binding works from
// the definition records alone: it knows no class of any module.
#pragma once

#include <lua.hpp>

#include <cstdint>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "Host.h"

namespace orvex::host {
class Window;
}

namespace orvex::host::lua {

inline constexpr const char* kWindowMeta = "orvex.window";
inline constexpr const char* kExceptionMeta = "orvex.exception";

// Errors inside the binding are C++ exceptions until the entry function
// has left every C++ frame; only then is the Lua error raised, so no
// destructor is skipped by Lua's longjmp.
struct BindingError {
    std::string message;         // a plain message (the location is added)
    std::string exceptionClass;  // or a host exception
    std::string member;
    bool pending = false;        // or the pending Lua error value
};
[[noreturn]] int Fail(const char* format, ...) __attribute__((format(printf, 1, 2)));
// Runs fn as a Lua C function; a BindingError becomes the Lua error.
int Protected(lua_State* L, lua_CFunction fn);
// True from ShutdownObjects on: binding entries then fail (with the error
// of RefuseWhileClosing) and no new value is handed out.
inline bool gStateClosing = false;
inline bool StateClosing() { return gStateClosing; }
int RefuseWhileClosing(lua_State* L);
template <lua_CFunction F>
int Entry(lua_State* L) {
    return Protected(L, StateClosing() ? &RefuseWhileClosing : F);
}

// The state calls into the host come from; event handlers run on it.
inline lua_State* gCurrentState = nullptr;
inline lua_State* CurrentState() { return gCurrentState; }
class StateScope {
public:
    explicit StateScope(lua_State* L) : previous_(gCurrentState) { gCurrentState = L; }
    ~StateScope() { gCurrentState = previous_; }

private:
    lua_State* previous_;
};

// Hides the metatable at the top of the stack from getmetatable and
// setmetatable, so scripts cannot call its metamethods on other values or
// take it away.
void ProtectMetatable(lua_State* L);

// Every userdata the binding makes starts with its kind, and the kinds'
// blocks differ in size: a value is taken for a kind only when both match,
// whatever metatable a script gave it. The tags are no valid address, so
// no other library's userdata can start with one.
enum class BoxKind : uint64_t { Object = 0x4f52565858424a54, Window = 0x4f5256585857494e };
// The block of the userdata at idx when it is one of that kind and size.
inline void* TestBox(lua_State* L, int idx, BoxKind kind, size_t size) {
    // A light userdata has no length, so it never passes for a block.
    void* block = lua_touserdata(L, idx);
    if (block == nullptr || lua_rawlen(L, idx) != size) return nullptr;
    BoxKind found;
    std::memcpy(&found, block, sizeof found);
    return found == kind ? block : nullptr;
}
// The finalizer of every kind: it goes by the kind the block carries, so a
// value is finalized as what it is, whichever of the metatables it has.
int FinalizeBox(lua_State* L);
int FinalizeWindow(lua_State* L);  // the window's block is at 1

// Objects: one userdata per live host object (identity kept), one lock each.
void InstallObjects(lua_State* L);
// Pushes the object (nil for nullptr). ownsLock: the caller's lock passes to
// the Lua value (released at once when the object already has one).
void PushObject(lua_State* L, ObjectRef object, bool ownsLock);
// The host object at idx, or nullptr when it is not one.
ObjectRef ToObject(lua_State* L, int idx);
// The table of Lua fields of an object (created when create is set); pushes
// it, or nothing and returns false.
bool PushFields(lua_State* L, ObjectRef object, bool create);
// obj[key] = value with the rules of assignment (fails on bad members).
void SetMember(lua_State* L, ObjectRef self, int keyIdx, int valueIdx);
// Brings the anchors of objects with fields up to date with what the host
// told about locks; run whenever control comes back to the binding.
inline bool gAnchorsStale = false;  // the host told of lock changes since the last sync
void SyncAnchors(lua_State* L);
inline void SyncObjects(lua_State* L) {
    if (gAnchorsStale) SyncAnchors(L);
}
// Called before the state closes (finalizers then only release their locks)
// and after it closed.
void ShutdownObjects(lua_State* L);
void FinishObjects();

// Classes: global tables for every registered class; script subclasses.
// InstallClasses also puts in a rawset that tells when a class table changes.
void InstallClasses(lua_State* L);
// Raised whenever a key may have appeared in a class table or its events
// table (through its __newindex, rawset, or a new class table): a look-up
// that found a key in none of a chain's tables stays right while the count
// stands. Only `debug` can add a key unseen.
inline uint64_t gClassTablesChanges = 1;
// The table of a class (registered, host or script); pushes nil if none.
void PushClassTable(lua_State* L, const ClassInfo* cls);
// Pushes the table of a class and the table of its event functions (nil
// when it has none).
void PushClassAndEvents(lua_State* L, const ClassInfo* cls);
// Pushes what the class's own table holds under key (a function, an event
// handler, any Lua value) and answers true; nothing and false when none.
bool PushClassMember(lua_State* L, const ClassInfo* cls, const char* key);

// What a key names on objects of a class, remembered by the key (Members.cpp).
struct Member {
    enum class Kind : uint8_t { Property, Method, Assign, Nothing } kind = Kind::Nothing;
    const PropertyInfo* property = nullptr;  // Property
    int helper = LUA_NOREF;                  // Method, Assign: registry reference of the helper
    int tables = 0;                          // class tables in the class's __index closure; -1: none
    uint64_t tablesLack = 0;                 // the gClassTablesChanges at which the class tables lacked the key
    // No assignment ever stores the key among an object's fields: it names a
    // property, or a method and no event (those take the assignment or refuse it).
    bool neverField = false;
};
// The member remembered for the key's bytes (length of them, where the
// string holding them is), or nullptr.
Member* RememberedMember(const ClassInfo* cls, const char* key, size_t length);
// Remembers a member, taking over its helper reference (that of the
// member it replaces is given up); nullptr when the key is too long to be
// remembered.
Member* RememberMember(lua_State* L, const ClassInfo* cls, const char* key, size_t length, const Member& member);
// Forgets every member: their references belong to a state that ends.
void ForgetMembers();
// Forgets the methods, giving up their helpers.
void ForgetHelpers(lua_State* L);

// Members along a class chain (most derived first); names compare without case.
bool SameName(const std::string& a, const std::string& b);
const PropertyInfo* FindProperty(const ClassInfo* cls, const std::string& name);
// The method rows named name along the chain, walked as they are iterated:
// asking whether there are any makes no list.
class MethodsNamed {
public:
    MethodsNamed(const ClassInfo* cls, std::string name) : cls_(cls), name_(std::move(name)) {}
    class iterator {
    public:
        iterator(const ClassInfo* cls, const std::string* name) : cls_(cls), name_(name) { Settle(); }
        const MethodInfo* operator*() const { return &cls_->methods[index_]; }
        iterator& operator++() {
            ++index_;
            Settle();
            return *this;
        }
        bool operator!=(const iterator& other) const { return cls_ != other.cls_ || index_ != other.index_; }

    private:
        void Settle();
        const ClassInfo* cls_;
        const std::string* name_;
        size_t index_ = 0;
    };
    iterator begin() const { return iterator(cls_, &name_); }
    iterator end() const { return iterator(nullptr, &name_); }
    bool empty() const { return !(begin() != end()); }

private:
    const ClassInfo* cls_;
    std::string name_;
};
MethodsNamed FindMethods(const ClassInfo* cls, const std::string& name);
const EventInfo* FindEvent(const ClassInfo* cls, const std::string& name);

// The host value a Lua value stands for, by its Lua type alone (strings
// borrowed while they stay on the stack; nothing else fits no type).
Value ToHost(lua_State* L, int idx);
// Values by declared type.
// Converts the Lua value at idx to the declared type; false when it does not fit.
bool ToValue(lua_State* L, int idx, const std::string& type, Value* out);
// Pushes a value; objects in it carry a lock owned by the caller when owned.
void PushValue(lua_State* L, const Value& value, bool owned);
// The value a declared default literal stands for.
Value DefaultValue(const std::string& type, const std::optional<std::string>& text);

// Calls: overload choice, defaults, ByRef results. Each pushes its results
// and returns their count, or raises a Lua error.
int CallMethod(lua_State* L, ObjectRef self, std::string_view name, int firstArg);
int AssignMethod(lua_State* L, ObjectRef self, std::string_view name, int firstArg);
// Runs the constructor of cls that fits nargs arguments from firstArg on a
// fresh instance; with no arguments only a constructor without parameters.
void RunConstructor(lua_State* L, ObjectRef self, const ClassInfo* cls, int firstArg, int nargs);
// obj.P and obj.P = value straight to a property row found with
// FindProperty (no second look-up by name): push the value, or convert the
// value at valueIdx and store it; raise the binding's errors otherwise.
int PushProperty(lua_State* L, ObjectRef self, const PropertyInfo& property);
void StoreProperty(lua_State* L, ObjectRef self, const PropertyInfo& property, int valueIdx);
// Fails with the error of a failed host call (host exception or message).
[[noreturn]] void RaiseCallError(lua_State* L, const CallResult& result, const std::string& what);
// After a host call: fails with the error a Lua handler raised during it,
// then with the call's own error (giving back the locks of its results
// first); returns when there is neither.
void CheckCall(lua_State* L, const CallResult& result, const std::string& what);
// Gives back the locks of results the script does not receive.
void ReleaseResults(Host& host, const CallResult& result);
// An error raised by a Lua event handler while the host was calling; raised
// again once control is back in the binding (RaisePendingError fails with
// it when there is one).
void SetPendingError(lua_State* L);  // pops the error value
void RaisePendingError(lua_State* L);
[[noreturn]] void FailPending(lua_State* L);  // pops the error value
// States with a pending error: while none has one, asking costs no look-up.
inline int gPendingStates = 0;
bool PendingErrorIn(lua_State* L);
inline bool HasPendingError(lua_State* L) { return gPendingStates != 0 && PendingErrorIn(L); }

// Event handlers: a host EventHandler that calls the Lua function found for
// the event on the instance (its fields, then its class tables).
EventHandler MakeEventHandler(const std::string& event);
// Fails when a class the module made handles the event for instances of
// cls: such an event is not offered to scripts.
void CheckScriptMayHandle(const ClassInfo* cls, const EventInfo& event);

// Windows, pictures, the Host table, FolderItem.
void InstallWindows(lua_State* L);
// Closes every window the script opened. evenWhileBusy: also one whose
// behaviour is running (the script exits from inside a handler).
void CloseAllWindows(lua_State* L, bool evenWhileBusy = false);
// Pushes the script's handler of that name for a window and the window's
// value after it (ready for its call); nothing and false when there is none.
bool PushWindowHandler(lua_State* L, Window* window, const char* name);
// Closes a window as win:Close() does.
void CloseWindow(lua_State* L, Window* window);
void InstallPictureExtras(lua_State* L);
void InstallHostTable(lua_State* L, bool runtime, std::vector<std::string>* debugLines);
// Host.Run, Host.Stop and Host.Display; after InstallHostTable.
void InstallEventLoop(lua_State* L);

}  // namespace orvex::host::lua
