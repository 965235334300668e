// `orvex run [--design] [--debug-output] [--module PATH] [--] SCRIPT.lua [ARGS...]`:
// loads the module and runs a Lua script against it. Exit 0 when the script
// ends normally, 1 with the error and a traceback on stderr when it fails.
#include <cstdio>

#include "Commands.h"
#include "Host.h"
#include "LuaRuntime.h"
#include "OsWindows.h"

namespace orvex::tool {

namespace {

struct EarlyLines {
    bool echo = false;
    std::vector<std::string> lines;
};

// Collects what the module writes while it loads, before the runtime's own sink.
void CollectEarly(const char* text, void* context) {
    auto* early = static_cast<EarlyLines*>(context);
    orvex::host::AppendDebugText(text, early->echo, early->lines);
}

}  // namespace

int RunScript(const Args& given) {
    host::LuaOptions options;
    std::optional<std::string> modulePath;
    // Options stand before the script; everything after it is the script's.
    // After "--" nothing is an option, so a script may be named "--x.lua".
    size_t i = 0;
    bool optionsEnded = false;
    for (; i < given.size(); ++i) {
        const std::string& a = given[i];
        if (a == "--design") {
            options.design = true;
        } else if (a == "--debug-output") {
            options.debugToStderr = true;
        } else if (a == "--module" && i + 1 < given.size()) {
            if (!(modulePath = ModulePath(given[++i]))) return 2;
        } else if (a.rfind("--module=", 0) == 0) {
            if (!(modulePath = ModulePath(a.substr(9)))) return 2;
        } else if (a == "--") {
            ++i;
            optionsEnded = true;
            break;
        } else {
            break;
        }
    }
    if (i >= given.size() || (!optionsEnded && given[i].rfind("--", 0) == 0)) {
        std::fprintf(stderr, "usage: %s\n", kRunUsage);
        return 2;
    }
    if (!modulePath) {
        Args none;
        if (!(modulePath = TakeModulePath(none))) return 2;
    }
    options.args.assign(given.begin() + long(i), given.end());
    const std::string script = given[i];

    host::HostOptions hostOptions;
    hostOptions.runtime = !options.design;
    host::Host& host = host::Host::Reset(hostOptions);
    EarlyLines early;
    early.echo = options.debugToStderr;
    OsSetDebugSink(&CollectEarly, &early);
    std::string error;
    bool loaded = host.Load(*modulePath, &error);
    OsSetDebugSink(nullptr, nullptr);
    if (!loaded) {
        std::fprintf(stderr, "orvex: cannot load module '%s': %s\n", modulePath->c_str(), error.c_str());
        return 1;
    }
    options.earlierDebugLines = std::move(early.lines);
    bool ok;
    {
        host::LuaRuntime runtime(options);
        ok = runtime.RunFile(script, &error);
    }
    if (!ok) {
        std::fprintf(stderr, "%s\n", error.c_str());
        return 1;
    }
    return 0;
}

}  // namespace orvex::tool
