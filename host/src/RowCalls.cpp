// Method calls by declaration: the row the resolve step chose, its defaults,
// ByRef parameters and assignment to assignable rows, all called through the
// row's prepared libffi interface with the instance first.
#include <array>

#include "Marshal.h"

namespace orvex::host {
namespace {

// Room for a call's values: on the stack for the usual few parameters.
template <typename T>
class Slots {
public:
    // The members initialise in declaration order, so local_ and heap_ exist before data_ is
    // chosen; moving data_ above them would break this. data_ may point into the object itself, so
    // a Slots has to stay where it was built.
    explicit Slots(size_t n) : data_(n <= kLocal ? local_.data() : (heap_.resize(n), heap_.data())) {}
    T& operator[](size_t i) { return data_[i]; }
    T* data() { return data_; }

private:
    // Execute needs n + 2 pointers for n parameters, so up to 16 parameters stay wholly on the
    // stack. With 17, the 19 pointers go to the heap while the 18 raw slots still fit.
    static constexpr size_t kLocal = 18;
    std::array<T, kLocal> local_;  // every slot a call uses is written before it is read
    std::vector<T> heap_;
    T* data_;
};

// The argument list for error texts. An Object value holding nullptr reads "nil" instead of its
// kind, and no arguments give "()".
std::string Describe(const Value* args, size_t count) {
    std::string text = "(";
    for (size_t i = 0; i < count; ++i) {
        if (i) text += ", ";
        text += args[i].kind == ValueKind::Object && args[i].object == nullptr ? "nil" : KindName(args[i].kind);
    }
    return text + ")";
}

// Walks the parameters with the same cursor rule as Execute, so both pair arguments alike. For (a,
// ByRef b, c with a default) and two arguments: without byRefGiven they go to a and c; with it
// they go to a and b, and c takes its default.
bool ArgumentsFit(const Host& host, const MethodInfo& m, const Value* args, size_t count, bool byRefGiven) {
    size_t next = 0;
    for (const ParamInfo& p : m.decl.params) {
        if (p.byRef && !byRefGiven) continue;
        if (next < count) {
            // A negative fit means the argument cannot be passed for the declared type.
            if (FitTag(host, TagOf(host, args[next++]), p.kind, p.type) < 0) return false;
        } else if (!p.defaultValue && !p.byRef) {
            return false;
        }
    }
    // Arguments left over after the last parameter make the row unfit.
    return next == count;
}

// Encodes the arguments, makes the call and decodes what came back. The callers must have checked
// the receiver, the row and the assigned value: match.method is dereferenced here without a test.
CallResult Execute(Host& host, ObjectRef object, const Resolution& match, const Value* args, size_t count,
                   const Value* assigned) {
    // One result, built where the caller keeps it.
    CallResult r;
    const MethodInfo& m = *match.method;
    const std::vector<ParamInfo>& params = m.decl.params;
    // Declared ahead of the encoding and destroyed on return, so it outlasts both the call and the
    // decoding below.
    Temporaries temps(host);
    std::string error;
    const size_t n = params.size();
    // raw holds what the module receives, refs the storage a ByRef parameter points to, and
    // initial the encoded value from before the call. The extra slot raw[n] is for an assigned
    // value.
    Slots<RawValue> raw(n + 1), refs(n + 1), initial(n + 1);
    // Addresses of the arguments in call order. With two parameters: self, raw[0], raw[1], then
    // raw[2] when a value is assigned.
    Slots<void*> values(n + 2);
    void* self = object;
    values[0] = &self;
    size_t next = 0;
    for (size_t i = 0; i < n; ++i) {
        const ParamInfo& p = params[i];
        // A ByRef parameter left out starts at its default, or at zero.
        const Value* value = nullptr;
        if ((!p.byRef || match.byRefGiven) && next < count) value = &args[next++];
        else if (p.defaultValue) value = &*p.defaultValue;
        RawValue& target = p.byRef ? refs[i] : raw[i];
        // Encode is skipped for a ByRef parameter with neither argument nor default, so this is
        // what gives it its zero.
        target.bits = 0;
        if (value != nullptr && !Encode(*value, p.kind, target, temps, &error)) {
            r = Failure(m.decl.name + ": parameter " + p.name + ": " + error);
            return r;
        }
        initial[i] = target;
        // One more level of indirection: the call reads raw[i], which holds the address of
        // refs[i], so the module's writes land in refs[i].
        if (p.byRef) raw[i].p = &refs[i];
        values[i + 1] = &raw[i];
    }
    const PreparedCall* call = m.call.get();
    if (assigned != nullptr) {
        // The assigned value has the row's result type and travels as one more argument, after the
        // declared parameters.
        if (!Encode(*assigned, m.decl.resultKind, raw[n], temps, &error)) {
            r = Failure(m.decl.name + ": assigned value: " + error);
            return r;
        }
        values[n + 1] = &raw[n];
        call = m.assign.get();
    }
    CallFrame frame(host);
    RawValue out;
    if (call == nullptr || !CallPrepared(*call, values.data(), out)) {
        r = Failure(m.decl.name + ": cannot make the call");
        return r;
    }
    // An assignment yields no result, so out is not read for one.
    if (assigned == nullptr) r.result = Decode(host, m.decl.resultKind, out, true);
    for (size_t i = 0; i < n; ++i) {
        const ParamInfo& p = params[i];
        if (!p.byRef) continue;
        // A reference the module wrote into the slot is handed over like a
        // result; one left as given is ours to lock for the caller.
        bool replaced = IsReference(p.kind) && refs[i].p != initial[i].p;
        // Holds ByRef parameters alone, in declaration order, given or not. For (a, ByRef b, c,
        // ByRef d), entry 0 is b and entry 1 is d.
        r.byRef.push_back(Decode(host, p.kind, refs[i], replaced));
    }
    r.exceptionClass = frame.Finish();
    return r;
}

CallResult Dispatch(Host& host, ObjectRef object, const std::string& name, const std::vector<Value>& args,
                    const Value* assigned) {
    // Has to come first: the class is dereferenced below for the error texts.
    std::string error = CheckReceiver(host, object);
    if (!error.empty()) return Failure(error);
    const ClassInfo* cls = host.ClassOf(object);
    ResolveOptions options;
    options.assignment = assigned != nullptr;
    Resolution match = host.Resolve(cls, name, args.data(), args.size(), options);
    if (match.failure == ResolveFailure::NoMember)
        return Failure("class " + cls->name + " has no " + (assigned ? "assignable method " : "method ") + name);
    if (match.method == nullptr) return Failure("no " + cls->name + "." + name + " takes " + Describe(args.data(), args.size()));
    // Resolve saw the arguments but not the assigned value, so its fit is tested here.
    if (assigned != nullptr && host.Fit(*assigned, match.method->decl.resultType) < 0)
        return Failure(cls->name + "." + name + " is assigned " + match.method->decl.resultType + ", not " +
                       KindName(assigned->kind));
    return Execute(host, object, match, args.data(), args.size(), assigned);
}

}  // namespace

CallResult Host::Call(ObjectRef object, const std::string& method, const std::vector<Value>& args) {
    return Dispatch(*this, object, method, args, nullptr);
}

CallResult Host::Assign(ObjectRef object, const std::string& method, const std::vector<Value>& args,
                        const Value& value) {
    return Dispatch(*this, object, method, args, &value);
}

// The resolution comes from the caller, not from a look-up made here, so everything Execute relies
// on is checked again.
CallResult Host::Invoke(ObjectRef object, const Resolution& resolution, const Value* args, size_t count,
                        const Value* assigned) {
    std::string error = CheckReceiver(*this, object);
    if (!error.empty()) return Failure(error);
    const MethodInfo* m = resolution.method;
    if (m == nullptr) return Failure("no method was chosen");
    // The row must belong to the object's class chain: a resolution made for
    // another class never calls into a record the object does not have.
    bool owned = false;
    // Membership goes by address: m must point into the methods array of a class in the chain, so
    // a copy of a row is refused.
    for (const ClassInfo* c = ClassOf(object); c != nullptr && !owned; c = c->super)
        owned = !c->methods.empty() && m >= c->methods.data() && m < c->methods.data() + c->methods.size();
    if (!owned) return Failure(m->decl.name + " is no method of class " + ClassOf(object)->name);
    if (assigned != nullptr && (!m->assignable || Fit(*assigned, m->decl.resultType) < 0))
        return Failure(ClassOf(object)->name + "." + m->decl.name + " is assigned " + m->decl.resultType + ", not " +
                       KindName(assigned->kind));
    // The arguments must be ones the row takes.
    if (!ArgumentsFit(*this, *m, args, count, resolution.byRefGiven))
        return Failure("no " + ClassOf(object)->name + "." + m->decl.name + " takes " + Describe(args, count));
    return Execute(*this, object, resolution, args, count, assigned);
}

// Looks the member up on cls, which must be the object's class or one of its ancestors; nullptr
// stands for the object's own class.
CallResult Host::CallMember(ObjectRef object, const ClassInfo* cls, std::string_view member, const Value* args,
                            size_t count, const ResolveOptions& options, Resolution& resolution,
                            const Value* assigned) {
    // Cleared first, so a failure before the look-up leaves no earlier row in it.
    resolution = Resolution{};
    const ObjectEntry* entry = impl_->Find(object);
    if (entry == nullptr || entry->dying || entry->kind != ObjectKind::Instance)
        return Failure(CheckReceiver(*this, object));
    const ClassInfo* own = entry->cls;
    if (cls == nullptr) cls = own;
    while (own != nullptr && own != cls) own = own->super;
    if (own == nullptr) return Failure("the object is not of the class the member was asked of");
    resolution = Resolve(cls, member, args, count, options);
    if (resolution.method == nullptr) return Failure("no method takes the arguments");
    if (assigned != nullptr && Fit(*assigned, resolution.method->decl.resultType) < 0)
        return Failure("the assigned value does not fit");
    return Execute(*this, object, resolution, args, count, assigned);
}

namespace {

// The kinds a lean call passes and answers: none that needs a temporary
// host object or a copy of its bytes.
bool Lean(TypeKind kind) { return kind != TypeKind::String && kind != TypeKind::FolderItem; }
constexpr size_t kLeanParameters = 8;

}  // namespace

// The short path for plain calls. Refusals up to the call itself come before anything has run, and
// no error text is given. resolution may already name the row when false is returned; *result is
// written only after a successful call.
bool Host::CallLean(ObjectRef object, const ClassInfo* cls, std::string_view member, const Value* args, size_t count,
                    const ResolveOptions& options, Resolution& resolution, LeanResult* result, std::string* raised) {
    if (count > kLeanParameters || options.assignment) return false;
    for (size_t i = 0; i < count; ++i)
        if (args[i].kind == ValueKind::String || args[i].kind == ValueKind::FolderItem) return false;
    const ObjectEntry* entry = impl_->Find(object);
    if (entry == nullptr || entry->dying || entry->kind != ObjectKind::Instance) return false;
    const ClassInfo* own = entry->cls;
    if (cls == nullptr) cls = own;
    while (own != nullptr && own != cls) own = own->super;
    if (own == nullptr) return false;
    Resolution made;
    const Resolution& chosen = ResolveInto(*this, cls, member, args, count, options, made);
    const MethodInfo* m = chosen.method;
    if (m == nullptr || chosen.byRefGiven || !Lean(m->decl.resultKind) || m->call == nullptr) return false;
    // Only the row: a call made has nothing else to tell.
    resolution.method = m;
    resolution.declaredName = chosen.declaredName;
    const std::vector<ParamInfo>& params = m->decl.params;
    // Must precede the loop: the arrays below have a fixed size.
    if (params.size() > kLeanParameters) return false;
    RawValue raw[kLeanParameters];
    void* values[kLeanParameters + 1];
    void* self = object;
    values[0] = &self;
    for (size_t i = 0; i < params.size(); ++i) {
        const ParamInfo& p = params[i];
        // Argument i belongs to parameter i because a ByRef parameter ends the attempt on the next
        // line. With three parameters and two arguments, the third takes its default or the
        // attempt is given up.
        const Value* value = i < count ? &args[i] : p.defaultValue ? &*p.defaultValue : nullptr;
        if (p.byRef || !Lean(p.kind) || value == nullptr) return false;
        raw[i].bits = 0;
        if (IsReference(p.kind))
            raw[i].p = value->object;
        else
            EncodeScalar(*value, p.kind, raw[i]);
        values[i + 1] = &raw[i];
    }
    CallFrame frame(*this);
    RawValue out;
    if (!CallPrepared(*m->call, values, out)) return false;
    *result = LeanResult{};
    result->kind = m->decl.resultKind;
    switch (m->decl.resultKind) {
    case TypeKind::Integer: result->integer = out.i; break;
    // The cast keeps the top bit from counting as a sign: -1 becomes 4294967295.
    case TypeKind::Color: result->integer = static_cast<uint32_t>(out.i); break;
    // Any nonzero byte counts as true and is stored as 1.
    case TypeKind::Boolean: result->integer = out.b != 0 ? 1 : 0; break;
    case TypeKind::Double: result->number = out.d; break;
    case TypeKind::Object: result->object = Decode(*this, TypeKind::Object, out, true).object; break;
    default: break;
    }
    // True says the call was made, not that nothing was raised: the caller has to look at raised
    // as well.
    frame.Finish(raised);
    return true;
}

}  // namespace orvex::host
