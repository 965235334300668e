// The host with the module loaded, for a benchmark's main: nullptr (after
// saying why on stderr) when the module cannot be loaded.
#pragma once

#include <cstdio>
#include <string>

#include "Host.h"

namespace benchcommon {

inline orvex::host::Host* LoadedModule() {
    orvex::host::Host& host = orvex::host::Host::Reset();
    std::string error;
    if (!host.Load(ORVEX_MODULE_PATH, &error)) {
        std::fprintf(stderr, "cannot load the module: %s\n", error.c_str());
        return nullptr;
    }
    return &host;
}

}  // namespace benchcommon
