// Method calls by declaration: overload choice, defaults, ByRef parameters
// and assignment to assignable rows, all called through libffi with the
// instance first.
#include "Marshal.h"

namespace orvex::host {
namespace {

// One way of reading the caller's arguments against a declaration. The
// caller gives either every parameter in order, or every parameter but the
// ByRef ones (which then start at zero); trailing parameters with defaults
// may be left out either way.
struct Match {
    const MethodInfo* method = nullptr;
    bool byRefGiven = false;
    int score = 0;
};

bool TryMatch(const Host& host, const MethodInfo& m, const std::vector<Value>& args, bool byRefGiven,
              Match& out) {
    size_t next = 0;
    int score = 0;
    for (const ParamInfo& p : m.decl.params) {
        if (p.byRef && !byRefGiven) continue;
        if (next < args.size()) {
            int fit = Fit(host, args[next], p.type);
            if (fit < 0) return false;
            score += fit;
            ++next;
        } else if (p.defaultText) {
            if (!DefaultValue(p.type, *p.defaultText)) return false;
        } else if (!p.byRef) {
            return false;
        }
    }
    if (next != args.size()) return false;
    out = {&m, byRefGiven, score};
    return true;
}

std::string Describe(const std::vector<Value>& args) {
    std::string text = "(";
    for (size_t i = 0; i < args.size(); ++i) {
        if (i) text += ", ";
        text += args[i].kind == ValueKind::Object && args[i].object == nullptr ? "nil" : KindName(args[i].kind);
    }
    return text + ")";
}

// The best fitting row named `name` along the class chain, most derived first.
std::optional<Match> Choose(const Host& host, const ClassInfo* cls, const std::string& name,
                            const std::vector<Value>& args, bool assignment, bool* exists) {
    std::optional<Match> best;
    *exists = false;
    for (; cls != nullptr; cls = cls->super) {
        for (const MethodInfo& m : cls->methods) {
            if (!SameName(m.decl.name, name) || (assignment && !m.assignable)) continue;
            *exists = true;
            for (bool byRefGiven : {false, true}) {
                Match candidate;
                if (TryMatch(host, m, args, byRefGiven, candidate) && (!best || candidate.score < best->score))
                    best = candidate;
            }
        }
    }
    return best;
}

CallResult Execute(Host& host, ObjectRef object, const Match& match, const std::vector<Value>& args,
                   const Value* assigned) {
    const MethodInfo& m = *match.method;
    const std::vector<ParamInfo>& params = m.decl.params;
    Temporaries temps(host);
    std::string error;
    size_t n = params.size();
    std::vector<RawValue> raw(n + 1), refs(n), initial(n);
    std::vector<ffi_type*> types{&ffi_type_pointer};
    void* self = object;
    std::vector<void*> values{&self};
    size_t next = 0;
    for (size_t i = 0; i < n; ++i) {
        const ParamInfo& p = params[i];
        std::optional<Value> value;
        if (!p.byRef || match.byRefGiven) {
            if (next < args.size()) value = args[next++];
            else if (p.defaultText) value = DefaultValue(p.type, *p.defaultText);
        }
        RawValue& target = p.byRef ? refs[i] : raw[i];
        target.bits = 0;
        if (value && !Encode(*value, p.type, target, temps, &error))
            return Failure(m.decl.name + ": parameter " + p.name + ": " + error);
        initial[i] = target;
        if (p.byRef) {
            raw[i].p = &refs[i];
            types.push_back(&ffi_type_pointer);
        } else {
            types.push_back(FfiTypeOf(KindOfType(p.type)));
        }
        values.push_back(&raw[i]);
    }
    void* fn = m.row->function;
    ffi_type* resultType = FfiTypeOf(KindOfType(m.decl.resultType));
    if (assigned != nullptr) {
        if (!Encode(*assigned, m.decl.resultType, raw[n], temps, &error))
            return Failure(m.decl.name + ": assigned value: " + error);
        types.push_back(FfiTypeOf(KindOfType(m.decl.resultType)));
        values.push_back(&raw[n]);
        fn = m.row->setter;
        resultType = &ffi_type_void;
    }
    CallResult r;
    CallFrame frame(host);
    RawValue out;
    if (!Invoke(fn, types, values, resultType, out)) return Failure(m.decl.name + ": cannot make the call");
    if (assigned == nullptr) r.result = Decode(host, m.decl.resultType, out, true);
    for (size_t i = 0; i < n; ++i) {
        const ParamInfo& p = params[i];
        if (!p.byRef) continue;
        // A reference the module wrote into the slot is handed over like a
        // result; one left as given is ours to lock for the caller.
        bool replaced = IsReference(KindOfType(p.type)) && refs[i].p != initial[i].p;
        r.byRef.push_back(Decode(host, p.type, refs[i], replaced));
    }
    r.exceptionClass = frame.Finish();
    return r;
}

CallResult Dispatch(Host& host, ObjectRef object, const std::string& name, const std::vector<Value>& args,
                    const Value* assigned) {
    std::string error = CheckReceiver(host, object);
    if (!error.empty()) return Failure(error);
    const ClassInfo* cls = host.ClassOf(object);
    bool exists = false;
    std::optional<Match> match = Choose(host, cls, name, args, assigned != nullptr, &exists);
    if (!exists)
        return Failure("class " + cls->name + " has no " + (assigned ? "assignable method " : "method ") + name);
    if (!match) return Failure("no " + cls->name + "." + name + " takes " + Describe(args));
    if (assigned != nullptr && Fit(host, *assigned, match->method->decl.resultType) < 0)
        return Failure(cls->name + "." + name + " is assigned " + match->method->decl.resultType + ", not " +
                       KindName(assigned->kind));
    return Execute(host, object, *match, args, assigned);
}

}  // namespace

CallResult Host::Call(ObjectRef object, const std::string& method, const std::vector<Value>& args) {
    return Dispatch(*this, object, method, args, nullptr);
}

CallResult Host::Assign(ObjectRef object, const std::string& method, const std::vector<Value>& args,
                        const Value& value) {
    // A non-null pointer is what marks an assignment, so assigning nil still counts as one.
    return Dispatch(*this, object, method, args, &value);
}

}  // namespace orvex::host
