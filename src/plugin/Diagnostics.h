// Diagnostics: a failed engine call or a broken assumption becomes one line
// on the debugger output and execution goes on.
#pragma once

#include <cstddef>

#include "Q3Engine.h"

namespace orvex {

// Size of the buffer a diagnostic line is formatted into; longer lines are cut.
constexpr size_t kDiagnosticBufferSize = 1024;

// Status 1 (success) says nothing; any other status writes
// "Quesa Error: <latest engine error> in <unit>:<line>".
void CheckEngineStatus(TQ3Status status, const char* unit, int line);

// Writes "ORVEX Assertion Failure in <unit>:<line>".
void ReportAssertion(const char* unit, int line);

}  // namespace orvex
