// The host's services, one lazily bound stub each. A stub looks its service
// up by name on first use and keeps the address; when the host has no such
// service the stub answers 0, nil, false (0.0 for the version) and looks the
// name up again next time, so a host that adds a service later is still found.
//
// The signatures are the host's own declarations, read from the plug-in
// contract (64-bit port: object references are pointer-sized, Integer and
// Color int32_t, Boolean bool, Double double).
#pragma once

#include <cstdint>
#include <type_traits>

#include "nimb_services.h"

namespace orvex {

namespace nimb {

// One stub for every service the host declares (nimb_services.h).
#define ORVEX_DECLARE_HOST_SERVICE(result, name, params, args) result name params;
NIMB_HOST_SERVICES(ORVEX_DECLARE_HOST_SERVICE)
#undef ORVEX_DECLARE_HOST_SERVICE

// Keeps the host's look-up function and forgets every cached address, so a
// module entered again by another host never calls the previous one's.
void SetHostResolver(NIMBResolver resolver);

}  // namespace nimb

// Makes an instance of the named exception class ("OutOfBoundsException",
// "NilObjectException") and raises it; the host takes its own lock, ours is
// given back. Nothing happens when the host cannot make the class.
void RaiseException(const char* className);

// A class reference looked up by name (pluginObjectType) on first need and
// kept while the same host is bound; nil answers are looked up again.
class ClassReference {
public:
    constexpr explicit ClassReference(const char* className) : className_(className) {}
    void* Get();
    // A new instance of the class with one lock for the caller, or nil.
    NIMBObject NewInstance();

private:
    const char* className_;
    void* reference_ = nullptr;
    uint32_t binding_ = 0;
};

// A class's (or the control's) record inside an instance: the instance
// address plus the offset the host wrote into the definition's system-use
// word. Nil gives nullptr.
template <typename T, typename Definition>
T* InstanceData(NIMBObject instance, const Definition& definition) {
    static_assert(std::is_same_v<Definition, NIMBClassDefinition> || std::is_same_v<Definition, NIMBControlDefinition>,
                  "a class or control definition");
    if (instance == nullptr) return nullptr;
    return reinterpret_cast<T*>(reinterpret_cast<char*>(instance) + definition.systemUse);
}

}  // namespace orvex
