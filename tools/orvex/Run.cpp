// `orvex run [--design] [--debug-output] [--module PATH] SCRIPT.lua [ARGS...]`:
// loads the module and runs a Lua script against it. Exit 0 when the script
// ends normally, 1 with the error and a traceback on stderr when it fails.
#include <cstdio>

#include "Commands.h"
#include "Host.h"
#include "LuaRuntime.h"

namespace orvex::tool {

int RunScript(const Args& given) {
    Args args = given;
    std::string modulePath = TakeModulePath(args);
    host::LuaOptions options;
    size_t i = 0;
    for (; i < args.size(); ++i) {
        if (args[i] == "--design")
            options.design = true;
        else if (args[i] == "--debug-output")
            options.debugToStderr = true;
        else if (args[i] == "--")
            continue;
        else
            break;
    }
    if (i >= args.size() || args[i].rfind("--", 0) == 0) {
        std::fprintf(stderr, "usage: orvex run [--design] [--debug-output] [--module PATH] SCRIPT.lua [ARGS...]\n");
        return 2;
    }
    options.args.assign(args.begin() + long(i), args.end());
    const std::string script = args[i];

    host::HostOptions hostOptions;
    hostOptions.runtime = !options.design;
    host::Host& host = host::Host::Reset(hostOptions);
    std::string error;
    if (!host.Load(modulePath, &error)) {
        std::fprintf(stderr, "orvex: cannot load module '%s': %s\n", modulePath.c_str(), error.c_str());
        return 1;
    }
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
