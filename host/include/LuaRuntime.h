// Runs Lua scripts against the process-wide host: every registered class is a
// global table, host objects are userdata holding one lock each, windows and
// pictures are reachable from scripts. The module must already be loaded.
// One runtime at a time: it learns of the host's locks through the host's
// single lock observer.
#pragma once

#include <string>
#include <vector>

struct lua_State;

namespace orvex::host {

struct LuaOptions {
    bool design = false;            // NIMBinRuntime answers false
    bool debugToStderr = false;     // copy debugger lines to stderr
    std::vector<std::string> args;  // the global `arg` (arg[0] is the script)
    // Debugger lines written before the runtime started (loading the module);
    // Host.DebugLines() starts with them.
    std::vector<std::string> earlierDebugLines;
};

// Adds debugger output to a list of lines (a text may hold several, or end
// without a newline), echoing it to stderr first when asked.
void AppendDebugText(const char* text, bool echo, std::vector<std::string>& lines);

class LuaRuntime {
public:
    explicit LuaRuntime(const LuaOptions& options = {});
    ~LuaRuntime();  // closes windows still open, then collects every value
    LuaRuntime(const LuaRuntime&) = delete;
    LuaRuntime& operator=(const LuaRuntime&) = delete;

    // Run a file or a chunk, then close the windows it left open; false with
    // the error and a traceback on failure.
    bool RunFile(const std::string& path, std::string* error);
    bool RunString(const std::string& code, const std::string& chunkName, std::string* error);

    // Runs the close behaviours of every window still open.
    void CloseWindows();
    // A full garbage collection (so dropped values release their locks).
    void Collect();

    const std::vector<std::string>& DebugLines() const { return debugLines_; }
    lua_State* State() { return L_; }

    struct Impl;

private:
    bool Run(int loadStatus, std::string* error);
    static void DebugSink(const char* text, void* context);

    lua_State* L_ = nullptr;
    LuaOptions options_;
    std::vector<std::string> debugLines_;
};

}  // namespace orvex::host
