#include "Marshal.h"

#include <cerrno>
#include <cstdlib>
#include <limits>

namespace orvex::host {

TypeKind KindOfType(const std::string& type) {
    if (type.empty()) return TypeKind::Void;
    if (SameName(type, "Integer")) return TypeKind::Integer;
    if (SameName(type, "Color")) return TypeKind::Color;
    if (SameName(type, "Boolean")) return TypeKind::Boolean;
    if (SameName(type, "Double")) return TypeKind::Double;
    if (SameName(type, "String")) return TypeKind::String;
    if (SameName(type, "FolderItem")) return TypeKind::FolderItem;
    return TypeKind::Object;
}

ffi_type* FfiTypeOf(TypeKind kind) {
    switch (kind) {
    case TypeKind::Void: return &ffi_type_void;
    case TypeKind::Integer:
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

bool FitsInt32(int64_t v) {
    return v >= std::numeric_limits<int32_t>::min() && v <= std::numeric_limits<int32_t>::max();
}

bool FitsColor(int64_t v) { return v >= std::numeric_limits<int32_t>::min() && v <= 0xFFFFFFFFll; }

}  // namespace

int Fit(const Host& host, const Value& v, const std::string& type) {
    switch (KindOfType(type)) {
    case TypeKind::Void: return -1;
    case TypeKind::Integer:
        if (v.kind == ValueKind::Integer) return FitsInt32(v.integer) ? 0 : -1;
        if (v.kind == ValueKind::Color) return FitsColor(v.integer) ? 1 : -1;
        return -1;
    case TypeKind::Color:
        if (v.kind == ValueKind::Color) return FitsColor(v.integer) ? 0 : -1;
        if (v.kind == ValueKind::Integer) return FitsColor(v.integer) ? 1 : -1;
        return -1;
    case TypeKind::Boolean: return v.kind == ValueKind::Boolean ? 0 : -1;
    case TypeKind::Double:
        if (v.kind == ValueKind::Double) return 0;
        return v.kind == ValueKind::Integer ? 1 : -1;
    case TypeKind::String:
        if (v.kind == ValueKind::String) return 0;
        if (v.kind == ValueKind::Object) return v.object == nullptr || host.IsString(v.object) ? 0 : -1;
        return -1;
    case TypeKind::FolderItem:
        if (v.kind == ValueKind::FolderItem) return 0;
        if (v.kind == ValueKind::String) return 1;
        if (v.kind == ValueKind::Object) return v.object == nullptr || host.IsFolderItem(v.object) ? 0 : -1;
        return -1;
    case TypeKind::Object:
        if (v.kind != ValueKind::Object) return -1;
        if (v.object == nullptr) return 0;
        // "Object" takes any object, as in the script binding.
        return host.IsLive(v.object) && (SameName(type, "Object") || host.IsA(v.object, type)) ? 0 : -1;
    }
    return -1;
}

Temporaries::~Temporaries() {
    for (ObjectRef object : objects_) host_.Unlock(object);
}

bool EncodeScalar(const Value& v, TypeKind kind, RawValue& out) {
    out.bits = 0;
    switch (kind) {
    case TypeKind::Integer:
    case TypeKind::Color: out.i = static_cast<int32_t>(static_cast<uint32_t>(v.integer)); return true;
    case TypeKind::Boolean: out.b = v.boolean ? 1 : 0; return true;
    case TypeKind::Double: out.d = v.kind == ValueKind::Integer ? double(v.integer) : v.number; return true;
    default: return false;
    }
}

bool Encode(const Value& v, const std::string& type, RawValue& out, Temporaries& temps, std::string* error) {
    const TypeKind kind = KindOfType(type);
    if (!IsReference(kind)) return EncodeScalar(v, kind, out);
    out.bits = 0;
    Host& host = temps.host();
    switch (kind) {
    case TypeKind::String:
        if (v.kind == ValueKind::String) {
            ObjectRef s = host.NewString(v.bytes);
            if (s == nullptr) {
                if (error) *error = "string too long";
                return false;
            }
            temps.Add(s);
            out.p = s;
        } else {
            out.p = v.object;
        }
        return true;
    case TypeKind::FolderItem:
        if (v.kind == ValueKind::FolderItem || v.kind == ValueKind::String) {
            ObjectRef item = host.NewFolderItem(v.bytes);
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

ObjectRef LockedReference(Host& host, TypeKind kind, const Value& value) {
    if (kind == TypeKind::String && value.kind == ValueKind::String) return host.NewString(value.bytes);
    if (kind == TypeKind::FolderItem && value.kind != ValueKind::Object) return host.NewFolderItem(value.bytes);
    host.Lock(value.object);
    return value.object;
}

Value Decode(Host& host, const std::string& type, const RawValue& raw, bool owned) {
    switch (KindOfType(type)) {
    case TypeKind::Void: return Value{};
    case TypeKind::Integer: return Value::Int(raw.i);
    case TypeKind::Color: return Value::Col(static_cast<uint32_t>(raw.i));
    case TypeKind::Boolean: return Value::Bool(raw.b != 0);
    case TypeKind::Double: return Value::Dbl(raw.d);
    case TypeKind::String: {
        auto ref = static_cast<ObjectRef>(raw.p);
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
        if (!owned) host.Lock(ref);
        return Value::Obj(ref);
    }
    }
    return Value{};
}

std::optional<Value> DefaultValue(const std::string& type, const std::string& literal) {
    auto parseInt = [&](int64_t& out) {
        std::string t = literal;
        bool negative = false;
        if (!t.empty() && (t[0] == '-' || t[0] == '+')) {
            negative = t[0] == '-';
            t.erase(0, 1);
        }
        int base = 10;
        if (t.size() > 2 && t[0] == '&' && (t[1] == 'h' || t[1] == 'H')) base = 16, t.erase(0, 2);
        else if (t.size() > 2 && t[0] == '&' && (t[1] == 'c' || t[1] == 'C')) base = 16, t.erase(0, 2);
        else if (t.size() > 2 && t[0] == '0' && (t[1] == 'x' || t[1] == 'X')) base = 16, t.erase(0, 2);
        if (t.empty()) return false;
        char* end = nullptr;
        errno = 0;
        long long v = std::strtoll(t.c_str(), &end, base);
        if (errno != 0 || *end != '\0') return false;
        out = negative ? -v : v;
        return true;
    };
    switch (KindOfType(type)) {
    case TypeKind::Integer: {
        int64_t v;
        if (!parseInt(v)) return std::nullopt;
        // Hex literals name bit patterns: &hFFFFFFFF is -1.
        bool hex = literal.find_first_of("&xX") != std::string::npos;
        if (hex && v > std::numeric_limits<int32_t>::max() && v <= 0xFFFFFFFFll) v = int32_t(uint32_t(v));
        if (!FitsInt32(v)) return std::nullopt;
        return Value::Int(v);
    }
    case TypeKind::Color: {
        int64_t v;
        if (!parseInt(v) || !FitsColor(v)) return std::nullopt;
        return Value::Col(static_cast<uint32_t>(v));
    }
    case TypeKind::Double: {
        char* end = nullptr;
        double d = std::strtod(literal.c_str(), &end);
        if (end == literal.c_str() || *end != '\0') return std::nullopt;
        return Value::Dbl(d);
    }
    case TypeKind::Boolean:
        if (SameName(literal, "true")) return Value::Bool(true);
        if (SameName(literal, "false")) return Value::Bool(false);
        return std::nullopt;
    case TypeKind::String:
        if (literal.size() >= 2 && literal.front() == '"' && literal.back() == '"')
            return Value::Str(literal.substr(1, literal.size() - 2));
        return std::nullopt;
    case TypeKind::FolderItem:
    case TypeKind::Object:
        if (SameName(literal, "nil")) return Value::Nil();
        return std::nullopt;
    case TypeKind::Void: return std::nullopt;
    }
    return std::nullopt;
}

}  // namespace orvex::host

namespace orvex::host {

bool Invoke(void* fn, std::vector<ffi_type*>& types, std::vector<void*>& values, ffi_type* result,
            RawValue& out) {
    ffi_cif cif;
    out.bits = 0;
    if (fn == nullptr || fn == NIMB_STANDARD_ACCESSOR) return false;
    if (ffi_prep_cif(&cif, FFI_DEFAULT_ABI, static_cast<unsigned>(types.size()), result, types.data()) != FFI_OK)
        return false;
    ffi_call(&cif, FFI_FN(fn), result == &ffi_type_void ? nullptr : &out, values.data());
    return true;
}

std::string CheckReceiver(const Host& host, ObjectRef object) {
    if (object == nullptr) return "nil object";
    if (!host.IsLive(object)) return "not a live host object";
    if (host.IsString(object) || host.IsFolderItem(object)) return "strings and folder items have no members";
    return "";
}

}  // namespace orvex::host
