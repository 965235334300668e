// `orvex render [MODEL...] -o OUT.png|FOLDER/|-`: each model (or the bundled
// scene) in a view of its own, framed by the camera (framing.lua), drawn once
// at the picture's size and written as PNG. What the user can mend (bad
// options, a missing or unreadable model, a file that is no model, a model
// without geometry, an output that cannot be written, a picture too big for
// the memory) is one line on stderr and exit status 2, with nothing written
// for that model; the other models still render.
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include <lua.hpp>

#include "Commands.h"
#include "EdgeCalls.h"
#include "EmbeddedScripts.h"
#include "Host.h"
#include "LuaRuntime.h"
#include "ModelFile.h"
#include "Options.h"
#include "PictureMemory.h"
#include "lua/Binding.h"
#include "OsWindows.h"
#include "picture/PictureImage.h"
#include "window/Window.h"

namespace orvex::tool {
namespace {

namespace fs = std::filesystem;

// Kept as long, the type ReadSize parses into, so both sides compare with it without a conversion.
constexpr long kMaxSide = host::PictureImage::kMaxSide;
constexpr uint32_t kDefaultSky = 0xC8C8FF;

// These defaults apply when an option is absent; MakeOptions repeats them as text, so the two have
// to change together.
struct RenderOptions {
    std::string out;
    long width = 640, height = 480;
    bool wireframe = false, edges = false, debugCube = false, noBackground = false, bothSides = false, verbose = false;
    uint32_t sky = kDefaultSky;
    // Degrees, and the margin in percent: RenderOne divides it by 100 for the script.
    double yaw = 30, pitch = 20, margin = 5;
    std::string up = "+y";
    // Unset and empty differ: unset lets ChosenModule fall back to the environment or the default,
    // empty is refused there.
    std::optional<std::string> module;  // the --module text given
};

void Say(const std::string& line) { std::fprintf(stderr, "orvex render: %s\n", line.c_str()); }

// Accepts a text only when strtod reads it to the end and the value is finite, so "12x", "nan" and
// "1e999" (which overflows to infinity) all give nullopt.
std::optional<double> Number(const std::string& text) {
    // For an empty text strtod would stop at the terminator at once and the check below would pass
    // it as 0.
    if (text.empty()) return std::nullopt;
    char* end = nullptr;
    const double value = std::strtod(text.c_str(), &end);
    if (*end != '\0' || !std::isfinite(value)) return std::nullopt;
    return value;
}

// Returns "" when the size was taken, otherwise the reason. The options change only after both
// sides have passed, so a refused text leaves them as they were.
std::string ReadSize(const std::string& text, RenderOptions& o) {
    const std::string wanted = "needs WxH, each side 1 to " + std::to_string(kMaxSide);
    const size_t x = text.find_first_of("xX");
    // Refuses "640", "x480" and "640x": each side needs at least one digit.
    if (x == std::string::npos || x == 0 || x + 1 >= text.size()) return wanted;
    // With only digits around the one x, signs, spaces and a second x are out, and std::stol
    // cannot throw for want of a number.
    for (size_t i = 0; i < text.size(); ++i)
        if (i != x && (text[i] < '0' || text[i] > '9')) return wanted;
    // At most six digits a side keeps std::stol within range, so the true limit can be tested on
    // the numbers below. Leading zeros count too: "0000640x480" is refused.
    if (x > 6 || text.size() - x - 1 > 6) return wanted;
    const long w = std::stol(text.substr(0, x)), h = std::stol(text.substr(x + 1));
    if (w < 1 || h < 1 || w > kMaxSide || h > kMaxSide) return wanted;
    o.width = w;
    o.height = h;
    return "";
}

// Only 0xRRGGBB and #RRGGBB: a bare number is ambiguous between decimal and hex.
std::string ReadSky(const std::string& text, RenderOptions& o) {
    // Stays empty without a known prefix, so the length check below also refuses a bare number.
    std::string digits;
    if (text.rfind("0x", 0) == 0 || text.rfind("0X", 0) == 0) digits = text.substr(2);
    else if (text.rfind('#', 0) == 0) digits = text.substr(1);
    if (digits.size() != 6 || digits.find_first_not_of("0123456789abcdefABCDEF") != std::string::npos)
        return "needs a colour 0xRRGGBB or #RRGGBB";
    // Six hex digits are certain here, so the conversion cannot throw: "#C8C8FF" becomes 0xC8C8FF,
    // with red in the highest of the three bytes.
    o.sky = uint32_t(std::stoul(digits, nullptr, 16));
    return "";
}

// The readers hold references to o and the switches point at its fields, so o must outlive the
// returned Options and stay where it is. A reader answers "" to accept a value, or the reason it
// refuses it.
Options MakeOptions(RenderOptions& o) {
    Options options("orvex render", "[MODEL.3dmf...] -o OUT.png|FOLDER/|-",
                    "Draws each model (or, without one, the bundled scene) framed whole in a view and writes PNG.\n"
                    "Several models go into a folder as NAME.png; - writes one picture to standard output.");
    options.Value("-o,--output", "OUT", "the PNG file, a folder for several models, or - for standard output", "",
                  [&](const std::string& v) { o.out = v; return v.empty() ? std::string("needs a file name") : ""; });
    options.Value("--size", "WxH", "the picture's size in pixels", "640x480",
                  [&](const std::string& v) { return ReadSize(v, o); });
    options.Value("--yaw", "DEG", "swings the camera around the up axis", "30", [&](const std::string& v) {
        std::optional<double> d = Number(v);
        if (!d || std::fabs(*d) > 1e6) return std::string("needs a number of degrees");
        o.yaw = *d;
        return std::string();
    });
    options.Value("--pitch", "DEG", "raises the camera to look down, -89 to 89", "20", [&](const std::string& v) {
        std::optional<double> d = Number(v);
        // The limit stays short of 90, where the line of sight would run along the up axis.
        if (!d || std::fabs(*d) > 89) return std::string("needs degrees from -89 to 89");
        o.pitch = *d;
        return std::string();
    });
    options.Value("--up", "AXIS", "the model's up axis: +y, -y, +z, -z, +x or -x", "+y", [&](const std::string& v) {
        static const std::set<std::string> axes{"+y", "-y", "+z", "-z", "+x", "-x"};
        if (!axes.count(v)) return std::string("needs one of +y, -y, +z, -z, +x, -x");
        o.up = v;
        return std::string();
    });
    options.Value("--margin", "PCT", "space left free on each side, in percent of it (0 to 40)", "5",
                  [&](const std::string& v) {
                      std::optional<double> d = Number(v);
                      if (!d || *d < 0 || *d > 40) return std::string("needs a percentage from 0 to 40");
                      o.margin = *d;
                      return std::string();
                  });
    options.Value("--sky", "COLOUR", "the background colour, 0xRRGGBB or #RRGGBB", "0xC8C8FF",
                  [&](const std::string& v) { return ReadSky(v, o); });
    options.Switch("--no-background", "a transparent background instead of the sky", &o.noBackground);
    options.Switch("--wireframe", "draws edges only", &o.wireframe);
    options.Switch("--edges", "draws the edges over the shaded faces", &o.edges);
    options.Switch("--both-sides", "draws faces that point away from the camera too", &o.bothSides);
    options.Switch("--debug-cube", "adds the reference cube of orientation charts around the camera", &o.debugCube);
    options.Switch("--verbose", "says where the camera stands and the model's box, on stderr", &o.verbose);
    AddModuleOption(options, &o.module);
    return options;
}

bool IsPngName(const std::string& path) {
    std::string ext = fs::path(path).extension().string();
    // The cast matters: std::tolower is undefined for the negative values a plain char can hold.
    for (char& c : ext) c = char(std::tolower(static_cast<unsigned char>(c)));
    return ext == ".png";
}

// "" when a file can be made at the path; otherwise why not.
std::string CheckOutput(const std::string& path) {
    fs::path folder = fs::path(path).parent_path();
    // A bare "out.png" has no parent path; it goes into the current folder.
    if (folder.empty()) folder = ".";
    std::error_code error;
    // The error_code form does not throw, so a path that cannot be examined counts as no folder.
    if (!fs::is_directory(folder, error)) return "cannot write '" + path + "': no folder " + folder.string();
    // Only the folder is tested for writing here. A file that exists but cannot be overwritten
    // shows up at fopen in Deliver.
    if (::access(folder.c_str(), W_OK) != 0) return "cannot write '" + path + "': " + std::strerror(errno);
    if (fs::is_directory(path, error)) return "cannot write '" + path + "': it is a folder";
    return "";
}

// Where each model's picture goes; "" with the reason when the output
// cannot take them.
std::string Targets(const RenderOptions& o, const std::vector<std::string>& models, std::vector<std::string>& out) {
    std::error_code error;
    // A trailing slash means a folder even when none exists, so that the missing folder can be
    // reported below instead of a wrong file type.
    const bool folder = !o.out.empty() && (o.out.back() == '/' || fs::is_directory(o.out, error));
    if (o.out.empty()) return "no output given (-o OUT.png, -o FOLDER/ or -o -)";
    // Comes before the folder and file cases, so "-" is standard output even if a folder has that
    // name.
    if (o.out == "-") {
        if (models.size() > 1) return "-o - writes one picture; more than one model needs -o FOLDER/";
        out.assign(1, "-");
        return "";
    }
    if (!folder) {
        if (!IsPngName(o.out)) return "-o takes a .png file, a folder or - (not '" + o.out + "')";
        if (models.size() > 1) return "more than one model needs -o FOLDER/ (not '" + o.out + "')";
        out.assign(1, o.out);
        return CheckOutput(o.out);
    }
    if (!fs::is_directory(o.out, error)) return "cannot write into '" + o.out + "': no such folder";
    // Models from different folders can share a name: a/cup.3dmf and b/cup.3dmf both give cup.png.
    // That is refused before anything is drawn, since the second picture would replace the first.
    std::set<std::string> names;
    for (const std::string& model : models) {
        // The stem drops the last extension only: "cup.v2.3dmf" gives "cup.v2.png".
        const std::string name = (model.empty() ? std::string("scene") : fs::path(model).stem().string()) + ".png";
        if (!names.insert(name).second) return "two models would both write '" + name + "' into '" + o.out + "'";
        out.push_back((fs::path(o.out) / name).string());
    }
    // The targets share one folder, so the first stands for the rest in the folder checks. front()
    // relies on the list of models not being empty, which RunRender sees to.
    return CheckOutput(out.front());
}

// Seventeen significant digits bring a double back unchanged when the script reads it;
// std::to_string would stop at six decimals.
std::string Text(double value) {
    char text[64];
    std::snprintf(text, sizeof text, "%.17g", value);
    return text;
}

// What the script hands over, and what became of it. The pixels are taken
// from the view's own surface while its window is open: no copy of the
// picture is made unless a second pass needs the first one kept.
struct Delivery {
    // Borrowed from the caller, and set before the script can call Deliver.
    const RenderOptions* options = nullptr;
    std::string target;
    std::vector<uint8_t> kept;  // the first pass, for a transparent background
    // delivered means the script called render_deliver, written that the whole PNG went out; empty
    // leads to a warning only.
    bool delivered = false, written = false, empty = false;
    std::string problem;
};

// Goes from the Lua argument to the host object, its control slot and that slot's surface; null as
// soon as one of the first two is not found.
OsSurface* SurfaceOf(lua_State* L, int idx) {
    host::ObjectRef control = host::lua::ToObject(L, idx);
    host::ControlSlot* slot = control != nullptr ? host::Window::FindControl(control) : nullptr;
    return slot != nullptr ? OsWindow_Surface(slot->surface) : nullptr;
}

// Works only in closures made with the Delivery's address as first upvalue, as RenderOne makes
// them.
Delivery& DeliveryOf(lua_State* L) { return *static_cast<Delivery*>(lua_touserdata(L, lua_upvalueindex(1))); }

// Whether any pixel shows something other than the sky.
bool ShowsAnything(const OsSurface& s, uint32_t sky) {
    // Pixels lie in memory as blue, green, red and a fourth byte: 0xC8C8FF is looked for as 255,
    // 200, 200. The fourth byte is not compared.
    const uint8_t b = sky & 0xFF, g = (sky >> 8) & 0xFF, r = (sky >> 16) & 0xFF;
    for (int32_t y = 0; y < s.height; ++y) {
        // Each row starts at a multiple of rowBytes, which need not equal width times 4.
        const uint8_t* p = s.pixels + size_t(y) * size_t(s.rowBytes);
        for (int32_t x = 0; x < s.width; ++x, p += 4)
            if (p[0] != b || p[1] != g || p[2] != r) return true;
    }
    return false;
}

// render_keep(view): keeps the first pass's pixels.
int Keep(lua_State* L) {
    Delivery& d = DeliveryOf(L);
    if (OsSurface* s = SurfaceOf(L, 1)) {
        // Copies whole rows, padding included, so that one offset means the same pixel in both
        // passes when Deliver compares them.
        d.kept.resize(size_t(s->rowBytes) * size_t(s->height));
        std::memcpy(d.kept.data(), s->pixels, d.kept.size());
    }
    return 0;
}

// render_deliver(view): checks the picture and writes it as PNG.
int Deliver(lua_State* L) {
    Delivery& d = DeliveryOf(L);
    OsSurface* s = SurfaceOf(L, 1);
    // Set ahead of every check, so RenderOne can tell a script that never called from a call that
    // failed.
    d.delivered = true;
    if (s == nullptr || s->pixels == nullptr) {
        d.problem = "the view made no picture";
        return 0;
    }
    const RenderOptions& o = *d.options;
    // The reference cube would itself count as something shown, so with it the test could say
    // nothing about the model.
    d.empty = !o.debugCube && !ShowsAnything(*s, o.sky);
    uint8_t* out = s->pixels;
    // Both buffers are read at the same offsets, so their sizes must agree; otherwise, or without
    // a first pass, the picture is written opaque.
    if (!d.kept.empty() && d.kept.size() == size_t(s->rowBytes) * size_t(s->height)) {
        // What changed with the sky is background: it becomes transparent.
        for (size_t i = 0; i + 3 < d.kept.size(); i += 4) {
            // With sky 0xC8C8FF and matte 0x373700 a bare background pixel differs and is cleared,
            // while a face pixel is equal in both and gets alpha 255. Nothing lies between: a
            // pixel blended with the sky also differs and becomes fully transparent.
            uint8_t* p = &d.kept[i];
            const uint8_t* q = s->pixels + i;
            if (p[0] != q[0] || p[1] != q[1] || p[2] != q[2]) p[0] = p[1] = p[2] = p[3] = 0;
            else p[3] = 255;
        }
        out = d.kept.data();
    } else {
        // Starts at the first alpha byte and makes every pixel opaque, right in the view's
        // surface.
        for (size_t i = 3; i < size_t(s->rowBytes) * size_t(s->height); i += 4) s->pixels[i] = 255;
    }
    if (d.target == "-") {
        d.written = host::SavePng(out, s->width, s->height, s->rowBytes, stdout, &d.problem);
        return 0;
    }
    // Opened only once there is a picture, so a view that made none leaves an existing file alone.
    std::FILE* file = std::fopen(d.target.c_str(), "wb");
    if (file == nullptr) {
        d.problem = "cannot write '" + d.target + "': " + std::strerror(errno);
        return 0;
    }
    d.written = host::SavePng(out, s->width, s->height, s->rowBytes, file, &d.problem);
    // fclose writes out what is still buffered, so a full disk may show only here. It runs in
    // either case, and an earlier problem from SavePng keeps its own message.
    if (std::fclose(file) != 0 && d.written) {
        d.written = false;
        d.problem = "cannot write '" + d.target + "': " + std::strerror(errno);
    }
    // Nothing half written stays behind.
    if (!d.written) std::remove(d.target.c_str());
    return 0;
}

// RunRender turns kRefused into exit status 2 and kFailed, a script that broke or delivered
// nothing, into 1.
enum class Result { kWritten, kRefused, kFailed };

// Checks the file, runs the render script in a Lua runtime of its own, then judges the outcome in
// a fixed order: script error, failure named by the script, failed write, success with warnings.
Result RenderOne(const RenderOptions& o, const std::string& model, const std::string& target) {
    const std::string quoted = "'" + model + "'";
    std::string warning;
    if (!model.empty()) {
        ModelCheck check = CheckModelFile(model);
        if (!check.refusal.empty()) {
            Say(check.refusal);
            return Result::kRefused;
        }
        // Held back until the outcome is known: it either explains why nothing was drawn or
        // follows a written picture as a warning.
        warning = check.warning;
    }
    host::LuaOptions lua;
    // After the program name each entry is key=value text. The sky goes as a decimal number
    // (0xC8C8FF as 13158655) and the margin as a fraction (5 as about 0.05).
    lua.args = {"orvex render",
                "model=" + model,
                "width=" + std::to_string(o.width),
                "height=" + std::to_string(o.height),
                "wireframe=" + std::string(o.wireframe ? "1" : "0"),
                "both_sides=" + std::string(o.bothSides ? "1" : "0"),
                "edges=" + std::string(o.edges ? "1" : "0"),
                "debug_cube=" + std::string(o.debugCube ? "1" : "0"),
                "sky=" + std::to_string(o.sky),
                "yaw=" + Text(o.yaw),
                "pitch=" + Text(o.pitch),
                "up=" + o.up,
                "margin=" + Text(o.margin / 100),
                "framing=" + std::string(kFramingScript),
                "bundled=" + std::string(kBundledSceneScript)};
    // The second sky differs from the first in every channel.
    if (o.noBackground) lua.args.push_back("matte=" + std::to_string(o.sky ^ 0xFFFFFFu));
    std::string error, failure;
    // Declared outside the block below, so it outlives the runtime whose closures point at it.
    Delivery delivery;
    delivery.options = &o;
    delivery.target = target;
    bool ran;
    {
        host::LuaRuntime runtime(lua);
        lua_State* L = runtime.State();
        for (auto [name, fn] : {std::pair{"render_keep", &Keep}, std::pair{"render_deliver", &Deliver}}) {
            lua_pushlightuserdata(L, &delivery);
            lua_pushcclosure(L, fn, 1);
            lua_setglobal(L, name);
        }
        lua_register(L, "render_edge_shape", &EdgeShape);
        lua_register(L, "render_submit_edges", &SubmitEdges);
        ran = runtime.RunString(kRenderScript, "=orvex render", &error);
        // lua_getglobal pushes a value of whatever type, so the pop is unconditional; the text is
        // copied first, as Lua may free it afterwards.
        if (lua_getglobal(L, "render_failure") == LUA_TSTRING) failure = lua_tostring(L, -1);
        lua_pop(L, 1);
        if (o.verbose) {
            if (lua_getglobal(L, "render_framing") == LUA_TSTRING)
                Say((model.empty() ? std::string("the scene") : quoted) + ": " + lua_tostring(L, -1));
            lua_pop(L, 1);
        }
        ReleaseEdgeShape();
        // A script that ends normally without delivering would otherwise reach the write check
        // below with no problem text to print.
        if (ran && failure.empty() && !delivery.delivered) {
            ran = false;
            error = "the script delivered no picture";
        }
    }
    if (!ran) {
        Say(error);
        return Result::kFailed;
    }
    if (!failure.empty()) {
        // An early end that left nothing to draw is the reason there is nothing.
        Say(warning.empty() ? quoted + " " + failure : warning + "; nothing before it could be drawn");
        return Result::kRefused;
    }
    if (!delivery.written) {
        Say(delivery.problem);
        return Result::kRefused;
    }
    if (!warning.empty()) Say("warning: " + warning + "; drew what was read");
    if (delivery.empty)
        Say("warning: the picture of " + (model.empty() ? std::string("the scene") : quoted) +
            " shows nothing of it (its faces may all point away); try another --yaw or --both-sides");
    // With "-" the PNG itself is on standard output, and this line would end up behind its bytes.
    if (target != "-") std::printf("orvex render: wrote %s (%ldx%ld)\n", target.c_str(), o.width, o.height);
    return Result::kWritten;
}

}  // namespace

// Options, targets, memory and module choice are settled before the module is loaded, so those
// refusals cost no rendering. One loaded host then serves all the models in turn.
int RunRender(const Args& args) {
    RenderOptions o;
    Options options = MakeOptions(o);
    switch (options.Parse(args)) {
        case Options::Outcome::kHelp: std::fputs(options.Help().c_str(), stdout); return 0;
        case Options::Outcome::kRefused: Say(options.Error() + "; see orvex render --help"); return 2;
        case Options::Outcome::kRun: break;
    }
    std::vector<std::string> models = options.Operands();
    if (models.empty()) models.push_back("");  // the bundled scene
    std::vector<std::string> targets;
    if (std::string problem = Targets(o, models, targets); !problem.empty()) {
        Say(problem);
        return 2;
    }
    // One check is enough, as every picture has the same size and they are drawn one after
    // another.
    if (std::string problem = PictureMemoryProblem(o.width, o.height); !problem.empty()) {
        Say(problem);
        return 2;
    }
    const std::optional<std::string> module = ChosenModule(o.module);
    if (!module) return 2;
    host::Host& host = host::Host::Reset();
    std::string error;
    if (!host.Load(*module, &error)) {
        Say("cannot load module '" + *module + "': " + error);
        return 1;
    }
    // A failure outranks a refusal in whatever order they come: refused, failed, refused gives 2,
    // then 1, and stays 1. A written picture leaves the status alone.
    int status = 0;
    for (size_t i = 0; i < models.size(); ++i) {
        const Result r = RenderOne(o, models[i], targets[i]);
        if (r == Result::kFailed) status = 1;
        else if (r == Result::kRefused && status == 0) status = 2;
    }
    return status;
}

}  // namespace orvex::tool
