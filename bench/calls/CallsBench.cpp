// What a script pays to reach the module, each figure against plain Lua on
// tables doing the same in the same run:
//   v:Dot(w)               a:dot(b), a Lua method of a table class (a
//                          metatable whose __index is the class table)
//   v.X, v.X = x           t.x and t.x = x on a table {x=, y=, z=}
//   Vector3D.new(1, 2, 3)  a table {x = 1, y = 2, z = 3}, made and dropped
//   peak memory            a million of either made and dropped in a loop,
//                          each loop in a child process of its own
// Also shown, without a target: what Lua itself costs for a userdata whose
// __index is a C function answering a constant (the least any member of a
// host object can cost), and the call alone with the method fetched once.
// Prints each ratio (figure / floor) with its target.
#include <benchmark/benchmark.h>
#include <lua.hpp>

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "Host.h"
#include "LuaRuntime.h"
#include "lua/Binding.h"
#include "../common/LoadedModule.h"

namespace {

using orvex::host::Host;
using orvex::host::ObjectRef;

constexpr int kCallsPerRun = 1000;
constexpr int kDropped = 1000000;
constexpr const char* kBareBox = "bench.bare";

// The least a member of a userdata can cost: Lua's call of a C __index.
int BareIndex(lua_State* L) {
    lua_pushnumber(L, 1.0);
    return 1;
}

// Holds compiled chunks by name. L is borrowed from the runtime in main and must be set before Add
// or Run; the registry references go away with that state.
struct Scripts {
    lua_State* L = nullptr;
    std::map<std::string, int> chunks;  // registry references

    // Compiles once, so that timed runs pay for no parsing. luaL_ref pops the compiled function
    // and keeps it in the registry; a syntax error ends the program.
    void Add(const std::string& name, const std::string& code) {
        if (luaL_loadstring(L, code.c_str()) != LUA_OK) {
            std::fprintf(stderr, "%s: %s\n", name.c_str(), lua_tostring(L, -1));
            std::exit(1);
        }
        chunks[name] = luaL_ref(L, LUA_REGISTRYINDEX);
    }

    // The count n reaches the chunk as its "..." argument. The protected call removes function and
    // argument and asks for no results, so repeated runs leave the stack level.
    void Run(const std::string& name, int n) {
        lua_rawgeti(L, LUA_REGISTRYINDEX, chunks[name]);
        lua_pushinteger(L, n);
        if (lua_pcall(L, 1, 0, 0) != LUA_OK) {
            std::fprintf(stderr, "%s: %s\n", name.c_str(), lua_tostring(L, -1));
            std::exit(1);
        }
    }
};

Scripts gScripts;

void Chunk(benchmark::State& state, const char* name) {
    for (auto _ : state) gScripts.Run(name, kCallsPerRun);
    state.SetItemsProcessed(state.iterations() * kCallsPerRun);
}

// Keeps the best repetition's time per call, by benchmark name: the machine
// is shared, and the least disturbed run is the one to compare.
class Collect : public benchmark::BenchmarkReporter {
public:
    // Returning true lets the library go on to run the benchmarks; false would stop it here.
    bool ReportContext(const Context&) override { return true; }
    void ReportRuns(const std::vector<Run>& runs) override {
        for (const Run& r : runs) {
            // Repetitions also produce aggregate rows such as mean and median; these are skipped,
            // so only measured runs compete for the minimum.
            if (r.run_type != Run::RT_Iteration || r.iterations == 0) continue;
            const std::string name = r.run_name.function_name;
            // The adjusted time is per iteration, and an iteration is one chunk run: 5,000 ns
            // becomes 5 ns per call. The time unit cancels out in the ratios.
            const double t = r.GetAdjustedRealTime() / kCallsPerRun;
            if (!perCall.count(name) || t < perCall[name]) perCall[name] = t;
        }
    }
    std::map<std::string, double> perCall;
};

// Peak resident memory a chunk adds, measured in a child process of its own.
long PeakKilobytes(const char* code) {
    int fds[2];
    if (pipe(fds) != 0) return -1;
    // The peak in ru_maxrss never falls, so two loops in one process would hide each other's
    // growth. The child works on its own copy of the Lua state and leaves the parent's untouched.
    pid_t pid = fork();
    if (pid == 0) {
        close(fds[0]);
        struct rusage before, after;
        getrusage(RUSAGE_SELF, &before);
        lua_State* L = gScripts.L;
        long grown = -1;
        if (luaL_dostring(L, code) == LUA_OK) {
            getrusage(RUSAGE_SELF, &after);
            grown = after.ru_maxrss - before.ru_maxrss;
        }
        if (write(fds[1], &grown, sizeof grown) != sizeof grown) _exit(2);
        // Leaves without running destructors or flushing stdio buffers copied from the parent,
        // which would otherwise print twice.
        _exit(0);
    }
    // With the parent's write end closed, a child that dies before writing gives end of file, and
    // so -1, rather than a read that blocks forever.
    close(fds[1]);
    long grown = -1;
    if (read(fds[0], &grown, sizeof grown) != sizeof grown) grown = -1;
    close(fds[0]);
    int status = 0;
    waitpid(pid, &status, 0);
    return grown;
}

void Print(const char* what, double ratio, double target) {
    std::printf("%-36s ratio %6.2f   (target <= %.0fx)%s\n", what, ratio, target, ratio <= target ? "" : "   over");
}

}  // namespace

