// The scripting host as a C++ library: loads a module, offers it the services
// by name, owns instances, and lets callers (tests, the Lua binding, the
// command-line program) drive registered classes by member name.
//
// Everything here runs on one thread; the host is a process-wide singleton
// because modules keep their resolver in a global.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "nimb_plugin.h"

namespace orvex::host {

using ObjectRef = NIMBObject;  // nullptr is nil

// The value types scripts exchange with a module.
enum class ValueKind { Void, Integer, Double, Boolean, Color, String, FolderItem, Object };

struct Value {
    ValueKind kind = ValueKind::Void;
    int64_t integer = 0;      // Integer, Color (0xRRGGBB)
    double number = 0.0;      // Double
    bool boolean = false;     // Boolean
    std::string bytes;        // String (embedded zeros kept), FolderItem (native path)
    ObjectRef object = nullptr;  // Object: class instances, pictures; nullptr is nil
    // String bytes borrowed from the caller for the length of one call
    // (bytes is then empty): a script's string reaches the module with a
    // single copy, into the host string made for the call.
    std::string_view borrowed;

    std::string_view Text() const { return borrowed.data() != nullptr ? borrowed : std::string_view(bytes); }

    static Value Nil() { Value v; v.kind = ValueKind::Object; return v; }
    static Value Int(int64_t i) { Value v; v.kind = ValueKind::Integer; v.integer = i; return v; }
    static Value Dbl(double d) { Value v; v.kind = ValueKind::Double; v.number = d; return v; }
    static Value Bool(bool b) { Value v; v.kind = ValueKind::Boolean; v.boolean = b; return v; }
    static Value Col(uint32_t c) { Value v; v.kind = ValueKind::Color; v.integer = c; return v; }
    static Value Str(std::string s) { Value v; v.kind = ValueKind::String; v.bytes = std::move(s); return v; }
    static Value Borrow(std::string_view s) {
        Value v;
        v.kind = ValueKind::String;
        v.borrowed = s.data() != nullptr ? s : std::string_view("", 0);
        return v;
    }
    static Value Path(std::string s) { Value v; v.kind = ValueKind::FolderItem; v.bytes = std::move(s); return v; }
    static Value Obj(ObjectRef o) { Value v; v.kind = ValueKind::Object; v.object = o; return v; }
};

// What a declared type name stands for; every other name is a class.
enum class TypeKind { Void, Integer, Color, Boolean, Double, String, FolderItem, Object };
TypeKind KindOfType(std::string_view type);

// A parsed declaration parameter or result type, e.g. "ByRef b as Integer=-1".
struct ParamInfo {
    std::string name;
    std::string type;         // "Integer", "Double", "Boolean", "Color", "String",
                              // "FolderItem", "Picture" or a class name
    TypeKind kind = TypeKind::Void;
    bool byRef = false;
    std::optional<std::string> defaultText;  // the literal after '='
    std::optional<Value> defaultValue;       // its value, read once at registration
};

struct Declaration {
    std::string name;
    std::vector<ParamInfo> params;
    std::string resultType;   // empty: no result
    TypeKind resultKind = TypeKind::Void;
    size_t visibleCount = 0;  // parameters that are not ByRef
};

// The value a declared default literal stands for, by the declared type:
// decimal, signed, hexadecimal (&h, &c, 0x) integers, floats with exponents,
// True/False, quoted strings, Nil for objects. nullopt (with the reason in
// why) when the literal does not parse or does not fit the type.
std::optional<Value> DefaultValue(std::string_view type, std::string_view literal, std::string* why = nullptr);
// The zero of a type: 0, False, "", nil.
Value ZeroValue(TypeKind kind);

// A row's libffi call interface, prepared once when its class is registered.
struct PreparedCall;

// Parses "Name(a as T, ByRef b as T, c as Integer=-1) as R"; nullopt on malformed text.
std::optional<Declaration> ParseDeclaration(const std::string& text);

struct PropertyInfo {
    const NIMBPropertyDefinition* row = nullptr;
    std::string name, type, group;
    TypeKind kind = TypeKind::Void;
    bool readable = false, writable = false;
    const struct ClassInfo* owner = nullptr;          // the class that declares it
    std::shared_ptr<const PreparedCall> getter, setter;  // module accessors
};

struct MethodInfo {
    const NIMBMethodDefinition* row = nullptr;
    Declaration decl;
    bool assignable = false;  // the row has a setter
    std::shared_ptr<const PreparedCall> call, assign;
};

struct EventInfo {
    const NIMBEventDefinition* row = nullptr;
    Declaration decl;
};

struct ClassInfo {
    std::string name;
    const ClassInfo* super = nullptr;
    bool isControl = false;
    bool isScriptClass = false;           // derived by a script, no record of its own
    const NIMBClassDefinition* classDef = nullptr;      // registered classes
    const NIMBControlDefinition* controlDef = nullptr;  // the control
    int32_t recordOffset = 0;             // system-use word the host filled
    int32_t instanceSize = 0;             // whole block, every record of the chain
    std::vector<PropertyInfo> properties;
    std::vector<MethodInfo> methods;      // in row order; overloads share a name
    std::vector<EventInfo> events;
    bool isHostClass = false;             // made by the host (strings, exceptions, pictures)
    void (*hostConstructor)(NIMBObject) = nullptr;  // host classes
    void (*hostDestructor)(NIMBObject) = nullptr;
};

// What a member access or call produced. An Object in result (or in byRef)
// carries one lock that the caller owns and must Unlock.
struct CallResult {
    bool ok = true;                 // false: no such member, bad arguments, ...
    std::string error;              // message when !ok
    std::string exceptionClass;     // non-empty: the module raised a host exception
    Value result;                   // the getter's or method's result
    std::vector<Value> byRef;       // ByRef parameters' final values, in order
};

// What the resolve step found for a call: the row and how the arguments
// read against it, or why no row takes them.
enum class ResolveFailure { None, NoMember, BadArgument, WrongCount };

struct Resolution {
    const MethodInfo* method = nullptr;
    bool byRefGiven = false;        // the arguments include the ByRef parameters
    ResolveFailure failure = ResolveFailure::None;
    int badArgument = 0;            // BadArgument: the 1-based argument no row takes
    std::string expected;           // BadArgument: "Integer or Thing"
    std::string_view declaredName;  // the member's name as its first row declares it
};

// What a lean call answers (Host::CallLean): nothing, a scalar, or an
// object with one lock for the caller.
struct LeanResult {
    TypeKind kind = TypeKind::Void;
    int64_t integer = 0;         // Integer, Color, Boolean (0 or 1)
    double number = 0.0;         // Double
    ObjectRef object = nullptr;  // Object (nullptr: nil)
};

struct ResolveOptions {
    bool assignment = false;        // only assignable rows
    bool byRefMayBeGiven = true;    // false: arguments never stand for ByRef parameters
    // Constructors: rows of the class itself only, and with no arguments
    // only when one of them has no parameters to give (else WrongCount).
    bool constructor = false;
};

// A script-side event handler: self, then the declared parameters; returns the
// declared result (Void when none).
using EventHandler = std::function<Value(ObjectRef self, const std::vector<Value>& args)>;

struct HostOptions {
    double version = 5.9;                 // what NIMBGetZQVersion answers
    bool offerVersionService = true;      // false: NIMBGetZQVersion is hidden
    std::set<std::string> hiddenServices; // the resolver answers 0 for these
    bool runtime = true;                  // NIMBinRuntime
};

class Host {
public:
    // The process-wide host; Reset replaces it (tests): the old host's objects
    // are destroyed (oldest first) and its module is unloaded, so a reference
    // to the old Host must not be used afterwards.
    static Host& Get();
    static Host& Reset(const HostOptions& options = {});

