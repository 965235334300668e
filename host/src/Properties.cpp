// Property access by the rules of the definition records: standard
// accessors read and write the field in the record with the type's width,
// others go through the module's getter(instance, param) and
// setter(instance, param, value).
#include <cstring>

#include "Marshal.h"

namespace orvex::host {
namespace {

// The property and the address of its record, or an error.
struct Target {
    const PropertyInfo* prop = nullptr;
    const ClassInfo* owner = nullptr;
    char* record = nullptr;
    std::string error;
};

Target FindTarget(Host& host, ObjectRef object, const std::string& name) {
    Target t;
    t.error = CheckReceiver(host, object);
    if (!t.error.empty()) return t;
    const ClassInfo* cls = host.ClassOf(object);
    t.prop = FindProperty(cls, name, &t.owner);
    if (t.prop == nullptr) {
        t.error = "class " + cls->name + " has no property " + name;
        return t;
    }
    t.record = static_cast<char*>(host.RecordOf(object, t.owner));
    return t;
}

Value ReadField(Host& host, const std::string& type, const char* field) {
    RawValue raw;
    raw.bits = 0;
    std::memcpy(&raw, field, ValueWidth(KindOfType(type)));
    return Decode(host, type, raw, false);
}

// Object-like fields hold one lock on what they reference.
void WriteField(Host& host, const std::string& type, char* field, const Value& value) {
    const TypeKind kind = KindOfType(type);
    if (!IsReference(kind)) {
        RawValue raw;
        if (EncodeScalar(value, kind, raw)) std::memcpy(field, &raw, ValueWidth(kind));
        return;
    }
    ObjectRef fresh = LockedReference(host, kind, value);
    ObjectRef old;
    std::memcpy(&old, field, sizeof(void*));
    std::memcpy(field, &fresh, sizeof(void*));
    host.Unlock(old);
}

}  // namespace

CallResult Host::GetProperty(ObjectRef object, const std::string& name) {
    Target t = FindTarget(*this, object, name);
    if (!t.error.empty()) return Failure(t.error);
    if (!t.prop->readable) return Failure("property " + t.owner->name + "." + t.prop->name + " is not readable");
    CallResult r;
    CallFrame frame(*this);
    const NIMBPropertyDefinition& row = *t.prop->row;
    if (row.getter == NIMB_STANDARD_ACCESSOR) {
        r.result = ReadField(*this, t.prop->type, t.record + row.param);
    } else {
        std::vector<ffi_type*> types{&ffi_type_pointer, &ffi_type_sint32};
        void* self = object;
        int32_t param = row.param;
        std::vector<void*> values{&self, &param};
        RawValue raw;
        Invoke(row.getter, types, values, FfiTypeOf(KindOfType(t.prop->type)), raw);
        r.result = Decode(*this, t.prop->type, raw, true);
    }
    r.exceptionClass = frame.Finish();
    return r;
}

CallResult Host::SetProperty(ObjectRef object, const std::string& name, const Value& value) {
    Target t = FindTarget(*this, object, name);
    if (!t.error.empty()) return Failure(t.error);
    const std::string where = t.owner->name + "." + t.prop->name;
    if (!t.prop->writable) return Failure("property " + where + " is read-only");
    if (Fit(*this, value, t.prop->type) < 0)
        return Failure("property " + where + " takes " + t.prop->type + ", not " + KindName(value.kind));
    CallResult r;
    const NIMBPropertyDefinition& row = *t.prop->row;
    if (row.setter == NIMB_STANDARD_ACCESSOR) {
        CallFrame frame(*this);
        WriteField(*this, t.prop->type, t.record + row.param, value);
        r.exceptionClass = frame.Finish();
        return r;
    }
    Temporaries temps(*this);
    RawValue arg;
    std::string error;
    if (!Encode(value, t.prop->type, arg, temps, &error)) return Failure("property " + where + ": " + error);
    CallFrame frame(*this);
    std::vector<ffi_type*> types{&ffi_type_pointer, &ffi_type_sint32, FfiTypeOf(KindOfType(t.prop->type))};
    void* self = object;
    int32_t param = row.param;
    std::vector<void*> values{&self, &param, &arg};
    RawValue ignored;
    Invoke(row.setter, types, values, &ffi_type_void, ignored);
    r.exceptionClass = frame.Finish();
    return r;
}

}  // namespace orvex::host
