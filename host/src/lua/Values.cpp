// Lua values to host values, by their Lua type alone, and back. What fits a
// declared type, and how it converts, is the host's to say.
#include "lua/Binding.h"

#include "Marshal.h"

namespace orvex::host::lua {

bool SameName(const std::string& a, const std::string& b) { return host::SameText(a, b); }

const PropertyInfo* FindProperty(const ClassInfo* cls, const std::string& name) {
    return host::FindProperty(cls, name, nullptr);
}

// Stops at the first match at or after the current position, going through a class's own methods
// before its super's, and leaves cls_ null when none is left. A position already on a match stays
// put, so an advance must step index_ first.
void MethodsNamed::iterator::Settle() {
    for (; cls_ != nullptr; cls_ = cls_->super, index_ = 0)
        for (; index_ < cls_->methods.size(); ++index_)
            if (host::SameText(cls_->methods[index_].decl.name, *name_)) return;
}

MethodsNamed FindMethods(const ClassInfo* cls, const std::string& name) { return MethodsNamed(cls, name); }

const EventInfo* FindEvent(const ClassInfo* cls, const std::string& name) {
    for (; cls; cls = cls->super)
        for (const EventInfo& e : cls->events)
            if (host::SameText(e.decl.name, name)) return &e;
    return nullptr;
}

Value ToHost(lua_State* L, int idx) {
    switch (lua_type(L, idx)) {
    case LUA_TNIL:
    case LUA_TNONE: return Value::Nil();
    case LUA_TBOOLEAN: return Value::Bool(lua_toboolean(L, idx) != 0);
    case LUA_TNUMBER:
        // Lua keeps integers and floats apart, so 3 arrives as an integer and 3.0 as a double.
        return lua_isinteger(L, idx) ? Value::Int(lua_tointeger(L, idx)) : Value::Dbl(lua_tonumber(L, idx));
    case LUA_TSTRING: {
        size_t n = 0;
        const char* s = lua_tolstring(L, idx, &n);
        // The length comes from Lua, so zero bytes inside the string are kept. The bytes belong to
        // Lua and last only while the string stays reachable, for instance on the stack.
        return Value::Borrow(std::string_view(s, n));
    }
    default: {
        // A value that is no live host object fits no type.
        ObjectRef o = ToObject(L, idx);
        return o ? Value::Obj(o) : Value{};
    }
    }
}

bool ToValue(lua_State* L, int idx, const std::string& type, Value* out) {
    Host& host = Host::Get();
    Value v = ToHost(L, idx);
    // A negative fit refuses the value and leaves *out untouched, so callers must test the result
    // first.
    if (host.Fit(v, type) < 0) return false;
    *out = host.Convert(v, type);
    return true;
}

void PushValue(lua_State* L, const Value& value, bool owned) {
    switch (value.kind) {
        case ValueKind::Void: lua_pushnil(L); break;
        case ValueKind::Integer:
        // A colour goes out as a plain integer, so ToHost reads it back as an integer, not as a
        // colour.
        case ValueKind::Color: lua_pushinteger(L, value.integer); break;
        case ValueKind::Double: lua_pushnumber(L, value.number); break;
        case ValueKind::Boolean: lua_pushboolean(L, value.boolean); break;
        case ValueKind::String:
        case ValueKind::FolderItem: {
            std::string_view text = value.Text();
            lua_pushlstring(L, text.data(), text.size());
            break;
        }
        case ValueKind::Object: PushObject(L, value.object, owned); break;
    }
}

// Text that is absent or yields no value of the type falls back to the zero of the type's kind.
Value DefaultValue(const std::string& type, const std::optional<std::string>& text) {
    if (text)
        if (std::optional<Value> v = host::DefaultValue(type, *text)) return *v;
    return ZeroValue(KindOfType(type));
}

}  // namespace orvex::host::lua
