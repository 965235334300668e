// Method calls from Lua: the arguments as host values, the host's choice of
// row, its results back as Lua values; a choice the host could not make
// raised as the Lua error it stands for.
#include <algorithm>
#include <new>

#include "lua/Binding.h"

namespace orvex::host::lua {

namespace {

// The arguments of one call as host values: in the frame for the usual
// few, on the heap beyond.
class Arguments {
public:
    Arguments(lua_State* L, int first, int count) {
        if (count > int(kLocal)) {
            wide_.reserve(size_t(count));
            for (int i = 0; i < count; ++i) wide_.push_back(ToHost(L, first + i));
            data_ = wide_.data();
            size_ = wide_.size();
            return;
        }
        data_ = reinterpret_cast<Value*>(local_);
        for (; built_ < size_t(count); ++built_) new (&local_[built_]) Value(ToHost(L, first + int(built_)));
        size_ = built_;
    }
    ~Arguments() {
        for (size_t i = 0; i < built_; ++i) data_[i].~Value();
    }
    Arguments(const Arguments&) = delete;
    Arguments& operator=(const Arguments&) = delete;
    const Value* data() const { return data_; }
    size_t size() const { return size_; }

private:
    static constexpr size_t kLocal = 8;
    struct alignas(Value) Slot {
        unsigned char bytes[sizeof(Value)];
    };
    Slot local_[kLocal];
    std::vector<Value> wide_;
    Value* data_ = nullptr;
    size_t size_ = 0;
    size_t built_ = 0;  // values made in local_
};

int Argc(lua_State* L, int firstArg) { return std::max(0, lua_gettop(L) - firstArg + 1); }

// The error for a resolution that chose no row. shown: the name the script
// sees, given: the argument count it wrote.
[[noreturn]] void FailResolution(const Resolution& r, const std::string& shown, int given) {
    if (r.failure == ResolveFailure::BadArgument)
        Fail("bad argument #%d to '%s' (%s expected)", r.badArgument, shown.c_str(), r.expected.c_str());
    Fail("wrong number of arguments to '%s' (%d given)", shown.c_str(), given);
}

int PushResults(lua_State* L, const MethodInfo& m, CallResult& r) {
    if (!lua_checkstack(L, int(r.byRef.size()) + 2)) {
        ReleaseResults(Host::Get(), r);
        Fail("too many results");
    }
    int count = 0;
    if (m.decl.resultKind != TypeKind::Void) {
        PushValue(L, r.result, true);
        ++count;
    } else if (r.result.kind == ValueKind::Object && r.result.object) {
        Host::Get().Unlock(r.result.object);
    }
    for (const Value& v : r.byRef) {
        PushValue(L, v, true);
        ++count;
    }
    return count;
}

ResolveOptions ScriptCall(bool assignment = false, bool constructor = false) {
    ResolveOptions options;
    options.assignment = assignment;
    options.byRefMayBeGiven = false;  // scripts get ByRef values back as results
    options.constructor = constructor;
    return options;
}

// After a lean call: the error a Lua handler raised meanwhile, then the
// host exception the module raised, as CheckCall would (the result's lock
// given back first).
void CheckLean(lua_State* L, const MethodInfo& m, const LeanResult& result, std::string& raised) {
    if (raised.empty() && !HasPendingError(L)) return;
    if (result.object) Host::Get().Unlock(result.object);
    CallResult r;
    r.exceptionClass = std::move(raised);
    CheckCall(L, r, m.decl.name);
}

int PushLean(lua_State* L, const LeanResult& result) {
    switch (result.kind) {
    case TypeKind::Void: return 0;
    case TypeKind::Boolean: lua_pushboolean(L, int(result.integer)); break;
    case TypeKind::Double: lua_pushnumber(L, result.number); break;
    case TypeKind::Object: PushObject(L, result.object, true); break;
    default: lua_pushinteger(L, result.integer); break;
    }
    return 1;
}

}  // namespace

int CallMethod(lua_State* L, ObjectRef self, std::string_view name, int firstArg) {
    Host& host = Host::Get();
    int nargs = Argc(L, firstArg);
    Arguments args(L, firstArg, nargs);
    Resolution chosen;
    LeanResult lean;
    std::string raised;
    if (host.CallLean(self, nullptr, name, args.data(), args.size(), ScriptCall(), chosen, &lean, &raised)) {
        CheckLean(L, *chosen.method, lean, raised);
        return PushLean(L, lean);
    }
    CallResult r = host.CallMember(self, nullptr, name, args.data(), args.size(), ScriptCall(), chosen);
    if (chosen.failure == ResolveFailure::NoMember)
        Fail("%s has no method '%.*s'", host.ClassOf(self)->name.c_str(), int(name.size()), name.data());
    if (chosen.method == nullptr) {
        if (chosen.failure == ResolveFailure::None) CheckCall(L, r, std::string(name));
        FailResolution(chosen, std::string(chosen.declaredName), nargs);
    }
    CheckCall(L, r, chosen.method->decl.name);
    return PushResults(L, *chosen.method, r);
}

int AssignMethod(lua_State* L, ObjectRef self, std::string_view name, int firstArg) {
    Host& host = Host::Get();
    int nargs = Argc(L, firstArg) - 1;
    if (nargs < 0) {
        Resolution named = host.Resolve(host.ClassOf(self), name, nullptr, 0, ScriptCall(true));
        if (named.failure == ResolveFailure::NoMember)
            Fail("%s has no assignable method '%.*s'", host.ClassOf(self)->name.c_str(), int(name.size()), name.data());
        Fail("'Set%.*s' needs the value to assign as its last argument", int(named.declaredName.size()),
             named.declaredName.data());
    }
    Arguments args(L, firstArg, nargs);
    Value value = ToHost(L, firstArg + nargs);
    Resolution chosen;
    CallResult r = host.CallMember(self, nullptr, name, args.data(), args.size(), ScriptCall(true), chosen, &value);
    if (chosen.failure == ResolveFailure::NoMember)
        Fail("%s has no assignable method '%.*s'", host.ClassOf(self)->name.c_str(), int(name.size()), name.data());
    std::string setName = "Set" + std::string(chosen.declaredName);
    if (chosen.method == nullptr) {
        if (chosen.failure == ResolveFailure::None) CheckCall(L, r, setName);
        FailResolution(chosen, setName, nargs + 1);
    }
    const MethodInfo& m = *chosen.method;
    if (!r.ok && host.Fit(value, m.decl.resultType) < 0)
        Fail("bad argument #%d to '%s' (%s expected)", nargs + 1, setName.c_str(), m.decl.resultType.c_str());
    CheckCall(L, r, setName);
    ReleaseResults(host, r);
    return 0;
}

namespace {

// After a scalar access: the error a Lua handler raised meanwhile, then the
// host exception the module raised, as CheckCall would.
void CheckScalar(lua_State* L, std::string& raised, const PropertyInfo& p) {
    RaisePendingError(L);
    if (raised.empty()) return;
    CallResult r;
    r.exceptionClass = std::move(raised);
    RaiseCallError(L, r, p.name);
}

}  // namespace

int PushProperty(lua_State* L, ObjectRef self, const PropertyInfo& p) {
    Host& host = Host::Get();
    // Scalars, the usual case, without a result record.
    double scalar = 0;
    std::string raised;
    if (host.ReadScalar(self, p, &scalar, &raised)) {
        if (!raised.empty() || HasPendingError(L)) CheckScalar(L, raised, p);
        switch (p.kind) {
        case TypeKind::Double: lua_pushnumber(L, scalar); break;
        case TypeKind::Boolean: lua_pushboolean(L, scalar != 0); break;
        default: lua_pushinteger(L, lua_Integer(scalar)); break;
        }
        return 1;
    }
    if (!p.readable) {
        const ClassInfo* cls = host.ClassOf(self);
        Fail("property '%s' of %s cannot be read", p.name.c_str(), cls ? cls->name.c_str() : "object");
    }
    CallResult r = host.GetProperty(self, p);
    CheckCall(L, r, p.name);
    PushValue(L, r.result, true);
    return 1;
}

void StoreProperty(lua_State* L, ObjectRef self, const PropertyInfo& p, int valueIdx) {
    Host& host = Host::Get();
    auto cls = [&] { return host.ClassOf(self) ? host.ClassOf(self)->name.c_str() : "object"; };
    if (!p.writable) Fail("property '%s' of %s is read-only", p.name.c_str(), cls());
    Value v = ToHost(L, valueIdx);
    std::string raised;
    if (host.WriteScalar(self, p, v, &raised)) {
        if (!raised.empty() || HasPendingError(L)) CheckScalar(L, raised, p);
        return;
    }
    // The host refuses a value that does not fit; only then is it asked why.
    CallResult r = host.SetProperty(self, p, v);
    if (!r.ok && host.Fit(v, p.kind, p.type) < 0)
        Fail("bad value for property '%s' of %s (%s expected)", p.name.c_str(), cls(), p.type.c_str());
    CheckCall(L, r, p.name);
}

void RunConstructor(lua_State* L, ObjectRef self, const ClassInfo* cls, int firstArg, int nargs) {
    // The nearest class along the chain that has a constructor: a Lua
    // function named as a script class, or methods named as the class.
    Host& host = Host::Get();
    for (const ClassInfo* c = cls; c; c = c->super) {
        if (c->isScriptClass) {
            int top = lua_gettop(L);
            if (PushClassMember(L, c, c->name.c_str()) && lua_isfunction(L, -1)) {
                PushObject(L, self, false);
                for (int i = 0; i < nargs; ++i) lua_pushvalue(L, firstArg + i);
                if (lua_pcall(L, nargs + 1, 0, 0) != LUA_OK) FailPending(L);
                return;
            }
            lua_settop(L, top);
            continue;
        }
        Arguments args(L, firstArg, nargs);
        Resolution chosen;
        LeanResult lean;
        std::string raised;
        if (host.CallLean(self, c, c->name, args.data(), args.size(), ScriptCall(false, true), chosen, &lean, &raised)) {
            CheckLean(L, *chosen.method, lean, raised);
            if (lean.object) host.Unlock(lean.object);
            return;
        }
        CallResult r = host.CallMember(self, c, c->name, args.data(), args.size(), ScriptCall(false, true), chosen);
        if (chosen.failure == ResolveFailure::NoMember) continue;
        // With no arguments only a constructor without parameters runs.
        if (nargs == 0 && chosen.failure == ResolveFailure::WrongCount) return;
        if (chosen.method == nullptr) {
            if (chosen.failure == ResolveFailure::None) CheckCall(L, r, c->name);
            FailResolution(chosen, c->name, nargs);
        }
        CheckCall(L, r, c->name);
        ReleaseResults(host, r);
        return;
    }
    if (nargs > 0) Fail("%s has no constructor taking arguments", cls->name.c_str());
}

}  // namespace orvex::host::lua
