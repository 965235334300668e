// `orvex run`: exit codes, errors with tracebacks, arguments and options,
// run as a separate program against the test plugin.
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

namespace {

// The status stays -1 when the pipe cannot be opened or the shell does not exit normally. Real
// exit codes run from 0 to 255, so -1 matches none that a test expects.
struct Outcome {
    int status = -1;
    std::string output;  // stdout and stderr together
};

// Script makes the folder, so a test that changes into it or copies a file there has to call
// Script first. Orvex adds the test plugin to the command line and hands over to Shell; tests that
// need another module or current folder call Shell themselves.
class RunCommand : public ::testing::Test {
protected:
    void TearDown() override {
        // The overload taking an error code does not throw, so a failed removal cannot fail the
        // test. A folder that was never made, as in a test without Script, is no error either.
        std::error_code ignored;
        std::filesystem::remove_all(dir_, ignored);
    }

    std::string Script(const std::string& name, const std::string& code) {
        std::filesystem::create_directories(dir_);
        std::string path = (dir_ / name).string();
        // The stream is a temporary, closed at the end of this statement, so the code is on disk
        // before the program starts.
        std::ofstream(path) << code;
        return path;
    }

    // stderrOnly: the output is what went to stderr, stdout is dropped.
    Outcome Orvex(const std::string& args, bool stderrOnly = false) {
        // The order of the redirections matters: "2>&1 >/dev/null" first points stderr at the pipe
        // and then drops stdout, while the reverse order would drop both. The arguments are not
        // quoted, so the shell splits "one two" into two.
        return Shell(std::string(ORVEX_PROGRAM) + " run --module " + ORVEX_LUA_TEST_PLUGIN + " " + args +
                     (stderrOnly ? " 2>&1 >/dev/null" : " 2>&1"));
    }

    // popen reads stdout only, so a command that wants stderr in the output must redirect it
    // itself.
    Outcome Shell(const std::string& command) {
        Outcome out;
        FILE* pipe = popen(command.c_str(), "r");
        if (!pipe) return out;
        std::array<char, 4096> buffer;
        // Reads until the program closes its output; waiting for it first could hang once the pipe
        // is full.
        size_t n;
        while ((n = std::fread(buffer.data(), 1, buffer.size(), pipe)) > 0) out.output.append(buffer.data(), n);
        int status = pclose(pipe);
        // pclose returns a wait status, not the exit code, so it has to be unpacked before it is
        // compared.
        out.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        return out;
    }

