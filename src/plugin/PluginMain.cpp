// The module's only export: the host calls it once with its look-up function.
#include "plugin/HostServices.h"
#include "plugin/Registration.h"

extern "C" __attribute__((visibility("default"))) void NIMBPluginMain(NIMBResolver resolver) {
    orvex::nimb::SetHostResolver(resolver);
    orvex::nimb::RegisterPluginVersion(orvex::kPluginVersion);
    orvex::RegisterPluginDefinitions();
}