    const HostOptions& Options() const;
    void SetRuntime(bool runtime);

    // Loads the module with dlopen and calls its NIMBPluginMain with Resolve.
    bool Load(const std::string& modulePath, std::string* error = nullptr);

    // The resolver handed to modules; counts every look-up by name.
    static void* Resolve(const char* serviceName);
    int LookupCount(const std::string& serviceName) const;

    // Registry, in registration order (classes, then controls).
    const std::vector<const ClassInfo*>& Classes() const;
    const ClassInfo* FindClass(const std::string& name) const;

    // Instances. New returns one lock for the caller and runs constructors base
    // first; the last Unlock runs destructors derived first and frees the block.
    // References the host did not make, or already freed, are ignored (never
    // dereferenced). LiveInstanceCount counts every host object, strings and
    // folder items included.
    ObjectRef New(const std::string& className);
    ObjectRef New(const ClassInfo* cls);
    void Lock(ObjectRef object);
    void Unlock(ObjectRef object);
    int LockCount(ObjectRef object) const;
    bool IsLive(ObjectRef object) const;
    // A number that names one object for the host's whole life (0 when the
    // reference is not live): a holder that keeps it with the reference can
    // tell its object from a later one made at the same address.
    uint64_t SerialOf(ObjectRef object) const;
    size_t LiveInstanceCount() const;
    const ClassInfo* ClassOf(ObjectRef object) const;
    // The class of the object when it is live and still the one of that
    // serial, else nullptr: one look-up for a holder's check and its class.
    const ClassInfo* ClassOfSerial(ObjectRef object, uint64_t serial) const;
    bool IsA(ObjectRef object, const std::string& className) const;
    // Address of a class's record inside an instance (instance + system-use word).
    void* RecordOf(ObjectRef object, const ClassInfo* cls) const;