    // The process id keeps test programs running at the same time apart. Tests within one process
    // share the path, which is why TearDown empties it.
    std::filesystem::path dir_ =
        std::filesystem::temp_directory_path() / ("orvex_run_" + std::to_string(::getpid()));
};

TEST_F(RunCommand, ExitsZeroWhenTheScriptEnds) {
    Outcome o = Orvex(Script("ok.lua", "local t = Thing.new(3)\nassert(t.Count == 3)\nprint('done')\n"));
    EXPECT_EQ(o.status, 0) << o.output;
    EXPECT_EQ(o.output, "done\n");
}

TEST_F(RunCommand, FailureGivesOneWithErrorAndTraceback) {
    Outcome o = Orvex(Script("bad.lua", "local function f() Thing.new():Add('x') end\nf()\n"));
    EXPECT_EQ(o.status, 1);
    // The 'x' counts as argument 1 although the call uses a colon: the object itself is not
    // counted.
    EXPECT_NE(o.output.find("bad.lua:1: bad argument #1 to 'Add' (Integer expected)"), std::string::npos) << o.output;
    EXPECT_NE(o.output.find("stack traceback:"), std::string::npos) << o.output;
    EXPECT_NE(o.output.find("in local 'f'"), std::string::npos) << o.output;
}

TEST_F(RunCommand, ErrorsGoToStderrAlone) {
    Outcome o = Orvex(Script("err.lua", "print('out')\nerror('boom')\n"), true);
    EXPECT_EQ(o.status, 1);
    EXPECT_NE(o.output.find("err.lua:2: boom\nstack traceback:"), std::string::npos) << o.output;
    // This search covers the whole error text, so neither the script's name nor its message may
    // contain "out".
    EXPECT_EQ(o.output.find("out"), std::string::npos) << o.output;
    o = Orvex(Script("fine.lua", "print('out')\n"), true);
    EXPECT_EQ(o.status, 0);
    EXPECT_EQ(o.output, "");
}

TEST_F(RunCommand, UncaughtHostExceptionNamesItsClass) {
    Outcome o = Orvex(Script("raise.lua", "Thing.new():Item(7)\n"));
    EXPECT_EQ(o.status, 1);
    // rfind from position 0 can only match at the start, so nothing, not even a script position,
    // may precede the class name.
    EXPECT_EQ(o.output.rfind("OutOfBoundsException raised by 'Item'\nstack traceback:", 0), 0u) << o.output;
}

TEST_F(RunCommand, SyntaxErrorAndMissingScript) {
    Outcome o = Orvex(Script("syntax.lua", "local = 1\n"));
    EXPECT_EQ(o.status, 1);
    EXPECT_NE(o.output.find("syntax.lua:1:"), std::string::npos) << o.output;
    // Script has already made the folder, so only the file is missing.
    o = Orvex((dir_ / "absent.lua").string());
    EXPECT_EQ(o.status, 1);
    EXPECT_NE(o.output.find("absent.lua"), std::string::npos) << o.output;
}

TEST_F(RunCommand, ArgumentsDesignAndDebugOutput) {
    std::string script = Script("args.lua",
                                "print(#arg, arg[1], arg[2], Host.Runtime)\n"
                                "local win = Window.new(10, 10)\nwin:AddControl('Pad', {})\n");
    Outcome o = Orvex(script + " one two");
    EXPECT_EQ(o.status, 0);
    EXPECT_EQ(o.output, "2\tone\ttwo\ttrue\n");
    o = Orvex("--design " + script);
    EXPECT_EQ(o.output, "0\tnil\tnil\tfalse\n");
    // Debugger lines (the control's open, and its close at the end) only when asked.
    o = Orvex("--debug-output " + script);
    // The script never closes its window, so the "close" line comes from the program's own
    // shutdown.
    EXPECT_EQ(o.output, "0\tnil\tnil\ttrue\nopen\nclose\n");
}

TEST_F(RunCommand, ExitClosesWindowsFirst) {
    Outcome o = Orvex("--debug-output " + Script("exit.lua", "local w = Window.new(9, 9)\nw:AddControl('Pad', {})\nos.exit(3)\n"));
    EXPECT_EQ(o.status, 3);
    EXPECT_EQ(o.output, "open\nclose\n");
}

// The handler that exits never returns to the control's behaviour: the
// window closes all the same, running its close behaviour.
TEST_F(RunCommand, ExitInsideAHandlerClosesItsWindow) {
    Outcome o = Orvex("--debug-output " + Script("exitinside.lua", "local w = Window.new(9, 9)\n"
                                                                    "local pad = w:AddControl('Pad', {})\n"
                                                                    "function pad:MouseDown() os.exit(5) end\n"
                                                                    "w:MouseDown(1, 1)\nprint('not reached')\n"));
    EXPECT_EQ(o.status, 5);
    EXPECT_EQ(o.output, "open\nclose\n");
}

TEST_F(RunCommand, ExitReleasesObjectsTheHostStillHolds) {
    // At the exit a host object refers to a script-made subclass instance that carries a Lua
    // field. The exact status and the empty output show that the shutdown gets through this.
    Outcome o = Orvex(Script("exitheld.lua", "local Tagged = Thing:subclass('Tagged')\n"
                                             "holder = Thing.new()\nlocal x = Tagged.new()\nx.tag = 1\n"
                                             "holder.Other = x\nos.exit(4)\n"));
    EXPECT_EQ(o.status, 4) << o.output;
    EXPECT_EQ(o.output, "");
}

TEST_F(RunCommand, UsageWithoutScript) {
    Outcome o = Orvex("");
    // A wrong command line gives 2, whereas a script that fails gives 1.
    EXPECT_EQ(o.status, 2);
    EXPECT_NE(o.output.find("usage: orvex run"), std::string::npos) << o.output;
}

}  // namespace

