// A service only tests offer: lets the test plugin return host strings.
#include "Host.h"
#include "Services.h"

namespace {

NIMBObject TestMakeString(const char* bytes, int32_t length) {
    if (bytes == nullptr || length < 0) return nullptr;
    return orvex::host::Host::Get().NewString(std::string(bytes, size_t(length)));
}

ORVEX_SERVICE(kMakeString, TestMakeString, &TestMakeString);

}  // namespace
