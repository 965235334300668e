// Property access by the rules of the definition records: standard
// accessors read and write the field in the record with the type's width,
// others go through the module's getter(instance, param) and
// setter(instance, param, value).
#include <cstring>

#include "Marshal.h"

namespace orvex::host {
namespace {

// The record of the class that declares the property, or nullptr when the
// object is no live instance of a class with the row.
char* FindRecord(Host& host, ObjectRef object, const PropertyInfo& prop) {
    const ObjectEntry* entry = host.impl().Find(object);
    if (entry == nullptr || entry->dying || entry->kind != ObjectKind::Instance) return nullptr;
    // The row must be one of the object's chain, whose record holds its field.
    const ClassInfo* record = prop.owner;
    if (record != nullptr && record->isScriptClass) record = RecordClass(record);
    for (const ClassInfo* c = entry->cls; c != nullptr; c = c->super)
        if (c == record) return reinterpret_cast<char*>(object) + record->recordOffset;
    return nullptr;
}

// Why FindRecord found none.
std::string NoRecord(Host& host, ObjectRef object, const PropertyInfo& prop) {
    std::string error = CheckReceiver(host, object);
    return error.empty() ? "class " + host.ClassOf(object)->name + " has no property " + prop.name : error;
}

// The module's getter or setter of a row, in a frame of its own: the class
// of a host exception it raised goes to raised.
void CallGetter(Host& host, ObjectRef object, const PropertyInfo& prop, RawValue& raw, std::string* raised) {
    void* self = object;
    int32_t param = prop.row->param;
    void* values[] = {&self, &param};
    CallFrame frame(host);
    if (prop.getter) CallPrepared(*prop.getter, values, raw);
    frame.Finish(raised);
}

void CallSetter(Host& host, ObjectRef object, const PropertyInfo& prop, RawValue& arg, std::string* raised) {
    void* self = object;
    int32_t param = prop.row->param;
    void* values[] = {&self, &param, &arg};
    RawValue ignored;
    CallFrame frame(host);
    if (prop.setter) CallPrepared(*prop.setter, values, ignored);
    frame.Finish(raised);
}

Value ReadField(Host& host, TypeKind kind, const char* field) {
    RawValue raw;
    raw.bits = 0;
    std::memcpy(&raw, field, ValueWidth(kind));
    return Decode(host, kind, raw, false);
}

// Object-like fields hold one lock on what they reference.
void WriteField(Host& host, TypeKind kind, char* field, const Value& value) {
    NoteModuleChange();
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

std::string NoProperty(Host& host, ObjectRef object, const std::string& name) {
    std::string error = CheckReceiver(host, object);
    return error.empty() ? "class " + host.ClassOf(object)->name + " has no property " + name : error;
}

// The row a name reaches from the object's class, or nullptr.
const PropertyInfo* PropertyOf(const Host& host, ObjectRef object, const std::string& name) {
    const ObjectEntry* entry = host.impl().Find(object);
    return entry != nullptr && !entry->dying ? FindProperty(entry->cls, name, nullptr) : nullptr;
}

}  // namespace

CallResult Host::GetProperty(ObjectRef object, const std::string& name) {
    const PropertyInfo* prop = PropertyOf(*this, object, name);
    if (prop == nullptr) return Failure(NoProperty(*this, object, name));
    return GetProperty(object, *prop);
}

CallResult Host::SetProperty(ObjectRef object, const std::string& name, const Value& value) {
    const PropertyInfo* prop = PropertyOf(*this, object, name);
    if (prop == nullptr) return Failure(NoProperty(*this, object, name));
    return SetProperty(object, *prop, value);
}

CallResult Host::GetProperty(ObjectRef object, const PropertyInfo& prop) {
    // One result, built where the caller keeps it.
    CallResult r;
    char* record = FindRecord(*this, object, prop);
    if (record == nullptr) {
        r = Failure(NoRecord(*this, object, prop));
        return r;
    }
    if (!prop.readable) {
        r = Failure("property " + prop.owner->name + "." + prop.name + " is not readable");
        return r;
    }
    const NIMBPropertyDefinition& row = *prop.row;
    // Reading a field runs no module code, so nothing can be raised.
    if (row.getter == NIMB_STANDARD_ACCESSOR) {
        r.result = ReadField(*this, prop.kind, record + row.param);
        return r;
    }
    RawValue raw;
    raw.bits = 0;
    CallGetter(*this, object, prop, raw, &r.exceptionClass);
    r.result = Decode(*this, prop.kind, raw, true);
    return r;
}

CallResult Host::SetProperty(ObjectRef object, const PropertyInfo& prop, const Value& value) {
    char* record = FindRecord(*this, object, prop);
    if (record == nullptr) return Failure(NoRecord(*this, object, prop));
    if (!prop.writable) return Failure("property " + prop.owner->name + "." + prop.name + " is read-only");
    if (FitTag(*this, TagOf(*this, value), prop.kind, prop.type) < 0)
        return Failure("property " + prop.owner->name + "." + prop.name + " takes " + prop.type + ", not " +
                       KindName(value.kind));
    CallResult r;
    const NIMBPropertyDefinition& row = *prop.row;
    if (row.setter == NIMB_STANDARD_ACCESSOR && !IsReference(prop.kind)) {
        // A scalar field is written without running module code.
        WriteField(*this, prop.kind, record + row.param, value);
        return r;
    }
    if (row.setter == NIMB_STANDARD_ACCESSOR) {
        CallFrame frame(*this);
        WriteField(*this, prop.kind, record + row.param, value);
        r.exceptionClass = frame.Finish();
        return r;
    }
    Temporaries temps(*this);
    RawValue arg;
    std::string error;
    if (!Encode(value, prop.kind, arg, temps, &error))
        return Failure("property " + prop.owner->name + "." + prop.name + ": " + error);
    CallSetter(*this, object, prop, arg, &r.exceptionClass);
    return r;
}

bool Host::ReadScalar(ObjectRef object, const PropertyInfo& prop, double* value, std::string* raised) {
    if (!prop.readable || IsReference(prop.kind)) return false;
    char* record = FindRecord(*this, object, prop);
    if (record == nullptr) return false;
    const NIMBPropertyDefinition& row = *prop.row;
    RawValue raw;
    raw.bits = 0;
    if (row.getter == NIMB_STANDARD_ACCESSOR) {
        std::memcpy(&raw, record + row.param, ValueWidth(prop.kind));
    } else {
        CallGetter(*this, object, prop, raw, raised);
    }
    switch (prop.kind) {
    case TypeKind::Integer: *value = raw.i; break;
    case TypeKind::Color: *value = static_cast<uint32_t>(raw.i); break;
    case TypeKind::Boolean: *value = raw.b != 0 ? 1 : 0; break;
    default: *value = raw.d; break;
    }
    return true;
}

bool Host::WriteScalar(ObjectRef object, const PropertyInfo& prop, const Value& value, std::string* raised) {
    if (!prop.writable || IsReference(prop.kind)) return false;
    char* record = FindRecord(*this, object, prop);
    RawValue arg;
    if (record == nullptr || FitTag(*this, TagOf(*this, value), prop.kind, prop.type) < 0 ||
        !EncodeScalar(value, prop.kind, arg))
        return false;
    const NIMBPropertyDefinition& row = *prop.row;
    if (row.setter == NIMB_STANDARD_ACCESSOR) {
        NoteModuleChange();
        std::memcpy(record + row.param, &arg, ValueWidth(prop.kind));
    } else {
        CallSetter(*this, object, prop, arg, raised);
    }
    return true;
}

}  // namespace orvex::host