    // Members, by the rules of the definition records.
    CallResult GetProperty(ObjectRef object, const std::string& name);
    CallResult SetProperty(ObjectRef object, const std::string& name, const Value& value);
    // args: every declared parameter in order, or every one but the ByRef ones
    // (which then start at their default, or zero); trailing parameters with defaults may be
    // left out. Overloads are chosen by count and type, exact kinds before
    // conversions (Integer to Double or Color), the first fitting row on a
    // tie, most derived class first. ByRef parameters come back in byRef.
    // Strings go in as host strings made for the call and released after it.
    CallResult Call(ObjectRef object, const std::string& method, const std::vector<Value>& args);
    // Assignment to an assignable method row: obj.M(args) = value.
    CallResult Assign(ObjectRef object, const std::string& method, const std::vector<Value>& args,
                      const Value& value);

    // The two steps of Call and Assign, for callers that phrase their own
    // errors: which row of the class (most derived first) takes the
    // arguments, remembered per (class, member, argument kinds); then the
    // call of that row on an object of the class. assigned: the value of an
    // assignment (the row's setter is called).
    Resolution Resolve(const ClassInfo* cls, std::string_view member, const Value* args, size_t count,
                       const ResolveOptions& options = {});
    CallResult Invoke(ObjectRef object, const Resolution& resolution, const Value* args, size_t count,
                      const Value* assigned = nullptr);
    // Both steps at once, with the arguments checked once, resolving on cls
    // (the object's class or one of its superclasses; nullptr: the object's
    // class): resolution tells what was chosen, or why nothing was (the
    // result then fails with a short reason for callers to rephrase).
    CallResult CallMember(ObjectRef object, const ClassInfo* cls, std::string_view member, const Value* args,
                          size_t count, const ResolveOptions& options, Resolution& resolution,
                          const Value* assigned = nullptr);
    // CallMember for the usual calls, with no result record: no String or
    // FolderItem argument, and a row without ByRef parameters whose
    // parameters (given, or their defaults) and result are scalars or
    // objects. resolution gets the row called; raised, the class of a host
    // exception the module raised. False, having run nothing, for any other
    // call: CallMember then makes it, or says why it cannot.
    bool CallLean(ObjectRef object, const ClassInfo* cls, std::string_view member, const Value* args, size_t count,
                  const ResolveOptions& options, Resolution& resolution, LeanResult* result, std::string* raised);
    // Property access straight to a row found with FindProperty.
    const PropertyInfo* FindProperty(const ClassInfo* cls, std::string_view name) const;
    CallResult GetProperty(ObjectRef object, const PropertyInfo& property);
    CallResult SetProperty(ObjectRef object, const PropertyInfo& property, const Value& value);
    // The same for a scalar property (Integer, Color, Boolean, Double), with
    // no result record: the value read is a double (what every scalar fits
    // in); raised gets the class of a host exception the module raised. They
    // answer false, having run nothing, where Get/SetProperty would fail:
    // those then say why.
    bool ReadScalar(ObjectRef object, const PropertyInfo& property, double* value, std::string* raised);
    bool WriteScalar(ObjectRef object, const PropertyInfo& property, const Value& value, std::string* raised);
    // How well a value fits a declared type: -1 not at all, 0 exactly, 1
    // with a conversion; Convert gives the fitting value as the type's kind.
    int Fit(const Value& value, std::string_view type) const;
    // The same for a type whose kind is known (a row's parameter or property).
    int Fit(const Value& value, TypeKind kind, std::string_view type) const;
    Value Convert(const Value& value, std::string_view type) const;