namespace {

TEST_F(RunCommand, OptionsStopAtTheScript) {
    std::string script = Script("opts.lua", "print(table.concat(arg, ' '), Host.Runtime)\n");
    // The second --module belongs to the script: it reaches arg and does not replace the plugin.
    Outcome o = Orvex(script + " --design --module x");
    EXPECT_EQ(o.status, 0) << o.output;
    EXPECT_EQ(o.output, "--design --module x\ttrue\n");
}

TEST_F(RunCommand, ScriptNamesAfterTheEndOfOptions) {
    Script("--odd.lua", "print(arg[0]:match('[^/]*$'), table.concat(arg, ' '))\n");
    // The command runs inside the folder because a full path would begin with a slash and not look
    // like an option.
    Outcome o = Shell("cd " + dir_.string() + " && " + ORVEX_PROGRAM + " run --module " + ORVEX_LUA_TEST_PLUGIN +
                      " -- --odd.lua --design 2>&1");
    EXPECT_EQ(o.status, 0) << o.output;
    EXPECT_EQ(o.output, "--odd.lua\t--design\n");
    // Without "--" a name like an option is still refused.
    o = Shell("cd " + dir_.string() + " && " + ORVEX_PROGRAM + " run --module " + ORVEX_LUA_TEST_PLUGIN +
              " --odd.lua 2>&1");
    EXPECT_EQ(o.status, 2) << o.output;
}

TEST_F(RunCommand, ModuleIsAPath) {
    std::string script = Script("mod.lua", "print(Thing.new(2).Count)\n");
    std::filesystem::copy_file(ORVEX_LUA_TEST_PLUGIN, dir_ / "here.so");
    // A bare name is the file in the current folder, not a library-path search.
    Outcome o = Shell("cd " + dir_.string() + " && " + ORVEX_PROGRAM + " run --module here.so mod.lua 2>&1");
    EXPECT_EQ(o.status, 0) << o.output;
    EXPECT_EQ(o.output, "2\n");
    o = Shell("cd " + dir_.string() + " && " + ORVEX_PROGRAM + " run --module=here.so mod.lua 2>&1");
    EXPECT_EQ(o.output, "2\n");
    // The quotes pass an empty argument through the shell; without them the script's path would be
    // taken as the module.
    for (const char* empty : {" --module '' ", " --module= "}) {
        o = Shell(std::string(ORVEX_PROGRAM) + " run" + empty + script + " 2>&1");
        EXPECT_EQ(o.status, 2) << empty;
        EXPECT_EQ(o.output, "orvex: --module needs a path\n") << empty;
    }
    o = Shell(std::string(ORVEX_PROGRAM) + " classes --module '' 2>&1");
    EXPECT_EQ(o.status, 2);
    EXPECT_EQ(o.output, "orvex: --module needs a path\n");
}

TEST_F(RunCommand, MissingModule) {
    // x.lua does not exist either, yet the module is what gets reported.
    std::string command = std::string(ORVEX_PROGRAM) + " run --module /nonexistent/module.so x.lua 2>&1";
    FILE* pipe = popen(command.c_str(), "r");
    ASSERT_NE(pipe, nullptr);
    char buffer[512] = {};
    size_t n = std::fread(buffer, 1, sizeof buffer - 1, pipe);
    int status = pclose(pipe);
    EXPECT_EQ(WEXITSTATUS(status), 1);
    EXPECT_NE(std::string(buffer, n).find("cannot load module"), std::string::npos);
}

}  // namespace
