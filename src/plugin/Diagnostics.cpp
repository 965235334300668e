/*
 * Formats each failure into a bounded stack buffer and sends it to the debugger output, returning
 * normally so the caller carries on.
 */
#include "plugin/Diagnostics.h"

#include <cstdio>

#include "OsWindows.h"

namespace orvex {
namespace {

// Passing null to %s is undefined, so a missing unit name prints as "?".
const char* UnitName(const char* unit) { return unit != nullptr ? unit : "?"; }

}  // namespace

void CheckEngineStatus(TQ3Status status, const char* unit, int line) {
    if (status == kQ3Success) return;
    char text[kDiagnosticBufferSize];
    std::snprintf(text, sizeof text, "Quesa Error: %d in %s:%d\n", static_cast<int>(Q3Error_Get(nullptr)),
                  UnitName(unit), line);
    OutputDebugStringA(text);
}

void ReportAssertion(const char* unit, int line) {
    char text[kDiagnosticBufferSize];
    std::snprintf(text, sizeof text, "ORVEX Assertion Failure in %s:%d\n", UnitName(unit), line);
    OutputDebugStringA(text);
}

}  // namespace orvex
