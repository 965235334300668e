// Lua values to host values by declared type, and back.
#include <cmath>
#include <cstdlib>
#include <strings.h>

#include "lua/Binding.h"

namespace orvex::host::lua {

bool SameName(const std::string& a, const std::string& b) {
    return a.size() == b.size() && strncasecmp(a.data(), b.data(), a.size()) == 0;
}

const PropertyInfo* FindProperty(const ClassInfo* cls, const std::string& name) {
    for (; cls; cls = cls->super)
        for (const PropertyInfo& p : cls->properties)
            if (SameName(p.name, name)) return &p;
    return nullptr;
}

std::vector<const MethodInfo*> FindMethods(const ClassInfo* cls, const std::string& name) {
    std::vector<const MethodInfo*> found;
    for (; cls; cls = cls->super)
        for (const MethodInfo& m : cls->methods)
            if (SameName(m.decl.name, name)) found.push_back(&m);
    return found;
}

const EventInfo* FindEvent(const ClassInfo* cls, const std::string& name) {
    for (; cls; cls = cls->super)
        for (const EventInfo& e : cls->events)
            if (SameName(e.decl.name, name)) return &e;
    return nullptr;
}

namespace {

// An integer-valued Lua number (integers, or floats with no fraction).
bool ToInteger(lua_State* L, int idx, int64_t* out) {
    if (lua_type(L, idx) != LUA_TNUMBER) return false;
    if (lua_isinteger(L, idx)) {
        *out = lua_tointeger(L, idx);
        return true;
    }
    double d = lua_tonumber(L, idx);
    if (!std::isfinite(d) || d != std::floor(d) || std::fabs(d) > 9.0e15) return false;
    *out = int64_t(d);
    return true;
}

}  // namespace

bool ToValue(lua_State* L, int idx, const std::string& type, Value* out) {
    Host& host = Host::Get();
    int t = lua_type(L, idx);
    int64_t i = 0;
    if (SameName(type, "Integer")) {
        if (!ToInteger(L, idx, &i) || i < INT32_MIN || i > INT32_MAX) return false;
        *out = Value::Int(i);
        return true;
    }
    if (SameName(type, "Double") || SameName(type, "Single")) {
        if (t != LUA_TNUMBER) return false;
        *out = Value::Dbl(lua_tonumber(L, idx));
        return true;
    }
    if (SameName(type, "Boolean")) {
        if (t != LUA_TBOOLEAN) return false;
        *out = Value::Bool(lua_toboolean(L, idx) != 0);
        return true;
    }
    if (SameName(type, "Color")) {
        if (!ToInteger(L, idx, &i) || i < 0 || i > 0xFFFFFF) return false;
        *out = Value::Col(uint32_t(i));
        return true;
    }
    if (SameName(type, "String")) {
        if (t != LUA_TSTRING) return false;
        size_t n = 0;
        const char* s = lua_tolstring(L, idx, &n);
        *out = Value::Str(std::string(s, n));
        return true;
    }
    if (SameName(type, "FolderItem")) {
        if (t == LUA_TSTRING) {
            size_t n = 0;
            const char* s = lua_tolstring(L, idx, &n);
            *out = Value::Path(std::string(s, n));
            return true;
        }
        ObjectRef o = ToObject(L, idx);
        if (!o || !host.IsFolderItem(o)) return false;
        *out = Value::Path(host.FolderItemPath(o));
        return true;
    }
    // Everything else names a class (registered, host or script).
    if (t == LUA_TNIL || t == LUA_TNONE) {
        *out = Value::Nil();
        return true;
    }
    ObjectRef o = ToObject(L, idx);
    if (!o) return false;
    if (!SameName(type, "Object") && !host.IsA(o, type)) return false;
    *out = Value::Obj(o);
    return true;
}

bool Fits(lua_State* L, int idx, const std::string& type) {
    Value v;
    return ToValue(L, idx, type, &v);
}

void PushValue(lua_State* L, const Value& value, bool owned) {
    switch (value.kind) {
        case ValueKind::Void: lua_pushnil(L); break;
        case ValueKind::Integer:
        case ValueKind::Color: lua_pushinteger(L, value.integer); break;
        case ValueKind::Double: lua_pushnumber(L, value.number); break;
        case ValueKind::Boolean: lua_pushboolean(L, value.boolean); break;
        case ValueKind::String:
        case ValueKind::FolderItem: lua_pushlstring(L, value.bytes.data(), value.bytes.size()); break;
        case ValueKind::Object: PushObject(L, value.object, owned); break;
    }
}

Value DefaultValue(const std::string& type, const std::optional<std::string>& text) {
    std::string s = text.value_or("");
    while (!s.empty() && s.front() == ' ') s.erase(s.begin());
    while (!s.empty() && s.back() == ' ') s.pop_back();
    if (SameName(type, "Integer") || SameName(type, "Color")) {
        int64_t v = 0;
        if (s.size() > 2 && s[0] == '&' && (s[1] == 'h' || s[1] == 'H' || s[1] == 'c' || s[1] == 'C'))
            v = std::strtoll(s.c_str() + 2, nullptr, 16);
        else if (!s.empty())
            v = std::strtoll(s.c_str(), nullptr, 10);
        return SameName(type, "Color") ? Value::Col(uint32_t(v) & 0xFFFFFF) : Value::Int(int32_t(v));
    }
    if (SameName(type, "Double") || SameName(type, "Single")) return Value::Dbl(s.empty() ? 0.0 : std::strtod(s.c_str(), nullptr));
    if (SameName(type, "Boolean")) return Value::Bool(SameName(s, "true"));
    if (SameName(type, "String") || SameName(type, "FolderItem")) {
        if (s.size() >= 2 && s.front() == '"' && s.back() == '"') s = s.substr(1, s.size() - 2);
        return SameName(type, "String") ? Value::Str(s) : Value::Path(s);
    }
    return Value::Nil();
}

}  // namespace orvex::host::lua
