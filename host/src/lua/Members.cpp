// What keys name on objects of a class, remembered so that a repeated
// access finds its member without a Lua table look-up or a search by name.
// A key is found by the address of its bytes (short Lua strings are one
// object per text) and confirmed by the bytes themselves, so a string freed
// and another made at its address is told apart; nothing needs anchoring.
// What a class's host members are never changes, so an entry stays right
// for as long as the state it was made in.
#include <cstring>

#include "lua/Binding.h"

namespace orvex::host::lua {

namespace {

// Longer keys are found by name every time.
constexpr size_t kLongestKey = 31;
constexpr size_t kSlots = 512;

struct Slot {
    const ClassInfo* cls = nullptr;
    const char* address = nullptr;
    uint8_t length = 0;
    char bytes[kLongestKey];
    Member member;
};

// Never destroyed: nothing in it needs to be.
Slot* const gSlots = new Slot[kSlots];

size_t SlotOf(const ClassInfo* cls, const char* key) {
    auto c = reinterpret_cast<uintptr_t>(cls), k = reinterpret_cast<uintptr_t>(key);
    return ((c >> 5) ^ (k >> 3) ^ (k >> 12)) & (kSlots - 1);
}

}  // namespace

Member* RememberedMember(const ClassInfo* cls, const char* key, size_t length) {
    Slot& s = gSlots[SlotOf(cls, key)];
    if (s.cls != cls || s.address != key || s.length != length || std::memcmp(s.bytes, key, length) != 0)
        return nullptr;
    return &s.member;
}

Member* RememberMember(lua_State* L, const ClassInfo* cls, const char* key, size_t length,
                             const Member& member) {
    if (length > kLongestKey) {
        if (member.helper != LUA_NOREF) luaL_unref(L, LUA_REGISTRYINDEX, member.helper);
        return nullptr;
    }
    Slot& s = gSlots[SlotOf(cls, key)];
    if (s.cls && s.member.helper != LUA_NOREF) luaL_unref(L, LUA_REGISTRYINDEX, s.member.helper);
    s.cls = cls;
    s.address = key;
    s.length = uint8_t(length);
    std::memcpy(s.bytes, key, length);
    s.member = member;
    return &s.member;
}

void ForgetHelpers(lua_State* L) {
    for (size_t i = 0; i < kSlots; ++i)
        if (gSlots[i].member.helper != LUA_NOREF) {
            luaL_unref(L, LUA_REGISTRYINDEX, gSlots[i].member.helper);
            gSlots[i] = Slot{};
        }
}

void ForgetMembers() {
    Slot* slots = gSlots;
    for (size_t i = 0; i < kSlots; ++i) slots[i] = Slot{};
}

}  // namespace orvex::host::lua
