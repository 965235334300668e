#include "Marshal.h"

#include <cmath>
#include <cstring>
#include <limits>
#include <strings.h>

namespace orvex::host {

// Equal lengths are required first, so "Int" does not match "Integer", and the compare stays
// inside views that need not be zero-terminated.
bool SameText(std::string_view a, std::string_view b) {
    return a.size() == b.size() && strncasecmp(a.data(), b.data(), a.size()) == 0;
}

// Names are matched without regard to case. Any name not listed is taken as a class name, without
// checking that such a class exists.
TypeKind KindOfType(std::string_view type) {
    if (type.empty()) return TypeKind::Void;
    if (SameText(type, "Integer")) return TypeKind::Integer;
    if (SameText(type, "Color")) return TypeKind::Color;
    if (SameText(type, "Boolean")) return TypeKind::Boolean;
    if (SameText(type, "Double")) return TypeKind::Double;
    if (SameText(type, "String")) return TypeKind::String;
    if (SameText(type, "FolderItem")) return TypeKind::FolderItem;
    return TypeKind::Object;
}

ffi_type* FfiTypeOf(TypeKind kind) {
    switch (kind) {
    case TypeKind::Void: return &ffi_type_void;
    case TypeKind::Integer:
    // Color shares the signed type because just the 32 bits matter: 0xFFFFFFFF travels as -1, and
    // Decode casts it back to unsigned.
    case TypeKind::Color: return &ffi_type_sint32;
    case TypeKind::Boolean: return &ffi_type_uint8;
    case TypeKind::Double: return &ffi_type_double;
    default: return &ffi_type_pointer;
    }
}

size_t ValueWidth(TypeKind kind) {
    switch (kind) {
    case TypeKind::Integer:
    case TypeKind::Color: return 4;
    case TypeKind::Boolean: return 1;
    case TypeKind::Double: return 8;
    default: return sizeof(void*);
    }
}

const char* KindName(ValueKind kind) {
    switch (kind) {
    case ValueKind::Void: return "nothing";
    case ValueKind::Integer: return "Integer";
    case ValueKind::Double: return "Double";
    case ValueKind::Boolean: return "Boolean";
    case ValueKind::Color: return "Color";
    case ValueKind::String: return "String";
    case ValueKind::FolderItem: return "FolderItem";
    case ValueKind::Object: return "object";
    }
    return "value";
}

namespace {

// Tags of everything but live objects, whose tag is their class. Numbers
// are told apart by the ranges the declared types take: Integer is 32-bit
// signed, Color 32-bit unsigned; a Double with no fraction may stand for
// either.
enum : ArgTag {
    // The order matters: TagOf adds RangeOf's result to kIntNegative (0 to 3) and to
    // kWholeNegative (0 to 2), so each run must stay contiguous and in range order. kLastTag must
    // stay last, since FitTag takes anything from it upwards as a class address.
    kUnfit = 1, kNil, kBool, kString, kPath,
    kIntNegative, kIntLow, kIntHigh, kIntWide,
    kColorLow, kColorHigh, kColorWide,
    kWholeNegative, kWholeLow, kWholeHigh, kFraction,
    kLastTag
};
static_assert(kLastTag < alignof(ClassInfo) * 64, "tags never collide with class addresses");

// 0: negative int32, 1: 0..INT32_MAX, 2: up to 0xFFFFFFFF, 3: wider.
int RangeOf(int64_t v) {
    // For example, -1 gives 0, 5 gives 1, 3000000000 gives 2 and 5000000000 gives 3, as does
    // anything below the int32 minimum.
    if (v < std::numeric_limits<int32_t>::min()) return 3;
    if (v < 0) return 0;
    if (v <= std::numeric_limits<int32_t>::max()) return 1;
    return v <= 0xFFFFFFFFll ? 2 : 3;
}

// Sets of scalar tags as bits, so that a test is one mask.
constexpr uint64_t Set(std::initializer_list<ArgTag> tags) {
    uint64_t bits = 0;
    for (ArgTag t : tags) bits |= uint64_t(1) << t;
    return bits;
}
static_assert(kLastTag <= 64, "scalar tags fit one mask");

bool In(ArgTag tag, uint64_t set) { return tag < kLastTag && (set >> tag & 1) != 0; }

}  // namespace

ArgTag TagOf(const Host& host, const Value& v) {
    switch (v.kind) {
    case ValueKind::Void: return kUnfit;
    case ValueKind::Boolean: return kBool;
    case ValueKind::String: return kString;
    case ValueKind::FolderItem: return kPath;
    // The value 7 is in range 1, so its tag is kIntNegative + 1, which is kIntLow.
    case ValueKind::Integer: return kIntNegative + ArgTag(RangeOf(v.integer));
    case ValueKind::Color: {
        int range = RangeOf(v.integer);
        // A negative colour value ends up as kColorWide too, a tag that fits no declared type.
        return range == 1 ? kColorLow : range == 2 ? kColorHigh : kColorWide;
    }
    case ValueKind::Double: {
        double d = v.number;
        // These tests come before the cast, because converting a NaN, an infinity or a double
        // beyond int64 is undefined. 2.5 is a fraction; 1e10 is whole but beyond 32 bits, so it
        // also gets kFraction and fits Double alone.
        if (!std::isfinite(d) || d != std::floor(d) || std::fabs(d) > 1e15) return kFraction;
        int range = RangeOf(int64_t(d));
        return range == 3 ? kFraction : kWholeNegative + ArgTag(range);
    }
    case ValueKind::Object: {
        if (v.object == nullptr) return kNil;
        const ObjectEntry* entry = host.impl().Find(v.object);
        // Tags of dead or dying objects must not become class addresses, because FitTag
        // dereferences those.
        if (entry == nullptr || entry->dying || entry->cls == nullptr) return kUnfit;
        return reinterpret_cast<ArgTag>(entry->cls);
    }
    }
    return kUnfit;
}

int FitTag(const Host& host, ArgTag tag, TypeKind kind, std::string_view type) {
    const Host::Impl& d = host.impl();
    const bool object = tag >= kLastTag;
    switch (kind) {
    case TypeKind::Void: return -1;
    case TypeKind::Integer:
        if (In(tag, Set({kIntNegative, kIntLow}))) return 0;
        return In(tag, Set({kColorLow, kColorHigh, kWholeNegative, kWholeLow})) ? 1 : -1;
    case TypeKind::Color:
        if (In(tag, Set({kColorLow, kColorHigh}))) return 0;
        return In(tag, Set({kIntLow, kIntHigh, kWholeLow, kWholeHigh})) ? 1 : -1;
    case TypeKind::Double:
        if (In(tag, Set({kWholeNegative, kWholeLow, kWholeHigh, kFraction}))) return 0;
        return In(tag, Set({kIntNegative, kIntLow, kIntHigh, kIntWide})) ? 1 : -1;
    case TypeKind::Boolean: return tag == kBool ? 0 : -1;
    case TypeKind::String:
        if (tag == kString || tag == ArgTag(d.stringClass)) return 0;
        return tag == kNil ? 1 : -1;
    case TypeKind::FolderItem:
        if (tag == kPath || tag == ArgTag(d.folderItemClass)) return 0;
        return tag == kString || tag == kNil ? 1 : -1;
    case TypeKind::Object:
        if (tag == kNil) return 1;
        if (!object) return -1;
        // "Object" takes any object, as in the script binding.
        if (SameText(type, "Object")) return 0;
        for (auto* cls = reinterpret_cast<const ClassInfo*>(tag); cls != nullptr; cls = cls->super)
            if (SameText(cls->name, type)) return 0;
        return -1;
    }
    return -1;
}

int Host::Fit(const Value& value, std::string_view type) const {
    return FitTag(*this, TagOf(*this, value), KindOfType(type), type);
}

int Host::Fit(const Value& value, TypeKind kind, std::string_view type) const {
    return FitTag(*this, TagOf(*this, value), kind, type);
}

// Presumes a value that fits the type and does not check it again. Values that need no change,
// such as nil or an object for an Object type, come back as they are.
Value Host::Convert(const Value& v, std::string_view type) const {
    switch (KindOfType(type)) {
    case TypeKind::Integer:
    case TypeKind::Color: {
        // 3.0 becomes 3. The step through uint32_t keeps the low 32 bits, so the colour 0xFFFFFFFF
        // turns into the Integer -1.
        int64_t i = v.kind == ValueKind::Double ? int64_t(v.number) : v.integer;
        return KindOfType(type) == TypeKind::Color ? Value::Col(uint32_t(i)) : Value::Int(int32_t(uint32_t(i)));
    }
    case TypeKind::Double: return Value::Dbl(v.kind == ValueKind::Double ? v.number : double(v.integer));
    case TypeKind::String:
        if (v.kind == ValueKind::String) return Value::Str(std::string(v.Text()));
        return v;
    case TypeKind::FolderItem:
        if (v.kind == ValueKind::String || v.kind == ValueKind::FolderItem) return Value::Path(std::string(v.Text()));
        // A folder item object is replaced by its path as text, so the result no longer depends on
        // that object's lifetime; nil falls through unchanged.
        if (v.object != nullptr) return Value::Path(FolderItemPath(v.object));
        return v;
    default: return v;
    }
}

Temporaries::~Temporaries() {
    // Gives back the one lock each object was created with. If the called code took a lock of its
    // own, the object lives on.
    for (ObjectRef object : objects_) host_.Unlock(object);
}

bool EncodeScalar(const Value& v, TypeKind kind, RawValue& out) {
    // The scalar members are narrower than the union, so clearing it leaves the unused bytes zero.
    out.bits = 0;
    switch (kind) {
    case TypeKind::Integer:
    case TypeKind::Color: {
        int64_t i = v.kind == ValueKind::Double ? int64_t(v.number) : v.integer;
        // The whole Double 3000000000 as a Color becomes 0xB2D05E00, stored as -1294967296 with
        // the same bits.
        out.i = static_cast<int32_t>(static_cast<uint32_t>(i));
        return true;
    }
    case TypeKind::Boolean: out.b = v.boolean ? 1 : 0; return true;
    case TypeKind::Double: out.d = v.kind == ValueKind::Double ? v.number : double(v.integer); return true;
    default: return false;
    }
}

bool Encode(const Value& v, TypeKind kind, RawValue& out, Temporaries& temps, std::string* error) {
    if (!IsReference(kind)) return EncodeScalar(v, kind, out);
    out.bits = 0;
    Host& host = temps.host();
    switch (kind) {
    case TypeKind::String:
        if (v.kind == ValueKind::String) {
            ObjectRef s = host.NewString(v.Text());
            if (s == nullptr) {
                if (error) *error = "string too long";
                return false;
            }
            // The new string's lock passes to temps, so out.p is good for as long as temps lives.
            temps.Add(s);
            out.p = s;
        } else {
            // An existing object, or nil, is passed without a lock; the value's holder must keep
            // it alive during the call.
            out.p = v.object;
        }
        return true;
    case TypeKind::FolderItem:
        if (v.kind == ValueKind::FolderItem || v.kind == ValueKind::String) {
            ObjectRef item = host.NewFolderItem(std::string(v.Text()));
            if (item == nullptr) return false;
            temps.Add(item);
            out.p = item;
        } else {
            out.p = v.object;
        }
        return true;
    default: out.p = v.object; return true;
    }
}

// New strings and folder items already come with one lock, so they are not locked again. For nil,
// Lock does nothing and the result is null.
ObjectRef LockedReference(Host& host, TypeKind kind, const Value& value) {
    if (kind == TypeKind::String && value.kind == ValueKind::String) return host.NewString(value.Text());
    if (kind == TypeKind::FolderItem && value.kind != ValueKind::Object)
        return host.NewFolderItem(std::string(value.Text()));
    host.Lock(value.object);
    return value.object;
}

Value Decode(Host& host, TypeKind kind, const RawValue& raw, bool owned) {
    switch (kind) {
    case TypeKind::Void: return Value{};
    case TypeKind::Integer: return Value::Int(raw.i);
    case TypeKind::Color: return Value::Col(static_cast<uint32_t>(raw.i));
    case TypeKind::Boolean: return Value::Bool(raw.b != 0);
    case TypeKind::Double: return Value::Dbl(raw.d);
    case TypeKind::String: {
        auto ref = static_cast<ObjectRef>(raw.p);
        // The text is copied out before the unlock, which may free the block. A null or unknown
        // reference reads as an empty string.
        Value v = Value::Str(host.StringBytes(ref));
        if (owned) host.Unlock(ref);
        return v;
    }
    case TypeKind::FolderItem: {
        auto ref = static_cast<ObjectRef>(raw.p);
        Value v = Value::Path(host.FolderItemPath(ref));
        if (owned) host.Unlock(ref);
        return v;
    }
    case TypeKind::Object: {
        auto ref = static_cast<ObjectRef>(raw.p);
        // A reference the host does not know is never handed on.
        if (!host.IsLive(ref)) return Value::Nil();
        // Either way the returned value carries one lock: the one the module handed over, or one
        // taken here.
        if (!owned) host.Lock(ref);
        return Value::Obj(ref);
    }
    }
    return Value{};
}

bool Prepare(PreparedCall& call, void* fn, std::vector<ffi_type*> types, ffi_type* result) {
    call.types = std::move(types);
    call.function = fn;
    call.ready = ffi_prep_cif(&call.cif, FFI_DEFAULT_ABI, static_cast<unsigned>(call.types.size()), result,
                              call.types.data()) == FFI_OK;
    call.direct = call.ready ? DirectInvokerFor(call.types, result) : nullptr;
    return call.ready;
}

void CallThroughFfi(const PreparedCall& call, void** values, RawValue& out) {
    // libffi reads the interface only; it is shared by every call of the row.
    auto* cif = const_cast<ffi_cif*>(&call.cif);
    ffi_call(cif, FFI_FN(call.function), cif->rtype == &ffi_type_void ? nullptr : &out, values);
}

std::string CheckReceiver(const Host& host, ObjectRef object) {
    if (object == nullptr) return "nil object";
    // The reference is looked up, not dereferenced, so a stale pointer yields an error text.
    const ObjectEntry* entry = host.impl().Find(object);
    if (entry == nullptr || entry->dying) return "not a live host object";
    if (entry->kind != ObjectKind::Instance) return "strings and folder items have no members";
    return "";
}

}  // namespace orvex::host
