// The commands of the orvex program. A command gets the arguments after its
// name and answers the exit status; add one by declaring its function here
// and adding a row to Commands().
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace orvex::tool {

using Args = std::vector<std::string>;

struct Command {
    const char* name;
    int (*run)(const Args& args);
    const char* usage;
};

// `orvex classes [--module PATH]`: every class and control the module
// registers, with its members, in registration order.
int RunClasses(const Args& args);

// `orvex run` (Run.cpp): runs a Lua script; 0 when it ends normally, 1 when
// it fails.
inline constexpr const char kRunUsage[] =
    "orvex run [--design] [--debug-output] [--module PATH] [--] SCRIPT.lua [ARGS...]";
int RunScript(const Args& args);

// `orvex render` (Render.cpp): models, or the bundled scene, rendered
// through a view into PNGs; 2 for anything the user can mend, 1 when the
// module fails. `orvex render --help` lists the options.
inline constexpr const char kRenderUsage[] = "orvex render [MODEL.3dmf...] -o OUT.png|FOLDER/|- [OPTIONS]";
int RunRender(const Args& args);

// `orvex info` (Info.cpp): what a model file holds (format, objects by kind,
// triangles, vertices, materials, textures, bounds, what was left out); 2
// for a wrong command line, 1 when the model cannot be read.
inline constexpr const char kInfoUsage[] = "orvex info MODEL [--json]";
int RunInfo(const Args& args);

// `orvex formats` (Formats.cpp): the model formats orvex reads and writes.
inline constexpr const char kFormatsUsage[] = "orvex formats";
int RunFormats(const Args& args);

// `orvex convert` (Convert.cpp): models written in another format; 2 for a
// wrong command line, 1 when a model cannot be read or written.
inline constexpr const char kConvertUsage[] = "orvex convert IN OUT | IN... -o FOLDER/ --to EXT [--text] [--little-endian]";
int RunConvert(const Args& args);

// `orvex view` (View.cpp): a window on models, turned with the mouse; 2
// for anything the user can mend (no display among them), 1 when the
// module fails.
inline constexpr const char kViewUsage[] = "orvex view MODEL.3dmf... [--watch] [--module PATH] (--help for the keys)";
int RunView(const Args& args);

// The module a --module value (or ORVEX_MODULE) names: a path, taken
// relative to the current folder when it has no slash; nullopt, with the
// reason on stderr, for an empty one.
std::optional<std::string> ModulePath(const std::string& value);
// Takes "--module PATH" out of args; otherwise env ORVEX_MODULE, otherwise
// the module built beside the program. nullopt when the path is refused.
std::optional<std::string> TakeModulePath(Args& args);

class Options;
// Declares every command's `--module PATH`: the text given lands in *text.
void AddModuleOption(Options& options, std::optional<std::string>* text);
// The module to load: the --module text given, or else as TakeModulePath
// finds it; nullopt (with the reason on stderr) when the path is refused.
std::optional<std::string> ChosenModule(const std::optional<std::string>& text);

inline const std::vector<Command>& Commands() {
    static const std::vector<Command> commands = {
        {"classes", &RunClasses, "orvex classes [--module PATH]"},
        {"run", &RunScript, kRunUsage},
        {"render", &RunRender, kRenderUsage},
        {"info", &RunInfo, kInfoUsage},
        {"formats", &RunFormats, kFormatsUsage},
        {"convert", &RunConvert, kConvertUsage},
        {"view", &RunView, kViewUsage},
    };
    return commands;
}

}  // namespace orvex::tool
