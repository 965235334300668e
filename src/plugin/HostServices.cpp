/*
 * Carries calls from the module to the host through addresses looked up by name. One service list
 * is expanded into ids, names and stubs, so an id finds both the name to ask for and the slot that
 * caches the answer. SetHostResolver has to run before a stub can reach the host.
 */
#include "plugin/HostServices.h"

#include <type_traits>

namespace orvex {
namespace {

enum ServiceId {
#define ORVEX_SERVICE_ID(result, name, params, args) kService_##name,
    NIMB_HOST_SERVICES(ORVEX_SERVICE_ID)
#undef ORVEX_SERVICE_ID
    kServiceCount
};

// Expanded from the same list as ServiceId, so the order matches and an id can index this table
// directly.
const char* const kServiceNames[kServiceCount] = {
#define ORVEX_SERVICE_NAME(result, name, params, args) #name,
    NIMB_HOST_SERVICES(ORVEX_SERVICE_NAME)
#undef ORVEX_SERVICE_NAME
};

NIMBResolver gResolver = nullptr;
uint32_t gBinding = 0;  // counts SetHostResolver calls, so kept class references expire
void* gServiceCache[kServiceCount] = {};

// The cached address, looked up while the cache is empty.
void* Bind(ServiceId id) {
    if (gServiceCache[id] == nullptr && gResolver != nullptr) gServiceCache[id] = gResolver(kServiceNames[id]);
    return gServiceCache[id];
}

// What a missing service answers: 0, nil, false, 0.0.
template <typename Result>
Result Missing() {
    // A void service has nothing to return, so its instantiation has an empty body.
    if constexpr (!std::is_void_v<Result>) return Result{};
}

}  // namespace

namespace nimb {

void SetHostResolver(NIMBResolver resolver) {
    gResolver = resolver;
    ++gBinding;
    for (void*& cached : gServiceCache) cached = nullptr;
}

// args carries its own parentheses, so placing it after the cast address completes the call.
#define ORVEX_DEFINE_HOST_SERVICE(result, name, params, args)                \
    result name params {                                                     \
        using Function = result(*) params;                                   \
        void* address = Bind(kService_##name);                               \
        if (address == nullptr) return Missing<result>();                    \
        return reinterpret_cast<Function>(address) args;                     \
    }
NIMB_HOST_SERVICES(ORVEX_DEFINE_HOST_SERVICE)
#undef ORVEX_DEFINE_HOST_SERVICE

#define ORVEX_CHECK_HOST_SERVICE(result, name, params, args) NIMB_CHECK_SERVICE(name, &name);
NIMB_HOST_SERVICES(ORVEX_CHECK_HOST_SERVICE)
#undef ORVEX_CHECK_HOST_SERVICE

}  // namespace nimb

// A reference fetched under binding 1 is dropped once SetHostResolver has raised gBinding to 2,
// and is then looked up with the new host.
void* ClassReference::Get() {
    if (binding_ != gBinding) {
        reference_ = nullptr;
        binding_ = gBinding;
    }
    if (reference_ == nullptr) reference_ = nimb::pluginObjectType(className_);
    return reference_;
}

NIMBObject ClassReference::NewInstance() {
    void* reference = Get();
    return reference != nullptr ? nimb::CreateInstance(reference) : nullptr;
}

void RaiseException(const char* className) {
    NIMBObject exception = nimb::PluginNewInstance(className);
    if (exception == nullptr) return;
    nimb::RuntimeRaiseException(exception);
    nimb::NIMBUnlockObject(exception);
}

}  // namespace orvex
