// Method calls from Lua: the overload whose parameters fit the arguments,
// declared defaults for missing trailing arguments, ByRef results after the
// result, host exceptions as Lua errors.
#include <algorithm>

#include "lua/Binding.h"

namespace orvex::host::lua {

namespace {

// Remembers the closest miss when no overload fits, for the error text. The method stays null as
// long as the candidates fail by argument count alone.
struct Fit {
    const MethodInfo* method = nullptr;
    int badArg = 0;  // 1-based argument that did not fit, 0: count mismatch
};

// Leaves out ByRef parameters, which a script does not pass, so argument positions index this list
// and not decl.params. The pointers lead into m.decl.params and last only as long as that vector
// is unchanged.
std::vector<const ParamInfo*> Visible(const MethodInfo& m) {
    std::vector<const ParamInfo*> params;
    for (const ParamInfo& p : m.decl.params)
        if (!p.byRef) params.push_back(&p);
    return params;
}

// How well the arguments fit a parameter list: -1 when they do not; more
// for exact kinds (an integer for Integer rather than for Double).
int Score(lua_State* L, const MethodInfo& m, int firstArg, int nargs, int* badArg) {
    std::vector<const ParamInfo*> params = Visible(m);
    // Everything up to the last parameter without a default is required: (a, b = 1) needs one
    // argument, but (a = 1, b) needs two.
    size_t required = 0;
    for (size_t i = 0; i < params.size(); ++i)
        if (!params[i]->defaultText) required = i + 1;
    *badArg = 0;
    // The count mismatch returns with badArg still 0, which keeps it apart from a type mismatch in
    // Choose.
    if (size_t(nargs) < required || size_t(nargs) > params.size()) return -1;
    int score = 1;
    for (int i = 0; i < nargs; ++i) {
        const std::string& type = params[size_t(i)]->type;
        int idx = firstArg + i;
        if (!Fits(L, idx, type)) {
            *badArg = i + 1;
            return -1;
        }
        // For a script's 3, an Integer parameter is exact and a Double one is not; for 3.0 it is
        // the reverse. With other types anything but nil counts as exact. So f(3) scores 1 + 2 = 3
        // on f(Integer) and, if it fits, 1 + 1 = 2 on f(Double).
        bool exact = (SameName(type, "Integer") || SameName(type, "Color")) ? lua_isinteger(L, idx)
                     : SameName(type, "Double") ? lua_type(L, idx) == LUA_TNUMBER && !lua_isinteger(L, idx)
                     : !lua_isnil(L, idx);
        score += exact ? 2 : 1;
    }
    return score;
}

// shown: the argument count the script wrote (an assignment's value included).
const MethodInfo* Choose(lua_State* L, const std::vector<const MethodInfo*>& candidates, const std::string& name,
                         int firstArg, int nargs, int shown = -1) {
    const MethodInfo* best = nullptr;
    int bestScore = -1;
    Fit nearest;
    for (const MethodInfo* m : candidates) {
        int bad = 0;
        int s = Score(L, *m, firstArg, nargs, &bad);
        // Strictly greater, so among equal scores the earlier candidate wins and the order of the
        // list matters.
        if (s > bestScore) {
            best = m;
            bestScore = s;
        }
        // The overload that got furthest is kept: misses at arguments 1 and 3 report argument 3. A
        // fit or a count mismatch leaves bad at 0 and never gets in.
        if (bad > nearest.badArg) nearest = Fit{m, bad};
    }
    if (best) return best;
    if (nearest.method) {
        // Every overload that got as far names the type it wanted there.
        std::string types;
        for (const MethodInfo* m : candidates) {
            int bad = 0;
            Score(L, *m, firstArg, nargs, &bad);
            if (bad != nearest.badArg) continue;
            // The position is at least 1 here, since nearest.method is set only for a nonzero
            // badArg, so the index cannot wrap.
            const std::string& t = Visible(*m)[size_t(bad - 1)]->type;
            if (types.find(t) == std::string::npos) types += (types.empty() ? "" : " or ") + t;
        }
        Fail("bad argument #%d to '%s' (%s expected)", nearest.badArg, name.c_str(), types.c_str());
    }
    Fail("wrong number of arguments to '%s' (%d given)", name.c_str(), shown < 0 ? nargs : shown);
    return nullptr;
}

// Every declared parameter in order: the Lua arguments, declared defaults
// for the missing ones, initial values for ByRef parameters.
std::vector<Value> BuildArgs(lua_State* L, const MethodInfo& m, int firstArg, int nargs) {
    std::vector<Value> args;
    // Counts Lua arguments only; a ByRef parameter takes none. For (a, ByRef b, c) called with x
    // and y, a gets x, b its initial value and c gets y.
    int next = 0;
    for (const ParamInfo& p : m.decl.params) {
        if (p.byRef) {
            args.push_back(DefaultValue(p.type, p.defaultText));
            continue;
        }
        Value v;
        if (next < nargs && ToValue(L, firstArg + next, p.type, &v))
            args.push_back(v);
        else
            args.push_back(DefaultValue(p.type, p.defaultText));
        ++next;
    }
    return args;
}

// Returns how many values it pushed, which is the count the Lua function must return. CheckCall
// has to come first, because it releases the same objects when the call failed.
int PushResults(lua_State* L, const MethodInfo& m, CallResult& r) {
    int count = 0;
    if (!m.decl.resultType.empty()) {
        PushValue(L, r.result, true);
        ++count;
    } else if (r.result.kind == ValueKind::Object && r.result.object) {
        // No result type is declared, so the object is not pushed and its lock has to be given up
        // here.
        Host::Get().Unlock(r.result.object);
    }
    for (const Value& v : r.byRef) {
        PushValue(L, v, true);
        ++count;
    }
    return count;
}

// Counts from firstArg to the stack top, so it must run before anything else is pushed. Top 4 with
// firstArg 3 gives 2; a top below firstArg gives 0.
int Argc(lua_State* L, int firstArg) { return std::max(0, lua_gettop(L) - firstArg + 1); }

}  // namespace

int CallMethod(lua_State* L, ObjectRef self, const std::string& name, int firstArg) {
    Host& host = Host::Get();
    std::vector<const MethodInfo*> candidates = FindMethods(host.ClassOf(self), name);
    if (candidates.empty()) Fail("%s has no method '%s'", host.ClassOf(self)->name.c_str(), name.c_str());
    int nargs = Argc(L, firstArg);
    // Fail has thrown if the list was empty, so front() exists. Its declared name, not the
    // script's spelling, appears in the error texts.
    const MethodInfo* m = Choose(L, candidates, candidates.front()->decl.name, firstArg, nargs);
    CallResult r = host.Call(self, m->decl.name, BuildArgs(L, *m, firstArg, nargs));
    CheckCall(L, r, m->decl.name);
    if (!lua_checkstack(L, int(r.byRef.size()) + 2)) Fail("too many results");
    return PushResults(L, *m, r);
}

int AssignMethod(lua_State* L, ObjectRef self, const std::string& name, int firstArg) {
    Host& host = Host::Get();
    std::vector<const MethodInfo*> candidates;
    for (const MethodInfo* m : FindMethods(host.ClassOf(self), name))
        if (m->assignable) candidates.push_back(m);
    if (candidates.empty()) Fail("%s has no assignable method '%s'", host.ClassOf(self)->name.c_str(), name.c_str());
    // The last Lua argument is the value to assign, not a parameter. With firstArg 3 and top 4,
    // nargs is 1 and the value sits at index 4; with nothing passed, nargs is -1 and is refused
    // below.
    int nargs = Argc(L, firstArg) - 1;
    std::string setName = "Set" + candidates.front()->decl.name;
    if (nargs < 0) Fail("'%s' needs the value to assign as its last argument", setName.c_str());
    const MethodInfo* m = Choose(L, candidates, setName, firstArg, nargs, nargs + 1);
    int valueIdx = firstArg + nargs;
    Value value;
    // The value plays no part in choosing the overload; it is converted afterwards to the chosen
    // method's result type.
    if (!ToValue(L, valueIdx, m->decl.resultType, &value))
        Fail("bad argument #%d to '%s' (%s expected)", nargs + 1, setName.c_str(),
                          m->decl.resultType.c_str());
    CallResult r = host.Assign(self, m->decl.name, BuildArgs(L, *m, firstArg, nargs), value);
    CheckCall(L, r, setName);
    // An assignment returns nothing to the script, so returned objects are unlocked. This must
    // follow CheckCall, which has already unlocked them when it throws.
    ReleaseResults(host, r);
    return 0;
}

void RunConstructor(lua_State* L, ObjectRef self, const ClassInfo* cls, int firstArg, int nargs) {
    // The nearest class along the chain that has a constructor: a Lua
    // function named as a script class, or methods named as the class.
    for (const ClassInfo* c = cls; c; c = c->super) {
        if (c->isScriptClass) {
            int top = lua_gettop(L);
            // The look-up covers this class alone; the loop does the climbing. Only the first
            // constructor found is run from here, not those of classes further up.
            if (PushClassMember(L, c, c->name.c_str()) && lua_isfunction(L, -1)) {
                PushObject(L, self, false);
                for (int i = 0; i < nargs; ++i) lua_pushvalue(L, firstArg + i);
                // The error value is kept as it is, so a script that raised a table gets that
                // table back and not a text made from it.
                if (lua_pcall(L, nargs + 1, 0, 0) != LUA_OK) FailPending(L);
                return;
            }
            lua_settop(L, top);
            continue;
        }
        std::vector<const MethodInfo*> ctors;
        for (const MethodInfo& m : c->methods)
            if (SameName(m.decl.name, c->name)) ctors.push_back(&m);
        if (ctors.empty()) continue;
        // Without arguments, and with no constructor free of visible parameters, the object is
        // left as the host created it and the search ends here, without an error.
        if (nargs == 0) {
            bool none = false;
            for (const MethodInfo* m : ctors) none = none || Visible(*m).empty();
            if (!none) return;
        }
        const MethodInfo* m = Choose(L, ctors, c->name, firstArg, nargs);
        Host& host = Host::Get();
        CallResult r = host.Call(self, m->decl.name, BuildArgs(L, *m, firstArg, nargs));
        CheckCall(L, r, c->name);
        ReleaseResults(host, r);
        return;
    }
    // Reached only when no class in the chain has a constructor. Arguments are then refused, as
    // nothing would receive them.
    if (nargs > 0) Fail("%s has no constructor taking arguments", cls->name.c_str());
}

}  // namespace orvex::host::lua
