// `orvex view [--watch] [--module PATH] MODEL...`: a window on the models,
// one at a time, framed as `orvex render` frames them (framing.lua); the
// mouse turns, pans and zooms the camera and keys switch what is shown
// (view.lua holds all of it; --help lists it). Without a display it says so
// and exits 2; a file that is no model is refused as render refuses it.
#include <cstdio>
#include <string>

#include <sys/stat.h>

#include <lua.hpp>

#include "Commands.h"
#include "Display.h"
#include "EdgeCalls.h"
#include "EmbeddedScripts.h"
#include "Host.h"
#include "LuaRuntime.h"
#include "ModelFile.h"
#include "Options.h"
#include "Q3Style.h"
#include "Q3Transform.h"
#include "Q3View.h"

namespace orvex::tool {
namespace {

// What the mouse and the keys do, after the options in --help.
constexpr const char kControls[] =
    "\nmouse:\n"
    "  left drag             turn the camera round the model\n"
    "  right or shift drag   move the camera sideways (pan)\n"
    "  wheel                 zoom in and out\n"
    "keys:\n"
    "  w  wireframe on or off       e  edges over the faces on or off\n"
    "  c  reference cube on or off  r  camera back where it started\n"
    "  f  frame the model again     p  write a PNG of the view beside the model\n"
    "  n  next model                b  previous model\n"
    "  q or Escape  quit\n"
    "A model file dropped on the window is opened.\n";

int Fail(const std::string& message) {
    std::fprintf(stderr, "orvex view: %s\n", message.c_str());
    return 2;
}

// view_file_stamp(path): when the file last changed (nil when it cannot be
// read), for --watch.
int FileStamp(lua_State* L) {
    struct stat info{};
    if (::stat(luaL_checkstring(L, 1), &info) != 0) {
        lua_pushnil(L);
        return 1;
    }
    lua_pushnumber(L, double(info.st_mtim.tv_sec) + double(info.st_mtim.tv_nsec) * 1e-9 + double(info.st_size));
    return 1;
}

// view_check_model(path): why the file cannot be shown, or nil.
int CheckModel(lua_State* L) {
    const std::string refusal = CheckModelFile(luaL_checkstring(L, 1)).refusal;
    if (refusal.empty()) lua_pushnil(L); else lua_pushstring(L, refusal.c_str());
    return 1;
}

}  // namespace

int RunView(const Args& args) {
    bool watch = false;
    std::optional<std::string> moduleText;
    Options options("orvex view", "MODEL.3dmf...",
                    "Shows the models in a window, one at a time, framed whole as orvex render frames them.");
    options.Switch("--watch", "loads the model again when its file changes", &watch);
    AddModuleOption(options, &moduleText);
    switch (options.Parse(args)) {
        case Options::Outcome::kHelp: std::fputs((options.Help() + kControls).c_str(), stdout); return 0;
        case Options::Outcome::kRefused: return Fail(options.Error() + "; see orvex view --help");
        case Options::Outcome::kRun: break;
    }
    const std::vector<std::string>& models = options.Operands();
    if (models.empty()) return Fail("no model given; see orvex view --help");
    const std::optional<std::string> module = ChosenModule(moduleText);
    if (!module) return 2;
    if (!host::DisplayAvailable()) return Fail("no display (set DISPLAY or WAYLAND_DISPLAY, or use orvex render)");
    for (const std::string& model : models)
        if (std::string refusal = CheckModelFile(model).refusal; !refusal.empty()) return Fail(refusal);

    host::Host& host = host::Host::Reset();
    std::string error;
    if (!host.Load(*module, &error)) {
        std::fprintf(stderr, "orvex view: cannot load module '%s': %s\n", module->c_str(), error.c_str());
        return 1;
    }
    host::LuaOptions lua;
    lua.args = {"orvex view", watch ? "1" : "0", kFramingScript};
    lua.args.insert(lua.args.end(), models.begin(), models.end());
    std::string failure;
    bool ran;
    {
        host::LuaRuntime runtime(lua);
        lua_State* L = runtime.State();
        lua_register(L, "view_edge_shape", &EdgeShape);
        lua_register(L, "view_submit_edges", &SubmitEdges);
        lua_register(L, "view_file_stamp", &FileStamp);
        lua_register(L, "view_check_model", &CheckModel);
        ran = runtime.RunString(kViewScript, "=orvex view", &error);
        if (lua_getglobal(L, "view_failure") == LUA_TSTRING) failure = lua_tostring(L, -1);
        lua_pop(L, 1);
        ReleaseEdgeShape();
    }
    if (!ran) {
        std::fprintf(stderr, "orvex view: %s\n", error.c_str());
        return 1;
    }
    if (!failure.empty()) return Fail(failure);
    return 0;
}

}  // namespace orvex::tool
