// Definition rows built from the functions they point at. Every row's
// declaration (a method's or event's text, a property's type word) is checked
// at compile time against the C++ signature of its function
// (DeclarationCheck.h), so a row that disagrees with its function does not
// compile; the host would otherwise call the function by the text with the
// wrong values.
//
// Each unit declares the rows of the members it implements beside them, as a
// MemberRows of its class's ClassMembers; the class's record gets every
// unit's rows joined into the arrays the host reads, just before it is
// registered. A class whose rows come from one unit lists them in array
// order; when several units give one class properties (or methods), each of
// those rows says its place in the listing with At(n), the places distinct.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <type_traits>
#include <vector>

#include "nimb_plugin.h"
#include "plugin/DeclarationCheck.h"

namespace orvex {

// The count word of a row table.
template <typename Row, size_t N>
constexpr int32_t RowCount(const Row (&)[N]) {
    return static_cast<int32_t>(N);
}

// The host reads and writes the field at the row's offset itself.
inline constexpr rows::StandardAccessor kStandardAccessor{};
// Not readable (as a getter) or read-only (as a setter).
inline constexpr rows::NoAccessor kNoAccessor{};

inline constexpr const char* kInitialState = "Initial State";
inline constexpr const char* kRuntimeState = "Runtime State";

struct PropertyRow {
    NIMBPropertyDefinition row;
    int32_t position = -1;
    PropertyRow At(int32_t place) const { return PropertyRow{row, place}; }
};

struct MethodRow {
    NIMBMethodDefinition row;
    int32_t position = -1;
    MethodRow At(int32_t place) const { return MethodRow{row, place}; }
};

// {group, name, type, flags, getter, setter, param} as in the record; the
// getter and setter are functions, kStandardAccessor or kNoAccessor.
template <typename G, typename S>
PropertyRow Property(const char* group, const char* name, std::type_identity_t<rows::PropertyType<G, S>> type,
                     int32_t flags, G getter, S setter, int32_t param = 0) {
    return PropertyRow{
        {group, name, type.text, flags, rows::AccessorWord(getter), rows::AccessorWord(setter), param, {}}};
}

template <typename F>
MethodRow Method(F function, std::type_identity_t<rows::MethodText<F>> declaration, int32_t flags = 0) {
    return MethodRow{{FunctionWord(function), nullptr, declaration.text, flags}};
}

// A method whose result may also be assigned: the setter takes the
// parameters, then the value.
template <typename F, typename S>
MethodRow Method(F function, S setter, std::type_identity_t<rows::MethodText<F, S>> declaration, int32_t flags = 0) {
    return MethodRow{{FunctionWord(function), FunctionWord(setter), declaration.text, flags}};
}

// An event the class raises, declared by the type of the handler it calls.
template <typename Handler>
consteval NIMBEventDefinition Event(rows::MethodText<Handler> declaration) {
    return NIMBEventDefinition{declaration.text, 0};
}

// The class's own handler of an event its superclass declares.
template <typename Handler>
NIMBEventInstance Handles(const char* event, std::type_identity_t<Handler> handler) {
    return NIMBEventInstance{event, FunctionWord(handler)};
}

// A control's behaviour slot, of the type the host calls it with.
template <int kSlot>
struct BehaviourSignature;
template <>
struct BehaviourSignature<kNIMBBehaviourConstructor> {
    using Type = void (*)(NIMBObject control);
};
template <>
struct BehaviourSignature<kNIMBBehaviourDestructor> : BehaviourSignature<kNIMBBehaviourConstructor> {};
template <>
struct BehaviourSignature<kNIMBBehaviourOpen> : BehaviourSignature<kNIMBBehaviourConstructor> {};
template <>
struct BehaviourSignature<kNIMBBehaviourClose> : BehaviourSignature<kNIMBBehaviourConstructor> {};
template <>
struct BehaviourSignature<kNIMBBehaviourRedraw> {
    using Type = void (*)(NIMBObject control, NIMBObject graphics);
};
template <>
struct BehaviourSignature<kNIMBBehaviourDrawOffscreen> : BehaviourSignature<kNIMBBehaviourRedraw> {};
template <>
struct BehaviourSignature<kNIMBBehaviourMouseDown> {
    using Type = bool (*)(NIMBObject control, int32_t x, int32_t y);
};
template <>
struct BehaviourSignature<kNIMBBehaviourMouseDrag> {
    using Type = void (*)(NIMBObject control, int32_t x, int32_t y);
};
template <>
struct BehaviourSignature<kNIMBBehaviourMouseUp> : BehaviourSignature<kNIMBBehaviourMouseDrag> {};

template <int kSlot>
void* Behaviour(typename BehaviourSignature<kSlot>::Type function) {
    return FunctionWord(function);
}

class MemberRows;

// Every unit's rows of one class, joined into the arrays of its record.
class ClassMembers {
public:
    constexpr ClassMembers() = default;
    ClassMembers(const ClassMembers&) = delete;
    ClassMembers& operator=(const ClassMembers&) = delete;

    // Points the record's property and method words at the joined rows.
    // The first call joins; later calls (a host loaded again) hand out the
    // same arrays, which the host may keep pointers into.
    void JoinInto(NIMBClassDefinition& definition);
    void JoinInto(NIMBControlDefinition& definition);

private:
    friend class MemberRows;
    void Join();
    template <typename Definition>
    void PointAtRows(Definition& definition);

    const MemberRows* units_ = nullptr;
    std::vector<NIMBPropertyDefinition> properties_;
    std::vector<NIMBMethodDefinition> methods_;
    bool joined_ = false;
};

// One unit's rows of a class. Defined at namespace scope beside the rows,
// it adds them to the class as the module loads, before the entry point runs.
class MemberRows {
public:
    MemberRows(ClassMembers& owner, std::span<const PropertyRow> properties, std::span<const MethodRow> methods = {})
        : properties_(properties), methods_(methods), next_(owner.units_) {
        owner.units_ = this;
    }
    MemberRows(ClassMembers& owner, std::span<const MethodRow> methods) : MemberRows(owner, {}, methods) {}
    MemberRows(const MemberRows&) = delete;
    MemberRows& operator=(const MemberRows&) = delete;

private:
    friend class ClassMembers;
    std::span<const PropertyRow> properties_;
    std::span<const MethodRow> methods_;
    const MemberRows* next_;
};

}  // namespace orvex
