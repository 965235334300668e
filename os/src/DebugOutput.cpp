// Debugger output: one process-wide sink that the host installs.
#include "OsWindows.h"

namespace {
OsDebugSink g_sink = nullptr;
void* g_context = nullptr;
}  // namespace

extern "C" void OsSetDebugSink(OsDebugSink sink, void* context) {
    g_sink = sink;
    g_context = context;
}

extern "C" void OutputDebugStringA(LPCSTR text) {
    if (text && g_sink) g_sink(text, g_context);
}
