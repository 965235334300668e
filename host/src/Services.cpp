// The service table: names registered by host units, over the host core's own.
#include <map>
#include <string>
#include <vector>

#include "HostImpl.h"
#include "Services.h"

namespace orvex::host {
namespace {

// Function-local statics: registrations come from static initializers of
// other files, in no particular order.
std::map<std::string, void*>& Registered() {
    static std::map<std::string, void*> table;
    return table;
}

std::vector<HostInitFn>& InitHooks() {
    static std::vector<HostInitFn> hooks;
    return hooks;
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
