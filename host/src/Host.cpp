// The process-wide host: creation, reset, module loading and the resolver.
#include <dlfcn.h>

#include <cstring>
#include <strings.h>

#include "HostImpl.h"
#include "Services.h"

namespace orvex::host {
namespace {

// The current host, read on every call without the guard of a local static.
Host* gHost = nullptr;

struct Holder {
    std::unique_ptr<Host> host;
    ~Holder() {
        // The host's teardown may still reach it through Get.
        delete host.release();
        gHost = nullptr;
    }
};

std::unique_ptr<Host>& Current() {
    static Holder holder;
    return holder.host;
}

// Makes fresh the current host, then destroys the one before.
void Install(Host* fresh) {
    auto& current = Current();
    Host* old = current.release();
    current.reset(fresh);
    gHost = fresh;
    delete old;
}

void RunInitHooks(Host& host) {
    for (HostInitFn fn : HostInitHooks()) fn(host);
}

// Destroys what is left and unloads the module; the module's own teardown may
// still call services, which then reach this host.
void TearDown(Host& host) {
    Host::Impl& d = host.impl();
    d.DestroyAll(host);
    for (auto& [key, record] : d.closures) d.FreeClosure(record);
    d.closures.clear();
    d.FlushRetiredClosures();
    // Unloading gives the next host a module in its first state (its cached
    // services and registrations start over).
    if (d.module != nullptr) dlclose(d.module);
    d.module = nullptr;
}

}  // namespace

bool NameLess::operator()(const std::string& a, const std::string& b) const {
    return strcasecmp(a.c_str(), b.c_str()) < 0;
}

bool SameName(const std::string& a, const std::string& b) {
    return strcasecmp(a.c_str(), b.c_str()) == 0;
}

Host& Host::Get() {
    if (gHost) return *gHost;
    auto& current = Current();
    if (!current) {
        Install(new Host(HostOptions{}));
        RunInitHooks(*current);
    }
    return *current;
}

Host& Host::Reset(const HostOptions& options) {
    auto& current = Current();
    // Destructors of the old host's objects may still call services, which
    // must reach the old host: tear it down while it is current.
    if (current) TearDown(*current);
    Install(new Host(options));
    RunInitHooks(*current);
    return *current;
}

Host::Host(const HostOptions& options) : impl_(std::make_unique<Impl>()) {
    impl_->options = options;
    Impl& d = *impl_;
    d.stringClass = d.AddHostClass("String", 0, nullptr);
    d.folderItemClass = d.AddHostClass("FolderItem", 0, nullptr);
    d.exceptionClass = d.AddHostClass("RuntimeException", 0, nullptr);
    for (const char* name : {"NilObjectException", "OutOfBoundsException", "TypeMismatchException",
                             "UnsupportedOperationException"}) {
        d.AddHostClass(name, 0, d.exceptionClass);
    }
}

Host::~Host() { TearDown(*this); }

const HostOptions& Host::Options() const { return impl_->options; }

void Host::SetRuntime(bool runtime) { impl_->options.runtime = runtime; }

bool Host::Load(const std::string& modulePath, std::string* error) {
    auto fail = [&](const std::string& text) {
        if (error != nullptr) *error = text;
        return false;
    };
    if (impl_->module != nullptr) return fail("a module is already loaded");
    void* handle = dlopen(modulePath.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (handle == nullptr) {
        const char* text = dlerror();
        return fail(std::string("cannot load module: ") + (text ? text : modulePath));
    }
    using MainFn = void (*)(NIMBResolver);
    auto main = reinterpret_cast<MainFn>(dlsym(handle, "NIMBPluginMain"));
    if (main == nullptr) {
        dlclose(handle);
        return fail("module " + modulePath + " has no NIMBPluginMain");
    }
    impl_->module = handle;
    size_t errorsBefore = impl_->registrationErrors.size();
    {
        CallFrame frame(*this);
        main(&Host::Resolve);
        frame.Finish();
    }
    if (impl_->registrationErrors.size() > errorsBefore) {
        std::string text;
        for (size_t i = errorsBefore; i < impl_->registrationErrors.size(); ++i) {
            if (!text.empty()) text += "\n";
            text += impl_->registrationErrors[i];
        }
        return fail(text);
    }
    return true;
}

void* Host::Resolve(const char* serviceName) {
    if (serviceName == nullptr) return nullptr;
    Host& host = Get();
    std::string name(serviceName);
    host.impl_->lookups[name]++;
    const HostOptions& options = host.impl_->options;
    if (options.hiddenServices.count(name) != 0) return nullptr;
    if (!options.offerVersionService && name == "NIMBGetZQVersion") return nullptr;
    return FindService(name);
}

int Host::LookupCount(const std::string& serviceName) const {
    auto it = impl_->lookups.find(serviceName);
    return it == impl_->lookups.end() ? 0 : it->second;
}

int32_t Host::PluginVersion() const { return impl_->pluginVersion; }

const std::vector<std::string>& Host::RegistrationErrors() const { return impl_->registrationErrors; }

}  // namespace orvex::host
