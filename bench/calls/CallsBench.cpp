// What a script pays to reach the module, each figure against a floor built
// in the same run:
//   v:Dot(w)               a Lua C function making the same prepared libffi
//                          call of the module's Dot on the same two objects
//   v.X, v.X = x           a Lua C function reading or writing a float field
//                          of a userdata
//   Vector3D.new(1, 2, 3)  a Lua table of three numbers, made and dropped
//   peak memory            a million of either made and dropped in a loop,
//                          each loop in a child process of its own
// Prints each ratio (figure / floor) with its target.
#include <benchmark/benchmark.h>
#include <ffi.h>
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

// Loop count handed to a chunk on each run, so the cost of entering Lua once is spread over 1,000
// calls. Collect divides by the same constant, so both sides must keep using it.
constexpr int kCallsPerRun = 1000;
constexpr int kDropped = 1000000;
constexpr const char* kFloatBox = "bench.floatbox";

// Global because libffi keeps the pointer to the argument type array: gDotArgs has to live as long
// as the prepared call description that FloorDot uses.
ffi_cif gDotCif;
ffi_type* gDotArgs[] = {&ffi_type_pointer, &ffi_type_pointer};
void* gDot = nullptr;

// libffi wants an array of pointers to the argument values. The values here are object pointers
// themselves, so args holds the addresses of a and b, not a and b.
int FloorDot(lua_State* L) {
    ObjectRef a = orvex::host::lua::ToObject(L, 1), b = orvex::host::lua::ToObject(L, 2);
    void* args[] = {&a, &b};
    double result = 0;
    ffi_call(&gDotCif, FFI_FN(gDot), &result, args);
    lua_pushnumber(L, result);
    return 1;
}

// The metatable check is part of the floor: a userdata of another type raises a Lua error instead
// of being read as a float.
int FloorGet(lua_State* L) {
    auto* x = static_cast<float*>(luaL_checkudata(L, 1, kFloatBox));
    lua_pushnumber(L, *x);
    return 1;
}

int FloorSet(lua_State* L) {
    auto* x = static_cast<float*>(luaL_checkudata(L, 1, kFloatBox));
    *x = static_cast<float>(luaL_checknumber(L, 2));
    return 0;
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
    // Placed right after the program name, so a repetition count given on the command line is
    // parsed later and wins.
    args.insert(args.begin() + 1, repetitions.data());
    int count = int(args.size());
    benchmark::Initialize(&count, args.data());
    Host* loaded = benchcommon::LoadedModule();
    if (loaded == nullptr) return 1;
    Host& host = *loaded;
    // A missing class gives an empty list, which leaves gDot null and leads to the message below.
    // The signature prepared there, two pointers in and a double out, is not checked by libffi
    // against the function.
    const orvex::host::ClassInfo* vector = host.FindClass("Vector3D");
    for (const auto& m : vector ? vector->methods : std::vector<orvex::host::MethodInfo>{})
        if (m.decl.name == "Dot") gDot = m.row->function;
    if (gDot == nullptr ||
        ffi_prep_cif(&gDotCif, FFI_DEFAULT_ABI, 2, &ffi_type_double, gDotArgs) != FFI_OK) {
        std::fprintf(stderr, "the module has no Vector3D.Dot\n");
        return 1;
    }
    {
        // The inner block makes the runtime end before Host::Reset is called below.
        orvex::host::LuaRuntime runtime;
        lua_State* L = runtime.State();
        gScripts.L = L;
        luaL_newmetatable(L, kFloatBox);
        lua_pop(L, 1);
        lua_register(L, "floor_dot", &FloorDot);
        lua_register(L, "floor_get", &FloorGet);
        lua_register(L, "floor_set", &FloorSet);
        // The floor's userdata: one float with a type of its own.
        *static_cast<float*>(lua_newuserdatauv(L, sizeof(float), 0)) = 1.0f;
        luaL_setmetatable(L, kFloatBox);
        lua_setglobal(L, "u");
        if (luaL_dostring(L, "v = Vector3D.new(1, 2, 3); w = Vector3D.new(4, 5, 6)") != LUA_OK) {
            std::fprintf(stderr, "%s\n", lua_tostring(L, -1));
            return 1;
        }
        // Copying globals into locals keeps global table lookups out of the timed loops, for
        // figure and floor alike.
        const char* head = "local n = ...; local v, w, u = v, w, u; local dot, get, set = floor_dot, floor_get, floor_set\n"
                           "local s = 0\n";
        gScripts.Add("dot", std::string(head) + "for i = 1, n do s = s + v:Dot(w) end");
        gScripts.Add("dot floor", std::string(head) + "for i = 1, n do s = s + dot(v, w) end");
        gScripts.Add("dot fetched once", std::string(head) + "local f = v.Dot\nfor i = 1, n do s = s + f(v, w) end");
        gScripts.Add("read", std::string(head) + "for i = 1, n do s = s + v.X end");
        gScripts.Add("read floor", std::string(head) + "for i = 1, n do s = s + get(u) end");
        gScripts.Add("write", std::string(head) + "for i = 1, n do v.X = i end");
        gScripts.Add("write floor", std::string(head) + "for i = 1, n do set(u, i) end");
        gScripts.Add("new", std::string(head) + "local new = Vector3D.new\nfor i = 1, n do local x = new(1, 2, 3) end");
        gScripts.Add("new floor", std::string(head) + "for i = 1, n do local x = {1, 2, 3} end");
        for (const auto& [name, ref] : gScripts.chunks)
            benchmark::RegisterBenchmark(name.c_str(), [n = name](benchmark::State& s) { Chunk(s, n.c_str()); });
        Collect collect;
        benchmark::RunSpecifiedBenchmarks(&collect);
        // Pairs a chunk with its namesake: "read" is divided by "read floor", so the names given
        // to Add must keep that suffix.
        auto ratio = [&](const char* name) {
            return collect.perCall[name] / collect.perCall[std::string(name) + " floor"];
        };
        std::printf("script calls against floors measured in this run:\n");
        Print("v:Dot(w) / prepared libffi call", ratio("dot"), 3);
        std::printf("%-36s ratio %6.2f   (the call alone, the method looked up once)\n",
                    "f(v, w) / prepared libffi call", collect.perCall["dot fetched once"] / collect.perCall["dot floor"]);
        Print("v.X read / userdata float read", ratio("read"), 3);
        Print("v.X = x / userdata float write", ratio("write"), 3);
        Print("Vector3D.new(1, 2, 3) / {1, 2, 3}", ratio("new"), 3);
        // Collects what the timed loops left behind, so both children fork from a heap without
        // that garbage.
        lua_gc(L, LUA_GCCOLLECT);
        const std::string loop = "local new = Vector3D.new\nfor i = 1, " + std::to_string(kDropped);
        long objects = PeakKilobytes((loop + " do local x = new(1, 2, 3) end").c_str());
        long tables = PeakKilobytes(("for i = 1, " + std::to_string(kDropped) + " do local x = {1, 2, 3} end").c_str());
        // A negative figure means a failed measurement; a table growth of zero is refused too,
        // since it is the divisor.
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
