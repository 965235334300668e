// The service table: names registered by host units, over the host core's own.
#include <map>
#include <string>
#include <vector>

#include "HostImpl.h"
#include "Services.h"

namespace orvex::host {
namespace {

// Built on first use, since registrations come from static initializers of
// other files in no particular order; never destroyed, since a module
// unloaded during exit may still look services up.
std::map<std::string, void*>& Registered() {
    static auto* table = new std::map<std::string, void*>;
    return *table;
}

std::vector<HostInitFn>& InitHooks() {
    static auto* hooks = new std::vector<HostInitFn>;
    return *hooks;
}

}  // namespace

void RegisterService(const char* name, void* fn) {
    if (name == nullptr || *name == '\0') return;
    Registered()[name] = fn;
}

void* FindService(const std::string& name) {
    auto& table = Registered();
    if (auto it = table.find(name); it != table.end()) return it->second;
    const auto& core = CoreServiceTable();
    if (auto it = core.find(name); it != core.end()) return it->second;
    return nullptr;
}

void RegisterHostInit(HostInitFn fn) {
    if (fn != nullptr) InitHooks().push_back(fn);
}

const std::vector<HostInitFn>& HostInitHooks() { return InitHooks(); }

}  // namespace orvex::host