    // Script classes derived from a registered (or script) class.
    const ClassInfo* DefineScriptClass(const std::string& name, const ClassInfo* super);
    // Handlers by class (all instances) or by instance (takes precedence); an
    // empty handler removes one. A class handler also serves subclasses and
    // wins over an event-instance row of its own class or a superclass (see
    // EventFunction). Handler arguments are borrowed; an object or string the
    // handler returns is handed to the module with a lock of its own.
    void SetClassHandler(const ClassInfo* cls, const std::string& event, EventHandler handler);
    void SetInstanceHandler(ObjectRef object, const std::string& event, EventHandler handler);

    // Control behaviours (slot numbers of NIMBControlBehaviour).
    bool HasBehaviour(ObjectRef control, int slot) const;
    void* Behaviour(ObjectRef control, int slot) const;

    // Host strings: a record whose 32-bit length stands at byte 12.
    ObjectRef NewString(std::string_view bytes);
    std::string StringBytes(ObjectRef string) const;

    // Host exceptions raised during the current call (RuntimeRaiseException).
    std::string TakePendingException();

    // The version the module declared through RegisterPluginVersion; 0 if none.
    int32_t PluginVersion() const;

    // Everything Load found wrong with the module's definitions (missing
    // superclass, duplicate name, bad rows); the rest stays registered.
    const std::vector<std::string>& RegistrationErrors() const;

    // A class the host itself provides (not listed by Classes(); found by
    // FindClass). Constructor and destructor take the instance and may be
    // null; the record is reached with RecordOf. A host class may derive from
    // another host class.
    const ClassInfo* RegisterHostClass(const std::string& name, int32_t dataSize,
                                       void (*ctor)(ObjectRef) = nullptr,
                                       void (*dtor)(ObjectRef) = nullptr,
                                       const ClassInfo* super = nullptr);
    // As above with property, method and event rows of its own; the definition
    // must outlive the host. Its systemUse word and event words are filled.
    const ClassInfo* RegisterHostClass(NIMBClassDefinition* definition);

    // Folder items: host objects holding a native path (one lock for the caller).
    ObjectRef NewFolderItem(const std::string& path);
    bool IsString(ObjectRef object) const;
    bool IsFolderItem(ObjectRef object) const;
    std::string FolderItemPath(ObjectRef folderItem) const;

    // A new instance of the object's exact class, one lock; nil when not live.
    ObjectRef NewOfSameClass(ObjectRef object);

    // What GetEventInstance answers: the handler function for the event whose
    // host word was filled at registration, or nullptr. Precedence: a handler
    // set on the instance; then, from the instance's exact class up to the
    // class that declares the event, at each level a class handler set with
    // SetClassHandler, then that class's event-instance row.
    void* EventFunction(ObjectRef object, intptr_t hostWord);
    // The class whose event-instance row handles the event for instances of
    // cls (searched from cls up to the class declaring the event), or
    // nullptr when the event is left to handlers.
    const ClassInfo* ClassHandlingEvent(const ClassInfo* cls, const std::string& event) const;

    // Stores a live host exception instance as pending for the current call.
    void RaiseException(ObjectRef exception);

    // Told of every lock taken or released on an instance, string or folder
    // item, with the new count, and of its destruction with 0 (after the
    // destructors, before the block is freed). A script binding uses it to
    // learn when the host holds an object beyond the binding's own locks.
    // The observer must not call back into the host. One observer at a time;
    // an empty function removes it.
    using LockObserver = std::function<void(ObjectRef object, int locks)>;
    void SetLockObserver(LockObserver observer);

    ~Host();
    Host(const Host&) = delete;
    Host& operator=(const Host&) = delete;

    struct Impl;
    Impl& impl() { return *impl_; }
    const Impl& impl() const { return *impl_; }

private:
    explicit Host(const HostOptions& options);
    std::unique_ptr<Impl> impl_;
};

}  // namespace orvex::host
