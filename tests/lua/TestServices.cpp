// Modules cannot make host strings; the test plugin asks the test program.
#include <string>

#include "Host.h"
#include "Services.h"

namespace {

NIMBObject MakeString(const char* bytes, int32_t length) {
    if (!bytes || length < 0) return nullptr;
    return orvex::host::Host::Get().NewString(std::string(bytes, size_t(length)));
}

ORVEX_SERVICE(kMakeString, TestMakeString, &MakeString);

}  // namespace
