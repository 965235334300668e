// Event handlers: which function GetEventInstance answers, and the libffi
// closures that let the module call a script handler as a C function.
#include <cstring>

#include "Marshal.h"

namespace orvex::host {

// Lets the module call script handlers through plain C function pointers. Host::EventFunction
// picks the function for an object and an event, and where a script handler applies, ClosureFor
// makes or reuses a libffi closure for that owner and event slot. A call to it lands in
// Trampoline, which looks the handler up again, converts the arguments, runs it and stores the
// result. The closures and handlers live in Host::Impl, whose closureDepth delays the freeing of
// retired closures while a handler runs.
struct ClosureRecord {
    ffi_closure* closure = nullptr;
    void* code = nullptr;
    // libffi keeps pointers to this and to the array in types, so both must stay in place as long
    // as the closure exists.
    ffi_cif cif;
    std::vector<ffi_type*> types;
    const void* owner = nullptr;  // an instance or a ClassInfo
    bool ownerIsInstance = false;
    Declaration decl;
    Host::Impl* impl = nullptr;
};

namespace {

// Arguments the module passes are borrowed: objects get no lock here.
Value ArgumentValue(Host& host, const ParamInfo& p, void* slot) {
    TypeKind kind = KindOfType(p.type);
    void* where = slot;
    // libffi passes the address of each argument. A ByRef argument is itself a pointer, so one
    // more step leads to the value; if that pointer is null, the bits stay zero.
    if (p.byRef) std::memcpy(&where, slot, sizeof(void*));
    RawValue raw;
    raw.bits = 0;
    if (where != nullptr) std::memcpy(&raw, where, ValueWidth(kind));
    if (kind == TypeKind::Object) {
        // A reference that is not a live object of this host reaches the handler as Nil.
        auto ref = static_cast<ObjectRef>(raw.p);
        return host.IsLive(ref) ? Value::Obj(ref) : Value::Nil();
    }
    return Decode(host, p.type, raw, false);
}

// The handler's result as the module expects it; objects and strings carry
// one lock that the module takes over.
void StoreResult(Host& host, const std::string& type, const Value& value, void* ret) {
    TypeKind kind = KindOfType(type);
    if (kind == TypeKind::Void) return;
    bool fits = Fit(host, value, type) >= 0;
    // A result that does not fit is answered as zero.
    RawValue raw;
    raw.bits = 0;
    if (fits) EncodeScalar(value, kind, raw);
    // libffi wants integer results widened to a whole register.
    switch (kind) {
    case TypeKind::Integer:
    case TypeKind::Color: {
        // The signed type extends the sign, so -1 fills the whole register with ones.
        ffi_sarg v = raw.i;
        std::memcpy(ret, &v, sizeof v);
        return;
    }
    case TypeKind::Boolean: {
        ffi_arg v = raw.b;
        std::memcpy(ret, &v, sizeof v);
        return;
    }
    case TypeKind::Double: std::memcpy(ret, &raw.d, sizeof raw.d); return;
    default: break;
    }
    // Strings, folder items and objects are answered as references; a result that does not fit
    // gives null and takes no lock.
    ObjectRef out = fits ? LockedReference(host, kind, value) : nullptr;
    std::memcpy(ret, &out, sizeof out);
}

void Trampoline(ffi_cif*, void* ret, void** args, void* user) {
    auto* rec = static_cast<ClosureRecord*>(user);
    Host& host = Host::Get();
    Host::Impl& d = host.impl();
    TypeKind resultKind = KindOfType(rec->decl.resultType);
    // Cleared before the early returns below, so a call that finds no handler still answers zero.
    // At least a full ffi_arg is cleared, because libffi reads small integer results at that
    // width.
    if (resultKind != TypeKind::Void) std::memset(ret, 0, std::max(sizeof(ffi_arg), ValueWidth(resultKind)));
    // The owner is a key into the state of the host that made the record, so another host answers
    // zero.
    if (&d != rec->impl) return;
    ObjectRef self;
    // The first C argument is the instance, which is why declared parameter i is found at args[i +
    // 1].
    std::memcpy(&self, args[0], sizeof self);
    const EventHandler* handler = nullptr;
    const std::string& event = rec->decl.name;
    // The handler is looked up on each call rather than kept in the record, so replacing or
    // removing it also affects pointers the module already holds.
    if (rec->ownerIsInstance) {
        if (ObjectEntry* entry = d.Find(rec->owner); entry != nullptr && entry->extras) {
            auto it = entry->extras->handlers.find(event);
            if (it != entry->extras->handlers.end()) handler = &it->second;
        }
    } else if (auto cls = d.classHandlers.find(static_cast<const ClassInfo*>(rec->owner)); cls != d.classHandlers.end()) {
        auto it = cls->second.find(event);
        if (it != cls->second.end()) handler = &it->second;
    }
    if (handler == nullptr || !*handler) return;
    // Raised until the result is stored: a handler may destroy its own object, which retires this
    // record, and the record's result type is still needed afterwards.
    d.closureDepth++;
    std::vector<Value> values;
    for (size_t i = 0; i < rec->decl.params.size(); ++i)
        values.push_back(ArgumentValue(host, rec->decl.params[i], args[i + 1]));
    // The handler may replace itself; call a copy. Nothing may unwind
    // through the module's frames.
    EventHandler call = *handler;
    Value result;
    try {
        result = call(self, values);
    } catch (...) {
        result = Value{};
    }
    StoreResult(host, rec->decl.resultType, result, ret);
    if (--d.closureDepth == 0) d.FlushRetiredClosures();
}

}  // namespace

// Also takes a record that is only partly set up, as ClosureFor hands over when libffi refuses.
void Host::Impl::FreeClosure(ClosureRecord* record) {
    if (record == nullptr) return;
    if (record->closure != nullptr) ffi_closure_free(record->closure);
    delete record;
}

void Host::Impl::RetireClosuresOf(const void* owner) {
    // Keys sort by owner first and slot second, so the closures of one owner lie side by side,
    // starting at slot 0 or the first one after it.
    auto it = closures.lower_bound({owner, 0});
    while (it != closures.end() && it->first.first == owner) {
        retiredClosures.push_back(it->second);
        it = closures.erase(it);
    }
    if (closureDepth == 0) FlushRetiredClosures();
}

void Host::Impl::FlushRetiredClosures() {
    std::vector<ClosureRecord*> retired;
    retired.swap(retiredClosures);
    for (ClosureRecord* record : retired) FreeClosure(record);
}

namespace {

void* ClosureFor(Host::Impl& d, const void* owner, bool isInstance, size_t slot) {
    auto key = std::make_pair(owner, slot);
    // Asking again for the same owner and slot gives the same address.
    if (auto it = d.closures.find(key); it != d.closures.end()) return it->second->code;
    const EventSlot& s = d.eventSlots[slot];
    auto* rec = new ClosureRecord;
    rec->owner = owner;
    rec->ownerIsInstance = isInstance;
    rec->decl = s.cls->events[s.index].decl;
    rec->impl = &d;
    // The instance comes before the declared parameters, so a declaration with two parameters has
    // three C arguments.
    rec->types.push_back(&ffi_type_pointer);
    for (const ParamInfo& p : rec->decl.params)
        rec->types.push_back(p.byRef ? &ffi_type_pointer : FfiTypeOf(KindOfType(p.type)));
    // libffi gives two addresses: the closure to write to and free, and the code to call. Only the
    // code address goes to the module.
    rec->closure = static_cast<ffi_closure*>(ffi_closure_alloc(sizeof(ffi_closure), &rec->code));
    // The types must be complete by now, since the cif keeps their array's address and a later
    // push_back could move it. The cif in turn must be ready before the closure is prepared.
    if (rec->closure == nullptr ||
        ffi_prep_cif(&rec->cif, FFI_DEFAULT_ABI, static_cast<unsigned>(rec->types.size()),
                     FfiTypeOf(KindOfType(rec->decl.resultType)), rec->types.data()) != FFI_OK ||
        ffi_prep_closure_loc(rec->closure, &rec->cif, Trampoline, rec, rec->code) != FFI_OK) {
        d.FreeClosure(rec);
        return nullptr;
    }
    // Stored only on success, so a failed attempt is tried again on the next request.
    d.closures[key] = rec;
    return rec->code;
}

// The event-instance row of class k itself for the event, or nullptr.
const NIMBEventInstance* EventInstanceRow(const ClassInfo* k, const std::string& event) {
    const NIMBClassDefinition* def = k->classDef;
    if (def == nullptr) return nullptr;
    for (int32_t i = 0; i < def->eventInstanceCount; ++i)
        if (SameName(def->eventInstances[i].name, event)) return &def->eventInstances[i];
    return nullptr;
}

bool DeclaresEvent(const ClassInfo* k, const std::string& event) {
    for (const EventInfo& e : k->events)
        if (SameName(e.decl.name, event)) return true;
    return false;
}

}  // namespace

const ClassInfo* Host::ClassHandlingEvent(const ClassInfo* cls, const std::string& event) const {
    for (const ClassInfo* k = cls; k != nullptr; k = k->super) {
        // The class's own row is checked before its declaration, so a class that declares the
        // event and also handles it is found. Beyond the declaring class the search ends, as an
        // event of the same name further up is a different one.
        if (EventInstanceRow(k, event) != nullptr) return k;
        if (DeclaresEvent(k, event)) break;
    }
    return nullptr;
}

void* Host::EventFunction(ObjectRef object, intptr_t hostWord) {
    Impl& d = *impl_;
    ObjectEntry* entry = d.Find(object);
    if (entry == nullptr || entry->dying || entry->kind != ObjectKind::Instance) return nullptr;
    // Host words start at 1, so word 1 is slot 0. The sign is tested before the cast, which would
    // turn a negative word into a huge index.
    if (hostWord <= 0 || size_t(hostWord) > d.eventSlots.size()) return nullptr;
    size_t slot = size_t(hostWord) - 1;
    const EventSlot& s = d.eventSlots[slot];
    const std::string& event = s.cls->events[s.index].decl.name;
    bool derives = false;
    for (const ClassInfo* k = entry->cls; k != nullptr; k = k->super) derives |= (k == s.cls);
    if (!derives) return nullptr;
    // A handler set on the instance wins over those of its classes.
    if (entry->extras && entry->extras->handlers.count(event) != 0) return ClosureFor(d, object, true, slot);
    for (const ClassInfo* k = entry->cls; k != nullptr; k = k->super) {
        // Within one class a script handler wins over the module's own function, and a subclass
        // wins over its superclass. The declaring class is still examined before the loop stops.
        if (auto it = d.classHandlers.find(k); it != d.classHandlers.end() && it->second.count(event) != 0)
            return ClosureFor(d, k, false, slot);
        if (const NIMBEventInstance* row = EventInstanceRow(k, event)) return row->function;
        if (k == s.cls) break;
    }
    return nullptr;
}

void Host::SetClassHandler(const ClassInfo* cls, const std::string& event, EventHandler handler) {
    if (cls == nullptr || impl_->knownClasses.count(cls) == 0) return;
    NoteModuleChange();
    auto& handlers = impl_->classHandlers[cls];
    if (handler) handlers[event] = std::move(handler);
    else handlers.erase(event);
}

void Host::SetInstanceHandler(ObjectRef object, const std::string& event, EventHandler handler) {
    ObjectEntry* entry = impl_->Find(object);
    if (entry == nullptr || entry->dying) return;
    NoteModuleChange();
    if (handler) entry->Extras().handlers[event] = std::move(handler);
    else if (entry->extras) entry->extras->handlers.erase(event);
}

bool Host::HasBehaviour(ObjectRef control, int slot) const { return Behaviour(control, slot) != nullptr; }

void* Host::Behaviour(ObjectRef control, int slot) const {
    if (slot < 0 || slot >= NIMB_BEHAVIOUR_SLOTS || !IsLive(control)) return nullptr;
    for (const ClassInfo* k = ClassOf(control); k != nullptr; k = k->super) {
        // The nearest class with a control definition decides alone: if its behaviour table is
        // missing or the slot is empty, the answer is null and no superclass is asked.
        if (k->controlDef != nullptr)
            return k->controlDef->behaviour != nullptr ? k->controlDef->behaviour->slots[slot] : nullptr;
    }
    return nullptr;
}

}  // namespace orvex::host
