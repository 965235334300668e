// The class registry: module classes and controls from their definition
// records, host classes and script classes, with the words the host fills.
#include <cstring>

#include "Marshal.h"

namespace orvex::host {
namespace {

// Rounds up to the next multiple of kRecordAlignment and leaves an aligned offset as it is,
// because the integer division drops the remainder. With an alignment of 8, 20 becomes 27 / 8 * 8
// = 24, and 24 stays 24.
int32_t AlignRecord(int32_t offset) {
    return (offset + kRecordAlignment - 1) / kRecordAlignment * kRecordAlignment;
}

// A class's record follows its superclass's records (or the object header).
void PlaceRecord(ClassInfo& cls, int32_t dataSize) {
    // Needs cls.super set beforehand, otherwise the record would land on top of the superclass's.
    // The superclass's size has to be rounded here because instanceSize is stored unrounded: with
    // an alignment of 8, a superclass of 44 bytes puts a 12-byte record at 48 and makes the
    // instance 60 bytes.
    cls.recordOffset = AlignRecord(cls.super != nullptr ? cls.super->instanceSize : kFirstRecordOffset);
    cls.instanceSize = cls.recordOffset + dataSize;
}

// Lets a null string from a module's row become a std::string or part of an error text.
const char* Text(const char* s) { return s != nullptr ? s : ""; }

// An empty table may be null, but a positive count needs a table to read from.
bool CountOk(int32_t count, const void* table) {
    return count >= 0 && count <= kMaxRowCount && (count == 0 || table != nullptr);
}

// Every default a declaration gives, read for its type; an error text or "".
std::string ReadDefaults(Declaration& decl) {
    for (ParamInfo& p : decl.params) {
        // A parameter without default text keeps defaultValue empty, which the resolver takes to
        // mean that the argument is required.
        if (!p.defaultText) continue;
        std::string why;
        p.defaultValue = DefaultValue(p.type, *p.defaultText, &why);
        if (!p.defaultValue)
            return "method " + decl.name + ": the default " + *p.defaultText + " of parameter " + p.name + " " + why;
    }
    return "";
}

// Builds the call interface of the row's function and, when it has a setter, a second one for
// assignment. On false the method may be half prepared, so the caller must drop it.
bool PrepareMethod(MethodInfo& m) {
    std::vector<ffi_type*> types{&ffi_type_pointer};
    for (const ParamInfo& p : m.decl.params) types.push_back(p.byRef ? &ffi_type_pointer : FfiTypeOf(p.kind));
    auto call = std::make_shared<PreparedCall>();
    // The list is passed as a copy because the setter below extends the same one. A method taking
    // an Integer and a ByRef String and answering a Double is described as pointer, Integer,
    // pointer with a Double result; its setter as pointer, Integer, pointer, Double with no
    // result.
    if (!Prepare(*call, m.row->function, types, FfiTypeOf(m.decl.resultKind))) return false;
    m.call = std::move(call);
    if (m.row->setter == nullptr) return true;
    types.push_back(FfiTypeOf(m.decl.resultKind));
    auto assign = std::make_shared<PreparedCall>();
    if (!Prepare(*assign, m.row->setter, std::move(types), &ffi_type_void)) return false;
    m.assign = std::move(assign);
    return true;
}

// Accessors of the module take (instance, param) and, to write, the value.
bool PrepareAccessors(PropertyInfo& p) {
    const NIMBPropertyDefinition& row = *p.row;
    // A null getter means not readable, and a standard accessor means the field is copied straight
    // from the record. Neither has a function to prepare, so p.getter stays empty for both;
    // setters below follow the same rule.
    if (row.getter != nullptr && row.getter != NIMB_STANDARD_ACCESSOR) {
        auto getter = std::make_shared<PreparedCall>();
        if (!Prepare(*getter, row.getter, {&ffi_type_pointer, &ffi_type_sint32}, FfiTypeOf(p.kind))) return false;
        p.getter = std::move(getter);
    }
    if (row.setter != nullptr && row.setter != NIMB_STANDARD_ACCESSOR) {
        auto setter = std::make_shared<PreparedCall>();
        if (!Prepare(*setter, row.setter, {&ffi_type_pointer, &ffi_type_sint32, FfiTypeOf(p.kind)}, &ffi_type_void))
            return false;
        p.setter = std::move(setter);
    }
    return true;
}

// Fills a class's member lists from its rows; answers an error text or "".
std::string ReadRows(Host::Impl& d, ClassInfo& cls, int32_t dataSize, NIMBPropertyDefinition* props,
                     int32_t propCount, NIMBMethodDefinition* methods, int32_t methodCount,
                     NIMBEventDefinition* events, int32_t eventCount) {
    // All three tables are checked before the first row is read, since the loops below index them
    // by these counts.
    if (!CountOk(propCount, props) || !CountOk(methodCount, methods) || !CountOk(eventCount, events))
        return "bad row table or count";
    for (int32_t i = 0; i < propCount; ++i) {
        const NIMBPropertyDefinition& row = props[i];
        if (row.name == nullptr || row.type == nullptr || *row.name == '\0')
            return "property row " + std::to_string(i) + " has no name or type";
        PropertyInfo info;
        // Points into the definition's own table, so the rows must stay in place as long as the
        // class is used.
        info.row = &row;
        info.name = row.name;
        info.type = row.type;
        info.group = Text(row.group);
        info.kind = KindOfType(info.type);
        // Keeps the address of the class being built. It stays valid on adoption because only the
        // unique_ptr moves, not the ClassInfo it holds.
        info.owner = &cls;
        info.readable = row.getter != nullptr;
        info.writable = row.setter != nullptr;
        // With a standard accessor, param is the field's byte offset within this class's record,
        // not within the object. With a module accessor it is just an argument handed through, so
        // it is not checked.
        bool standard = row.getter == NIMB_STANDARD_ACCESSOR || row.setter == NIMB_STANDARD_ACCESSOR;
        const int64_t width = static_cast<int64_t>(ValueWidth(info.kind));
        // The sum is taken in 64 bits so that a huge param cannot wrap around and pass. In a
        // 12-byte record an 8-byte Double fits at 4 (4 + 8 = 12) but is refused at 8 (16 > 12).
        if (standard && (row.param < 0 || int64_t(row.param) + width > dataSize))
            return "property " + info.name + " has a field outside the record";
        if (!PrepareAccessors(info)) return "property " + info.name + " cannot be called";
        cls.properties.push_back(std::move(info));
    }
    for (int32_t i = 0; i < methodCount; ++i) {
        const NIMBMethodDefinition& row = methods[i];
        std::optional<Declaration> decl = row.declaration ? ParseDeclaration(row.declaration) : std::nullopt;
        if (!decl) return std::string("malformed method declaration \"") + Text(row.declaration) + "\"";
        if (row.function == nullptr) return "method " + decl->name + " has no function";
        MethodInfo info;
        info.row = &row;
        info.decl = std::move(*decl);
        info.assignable = row.setter != nullptr;
        // Defaults are read while registering, so a bad one refuses the whole class and calls can
        // use the ready values.
        std::string why = ReadDefaults(info.decl);
        if (!why.empty()) return why;
        if (!PrepareMethod(info)) return "method " + info.decl.name + " cannot be called";
        cls.methods.push_back(std::move(info));
    }
    for (int32_t i = 0; i < eventCount; ++i) {
        // Not const, unlike the other rows: the host word is written into it below.
        NIMBEventDefinition& row = events[i];
        std::optional<Declaration> decl = row.declaration ? ParseDeclaration(row.declaration) : std::nullopt;
        if (!decl) return std::string("malformed event declaration \"") + Text(row.declaration) + "\"";
        EventInfo info;
        info.row = &row;
        info.decl = std::move(*decl);
        cls.events.push_back(std::move(info));
    }
    // Host words are filled only once the whole definition is accepted.
    for (size_t i = 0; i < cls.events.size(); ++i) {
        // A slot refers to the class by address and would dangle if the class were refused
        // afterwards, so this must stay the last step that depends on acceptance; the callers do
        // nothing after it that can fail.
        d.eventSlots.push_back({&cls, i});
        // The word is the slot's position counted from 1, so 0 is never handed out. With five
        // slots already present the first event here gets 6, which stands for eventSlots[5].
        // Indexing events by i works because each row added exactly one entry to cls.events.
        events[i].hostWord = static_cast<intptr_t>(d.eventSlots.size());
    }
    return "";
}

// The rows of a class or control definition (both records name them alike).
template <typename Definition>
std::string ReadRows(Host::Impl& d, ClassInfo& cls, Definition& def) {
    return ReadRows(d, cls, def.dataSize, def.properties, def.propertyCount, def.methods, def.methodCount,
                    def.events, def.eventCount);
}

// Records the reason and answers false, so that a check can return it directly; registrations that
// return nothing cast it to void.
bool Refuse(Host::Impl& d, const std::string& what, const std::string& name, const std::string& why) {
    d.registrationErrors.push_back("cannot register " + what + " \"" + name + "\": " + why);
    return false;
}

bool CheckName(Host::Impl& d, const std::string& what, const char* name) {
    if (name == nullptr || *name == '\0') return Refuse(d, what, "", "no name");
    // Classes, controls, host classes and script classes share the one name table, so a name can
    // be used once among them all.
    if (d.byName.count(name) != 0) return Refuse(d, what, name, "the name is taken");
    return true;
}

// Listed classes also appear in Host::Classes(), in the order they were registered. Host and
// script classes are entered in byName alone.
void Publish(Host::Impl& d, ClassInfo* cls, bool listed) {
    d.byName[cls->name] = cls;
    if (listed) d.registered.push_back(cls);
}

}  // namespace

ClassInfo* Host::Impl::NewClass() { return Adopt(std::make_unique<ClassInfo>()); }

ClassInfo* Host::Impl::Adopt(std::unique_ptr<ClassInfo> cls) {
    ownedClasses.push_back(std::move(cls));
    // Pointers in knownClasses are what callers' class pointers are checked against, so a class
    // must pass through here before it can serve as a superclass or be searched. The parameter is
    // empty after the move, hence back().
    knownClasses.insert(ownedClasses.back().get());
    return ownedClasses.back().get();
}

const ClassInfo* Host::Impl::AddHostClass(const std::string& name, int32_t dataSize, const ClassInfo* super) {
    // Everything is checked before NewClass, so a refusal leaves no trace in the registry.
    if (name.empty() || byName.count(name) != 0 || dataSize < 0 || dataSize > kMaxDataSize) return nullptr;
    ClassInfo* cls = NewClass();
    cls->name = name;
    cls->super = super;
    cls->isHostClass = true;
    PlaceRecord(*cls, dataSize);
    byName[name] = cls;
    return cls;
}

// Checks the definition, builds the class outside the registry and adopts it only once its rows
// are accepted. A refusal on the way destroys the unfinished class and leaves an entry in
// registrationErrors.
void RegisterClassDefinition(Host& host, NIMBClassDefinition* def) {
    Host::Impl& d = host.impl();
    if (def == nullptr) {
        Refuse(d, "class", "", "no definition");
        return;
    }
    if (!CheckName(d, "class", def->name)) return;
    std::string name = def->name;
    // Checked before the sizes and tables are read, since their meaning depends on the version.
    if (def->version != NIMB_PLUGIN_VERSION)
        return void(Refuse(d, "class", name, "definition version " + std::to_string(def->version) +
                                                 ", the host reads version " +
                                                 std::to_string(NIMB_PLUGIN_VERSION)));
    if (def->dataSize < 0 || def->dataSize > kMaxDataSize)
        return void(Refuse(d, "class", name, "bad data size " + std::to_string(def->dataSize)));
    const ClassInfo* super = nullptr;
    if (def->superName != nullptr && *def->superName != '\0') {
        // The superclass must already be registered, so a base has to come before the classes
        // derived from it.
        auto it = d.byName.find(def->superName);
        if (it == d.byName.end())
            return void(Refuse(d, "class", name, std::string("no superclass \"") + def->superName + "\""));
        super = it->second;
        // That leaves classes registered from a module's class definition as the possible bases.
        if (super->isControl || super->isScriptClass || super->isHostClass)
            return void(Refuse(d, "class", name, std::string("cannot derive from \"") + def->superName + "\""));
    }
    if (!CountOk(def->eventInstanceCount, def->eventInstances))
        return void(Refuse(d, "class", name, "bad event-instance table or count"));
    // These rows are only checked here; they remain reachable through classDef.
    for (int32_t i = 0; i < def->eventInstanceCount; ++i) {
        if (def->eventInstances[i].name == nullptr || def->eventInstances[i].function == nullptr)
            return void(Refuse(d, "class", name, "event-instance row " + std::to_string(i) + " is incomplete"));
    }
    auto cls = std::make_unique<ClassInfo>();
    cls->name = name;
    cls->super = super;
    cls->classDef = def;
    PlaceRecord(*cls, def->dataSize);
    std::string why = ReadRows(d, *cls, *def);
    if (!why.empty()) return void(Refuse(d, "class", name, why));
    // Tells the module where its record begins inside an instance, the same offset that property
    // access adds to the object's address.
    def->systemUse = cls->recordOffset;
    Publish(d, d.Adopt(std::move(cls)), true);
}

void RegisterControlDefinition(Host& host, NIMBControlDefinition* def) {
    Host::Impl& d = host.impl();
    if (def == nullptr) return void(Refuse(d, "control", "", "no definition"));
    if (!CheckName(d, "control", def->name)) return;
    std::string name = def->name;
    if (def->version != NIMB_PLUGIN_VERSION)
        return void(Refuse(d, "control", name, "definition version " + std::to_string(def->version)));
    if (def->dataSize < 0 || def->dataSize > kMaxDataSize)
        return void(Refuse(d, "control", name, "bad data size " + std::to_string(def->dataSize)));
    auto cls = std::make_unique<ClassInfo>();
    cls->name = name;
    cls->isControl = true;
    cls->controlDef = def;
    // Controls get no superclass here, so their record starts at the first aligned offset after
    // the object header.
    PlaceRecord(*cls, def->dataSize);
    std::string why = ReadRows(d, *cls, *def);
    if (!why.empty()) return void(Refuse(d, "control", name, why));
    def->systemUse = cls->recordOffset;
    Publish(d, d.Adopt(std::move(cls)), true);
}

const ClassInfo* Host::RegisterHostClass(const std::string& name, int32_t dataSize, void (*ctor)(ObjectRef),
                                         void (*dtor)(ObjectRef), const ClassInfo* super) {
    // The pointer is looked up before it is dereferenced, so one the registry does not hold is
    // turned down without being read.
    if (super != nullptr && (impl_->knownClasses.count(super) == 0 || !super->isHostClass)) return nullptr;
    const ClassInfo* made = impl_->AddHostClass(name, dataSize, super);
    if (made == nullptr) return nullptr;
    // The cast is valid because NewClass made the object non-const; AddHostClass merely returns it
    // as const.
    auto* cls = const_cast<ClassInfo*>(made);
    cls->hostConstructor = ctor;
    cls->hostDestructor = dtor;
    return cls;
}

// Builds a host class from a definition record. Unlike a module's registration it reports failure
// by nullptr alone, and the superclass must itself be a host class.
const ClassInfo* Host::RegisterHostClass(NIMBClassDefinition* def) {
    Impl& d = *impl_;
    if (def == nullptr || def->name == nullptr || d.byName.count(def->name) != 0) return nullptr;
    const ClassInfo* super = nullptr;
    if (def->superName != nullptr && *def->superName != '\0') {
        auto it = d.byName.find(def->superName);
        if (it == d.byName.end() || !it->second->isHostClass) return nullptr;
        super = it->second;
    }
    if (def->dataSize < 0 || def->dataSize > kMaxDataSize) return nullptr;
    auto cls = std::make_unique<ClassInfo>();
    cls->name = def->name;
    cls->super = super;
    cls->isHostClass = true;
    cls->classDef = def;
    cls->hostConstructor = def->constructor;
    cls->hostDestructor = def->destructor;
    PlaceRecord(*cls, def->dataSize);
    size_t errors = d.registrationErrors.size();
    std::string why = ReadRows(d, *cls, *def);
    if (!why.empty()) {
        // Cuts the error list back to its length before the rows were read, so a failed attempt
        // adds nothing to it.
        d.registrationErrors.resize(errors);
        return nullptr;
    }
    def->systemUse = cls->recordOffset;
    ClassInfo* stored = d.Adopt(std::move(cls));
    d.byName[stored->name] = stored;
    return stored;
}

const ClassInfo* Host::DefineScriptClass(const std::string& name, const ClassInfo* super) {
    Impl& d = *impl_;
    if (name.empty() || super == nullptr || d.knownClasses.count(super) == 0 || d.byName.count(name) != 0)
        return nullptr;
    // Script classes can extend module classes, controls and other script classes, but not host
    // classes.
    if (super->isHostClass) return nullptr;
    ClassInfo* cls = d.NewClass();
    cls->name = name;
    cls->super = super;
    cls->isScriptClass = true;
    cls->isControl = super->isControl;
    // A script class adds no record of its own: it shares its superclass's offset and size. If the
    // superclass's record is at 48 in a 60-byte instance, the script class has 48 and 60 too, and
    // RecordClass finds the class that really owns the record.
    cls->recordOffset = super->recordOffset;
    cls->instanceSize = super->instanceSize;
    d.byName[name] = cls;
    return cls;
}

const std::vector<const ClassInfo*>& Host::Classes() const { return impl_->registered; }

const ClassInfo* Host::FindClass(const std::string& name) const {
    auto it = impl_->byName.find(name);
    return it == impl_->byName.end() ? nullptr : it->second;
}

// Climbs past any number of stacked script classes to the one whose definition laid out the
// record; answers nullptr for nullptr.
const ClassInfo* RecordClass(const ClassInfo* cls) {
    while (cls != nullptr && cls->isScriptClass) cls = cls->super;
    return cls;
}

// Searches the class itself before its superclasses, so a derived row hides an inherited one of
// the same name; within a class the first matching row wins. When nothing matches, owner is left
// untouched.
const PropertyInfo* FindProperty(const ClassInfo* cls, std::string_view name, const ClassInfo** owner) {
    for (; cls != nullptr; cls = cls->super) {
        for (const PropertyInfo& p : cls->properties) {
            if (SameText(p.name, name)) {
                if (owner != nullptr) *owner = cls;
                return &p;
            }
        }
    }
    return nullptr;
}

const PropertyInfo* Host::FindProperty(const ClassInfo* cls, std::string_view name) const {
    // Tests only the pointer's value, so a class this host does not know answers nullptr instead
    // of being read.
    if (cls == nullptr || impl_->knownClasses.count(cls) == 0) return nullptr;
    return host::FindProperty(cls, name, nullptr);
}

}  // namespace orvex::host
