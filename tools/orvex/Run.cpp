// `orvex run [--design] [--debug-output] [--module PATH] [--] SCRIPT.lua [ARGS...]`:
// loads the module and runs a Lua script against it. Exit 0 when the script
// ends normally, 1 with the error and a traceback on stderr when it fails.
#include <cstdio>

#include "Commands.h"
#include "Options.h"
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
    std::optional<std::string> moduleText;
    // Options stand before the script; everything after it is the script's.
    // After "--" nothing is an option, so a script may be named "--x.lua".
    Options parser("orvex run", "SCRIPT.lua [ARGS...]",
                   "Runs a Lua script against the module; exit 0 when it ends normally, 1 when it fails.");
    parser.StopAtFirstOperand();
    parser.Switch("--design", "runs as in the designer: Host.Runtime is false", &options.design);
    parser.Switch("--debug-output", "copies the module's debugger output to stderr", &options.debugToStderr);
    AddModuleOption(parser, &moduleText);
    switch (parser.Parse(given)) {
        case Options::Outcome::kHelp: std::fputs(parser.Help().c_str(), stdout); return 0;
        case Options::Outcome::kRefused:
            std::fprintf(stderr, "orvex run: %s\nusage: %s\n", parser.Error().c_str(), kRunUsage);
            return 2;
        case Options::Outcome::kRun: break;
    }
    if (parser.Operands().empty()) {
        std::fprintf(stderr, "usage: %s\n", kRunUsage);
        return 2;
    }
    const std::optional<std::string> modulePath = ChosenModule(moduleText);
    if (!modulePath) return 2;
    options.args = parser.Operands();
    const std::string script = options.args.front();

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
