// The host core's services, as C functions the module looks up by name.
// Each one goes to the current host and refuses what it does not know.
#include <map>
#include <memory>
#include <string>

#include "HostImpl.h"
#include "Marshal.h"
#include "Services.h"

namespace orvex::host {
namespace {

Host& H() { return Host::Get(); }

// Class references stay valid for the whole process: a module may keep one
// across a host reset, so the reference names the class and is looked up anew.
struct ClassToken {
    std::string name;
};

// Never destroyed: a module unloaded at exit may still look things up.
std::map<std::string, std::unique_ptr<ClassToken>>& Tokens() {
    static auto* tokens = new std::map<std::string, std::unique_ptr<ClassToken>>;
    return *tokens;
}

const ClassToken* TokenOf(const void* reference) {
    for (auto& [name, token] : Tokens()) {
        if (token.get() == reference) return token.get();
    }
    return nullptr;
}

void RegisterPluginVersion(int32_t version) { H().impl().pluginVersion = version; }

double NIMBGetZQVersion() { return H().Options().version; }

void PluginRegisterClass(NIMBClassDefinition* definition) { RegisterClassDefinition(H(), definition); }

void PluginRegisterControl(NIMBControlDefinition* definition) { RegisterControlDefinition(H(), definition); }

NIMBObject PluginNewInstance(const char* className) {
    if (className == nullptr) return nullptr;
    return H().New(std::string(className));
}

void* pluginObjectType(const char* className) {
    if (className == nullptr) return nullptr;
    const ClassInfo* cls = H().FindClass(className);
    if (cls == nullptr) return nullptr;
    auto& slot = Tokens()[cls->name];
    if (!slot) slot = std::make_unique<ClassToken>(ClassToken{cls->name});
    return slot.get();
}

NIMBObject CreateInstance(void* classReference) {
    const ClassToken* token = TokenOf(classReference);
    return token != nullptr ? H().New(token->name) : nullptr;
}

NIMBObject PluginNewOfSameClass(NIMBObject instance) { return H().NewOfSameClass(instance); }

void NIMBLockObject(NIMBObject object) { H().Lock(object); }

void NIMBUnlockObject(NIMBObject object) { H().Unlock(object); }

const char* StringGetCString(NIMBObject string) {
    if (!H().IsString(string)) return "";
    return reinterpret_cast<const char*>(string) + sizeof(ObjectHeader);
}

NIMBObject NIMBpathFromFolderItem(NIMBObject folderItem) {
    Host& host = H();
    if (!host.IsFolderItem(folderItem)) return nullptr;
    return host.NewString(host.FolderItemPath(folderItem));
}

void NIMBUnlockString(NIMBObject string) { H().Unlock(string); }

void RuntimeRaiseException(NIMBObject exception) { H().RaiseException(exception); }

void* GetEventInstance(NIMBObject instance, intptr_t hostWord) { return H().EventFunction(instance, hostWord); }

bool NIMBinRuntime() { return H().Options().runtime; }

uint64_t NIMBGetChangeCount() { return ModuleChangeCount(); }

bool NIMBGetPropValueInt(NIMBObject object, const char* property, int32_t* value) {
    if (property == nullptr || value == nullptr) return false;
    CallResult r = H().GetProperty(object, property);
    if (!r.ok) return false;
    switch (r.result.kind) {
    case ValueKind::Integer:
    case ValueKind::Color: *value = static_cast<int32_t>(static_cast<uint32_t>(r.result.integer)); return true;
    case ValueKind::Boolean: *value = r.result.boolean ? 1 : 0; return true;
    case ValueKind::Object: H().Unlock(r.result.object); return false;
    default: return false;
    }
}

// The address of a core service, which must have its declared type.
template <typename Declared, typename Fn>
void* Checked(Fn* fn) {
    static_assert(std::is_same_v<Fn, Declared>, "a core service must have the signature its declaration gives");
    return reinterpret_cast<void*>(fn);
}

}  // namespace

const std::map<std::string, void*>& CoreServiceTable() {
    // Never destroyed, like the registrations (see Services.cpp).
#define ORVEX_CORE_SERVICE(name) {#name, Checked<nimb_service::name>(&name)}
    static const auto* table = new std::map<std::string, void*>{
        ORVEX_CORE_SERVICE(RegisterPluginVersion),
        ORVEX_CORE_SERVICE(NIMBGetZQVersion),
        ORVEX_CORE_SERVICE(PluginRegisterClass),
        ORVEX_CORE_SERVICE(PluginRegisterControl),
        ORVEX_CORE_SERVICE(PluginNewInstance),
        ORVEX_CORE_SERVICE(pluginObjectType),
        ORVEX_CORE_SERVICE(CreateInstance),
        ORVEX_CORE_SERVICE(PluginNewOfSameClass),
        ORVEX_CORE_SERVICE(NIMBLockObject),
        ORVEX_CORE_SERVICE(NIMBUnlockObject),
        ORVEX_CORE_SERVICE(StringGetCString),
        ORVEX_CORE_SERVICE(NIMBpathFromFolderItem),
        ORVEX_CORE_SERVICE(NIMBUnlockString),
        ORVEX_CORE_SERVICE(RuntimeRaiseException),
        ORVEX_CORE_SERVICE(GetEventInstance),
        ORVEX_CORE_SERVICE(NIMBinRuntime),
        ORVEX_CORE_SERVICE(NIMBGetPropValueInt),
        ORVEX_CORE_SERVICE(NIMBGetChangeCount),
    };
#undef ORVEX_CORE_SERVICE
    return *table;
}

}  // namespace orvex::host