int main(int argc, char** argv) {
    std::vector<char*> args(argv, argv + argc);
    std::string repetitions = "--benchmark_repetitions=9";
    args.insert(args.begin() + 1, repetitions.data());
    int count = int(args.size());
    benchmark::Initialize(&count, args.data());
    Host* loaded = benchcommon::LoadedModule();
    if (loaded == nullptr) return 1;
    {
        orvex::host::LuaRuntime runtime;
        lua_State* L = runtime.State();
        gScripts.L = L;
        luaL_newmetatable(L, kBareBox);
        lua_pushcfunction(L, &BareIndex);
        lua_setfield(L, -2, "__index");
        lua_pop(L, 1);
        lua_newuserdatauv(L, 8, 0);
        luaL_setmetatable(L, kBareBox);
        lua_setglobal(L, "u");
        const char* setup =
            "v = Vector3D.new(1, 2, 3); w = Vector3D.new(4, 5, 6)\n"
            "P = {}; P.__index = P\n"
            "function P.dot(a, b) return a.x * b.x + a.y * b.y + a.z * b.z end\n"
            "a = setmetatable({x = 1, y = 2, z = 3}, P); b = setmetatable({x = 4, y = 5, z = 6}, P)\n"
            "t = {x = 1, y = 2, z = 3}";
        if (luaL_dostring(L, setup) != LUA_OK) {
            std::fprintf(stderr, "%s\n", lua_tostring(L, -1));
            return 1;
        }
        const char* head = "local n = ...; local v, w, u, a, b, t = v, w, u, a, b, t\nlocal s = 0\n";
        gScripts.Add("dot", std::string(head) + "for i = 1, n do s = s + v:Dot(w) end");
        gScripts.Add("dot floor", std::string(head) + "for i = 1, n do s = s + a:dot(b) end");
        gScripts.Add("dot fetched once", std::string(head) + "local f = v.Dot\nfor i = 1, n do s = s + f(v, w) end");
        gScripts.Add("read", std::string(head) + "for i = 1, n do s = s + v.X end");
        gScripts.Add("read floor", std::string(head) + "for i = 1, n do s = s + t.x end");
        gScripts.Add("read bare", std::string(head) + "for i = 1, n do s = s + u.x end");
        gScripts.Add("write", std::string(head) + "for i = 1, n do v.X = i end");
        gScripts.Add("write floor", std::string(head) + "for i = 1, n do t.x = i end");
        gScripts.Add("new", std::string(head) + "local new = Vector3D.new\nfor i = 1, n do local x = new(1, 2, 3) end");
        gScripts.Add("new floor", std::string(head) + "for i = 1, n do local x = {x = 1, y = 2, z = 3} end");
        for (const auto& [name, ref] : gScripts.chunks)
            benchmark::RegisterBenchmark(name.c_str(), [n = name](benchmark::State& s) { Chunk(s, n.c_str()); });
        Collect collect;
        benchmark::RunSpecifiedBenchmarks(&collect);
        auto ratio = [&](const char* name) {
            return collect.perCall[name] / collect.perCall[std::string(name) + " floor"];
        };
        std::printf("script costs against plain Lua on tables, measured in this run:\n");
        Print("v:Dot(w) / a:dot(b) on tables", ratio("dot"), 3);
        std::printf("%-36s ratio %6.2f   (the call alone, the method looked up once)\n",
                    "f(v, w) / a:dot(b) on tables", collect.perCall["dot fetched once"] / collect.perCall["dot floor"]);
        Print("v.X read / t.x read", ratio("read"), 8);
        std::printf("%-36s ratio %6.2f   (Lua's own call of a C __index)\n", "bare C __index read / t.x read",
                    collect.perCall["read bare"] / collect.perCall["read floor"]);
        Print("v.X = x / t.x = x", ratio("write"), 8);
        Print("Vector3D.new(1, 2, 3) / {x=, y=, z=}", ratio("new"), 3);
        lua_gc(L, LUA_GCCOLLECT);
        const std::string loop = "local new = Vector3D.new\nfor i = 1, " + std::to_string(kDropped);
        long objects = PeakKilobytes((loop + " do local x = new(1, 2, 3) end").c_str());
        long tables = PeakKilobytes(
            ("for i = 1, " + std::to_string(kDropped) + " do local x = {x = 1, y = 2, z = 3} end").c_str());
        if (objects < 0 || tables <= 0) {
            std::printf("peak memory: not measured\n");
        } else {
            Print("peak memory, 1e6 objects / tables", double(objects) / double(tables), 2);
        }
        lua_gc(L, LUA_GCCOLLECT);
    }
    Host::Reset();
    return 0;
}
