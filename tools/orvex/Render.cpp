// `orvex render [MODEL.3dmf] -o OUT.png [--size WxH] [--wireframe]
// [--sky 0xRRGGBB] [--yaw DEG] [--pitch DEG] [--debug-cube]`: a model (or
// the bundled scene) in a view of its own, framed by the camera, captured
// through the view and written as PNG. Everything the user can mend (bad
// arguments, a missing or unreadable model, a model without geometry, an
// output that cannot be written) is one line on stderr and exit status 2,
// with nothing written.
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <optional>
#include <string>

#include <sys/stat.h>
#include <unistd.h>

#include <lua.hpp>

#include "Commands.h"
#include "EmbeddedScripts.h"
#include "Host.h"
#include "LuaRuntime.h"
#include "OsWindows.h"

namespace orvex::tool {
namespace {

// The largest window the host makes.
constexpr long kMaxSide = 16384;

// The initial values are the defaults for options not given. The output has none: ParseOptions
// refuses an empty one.
struct RenderOptions {
    std::string model;  // empty: the bundled scene
    std::string out;
    long width = 640, height = 480;
    bool wireframe = false;
    bool debugCube = false;
    long sky = 0xC8C8FF;
    double yaw = 30, pitch = 20;
};

// Returns the status as well, so that a caller can report and leave in one statement.
int Fail(const std::string& message) {
    std::fprintf(stderr, "orvex render: %s\n", message.c_str());
    return 2;
}

// Accepts the text only if strtol consumes all of it, so "12px" is refused. Signs and leading
// blanks do pass, which is why callers check the range themselves.
std::optional<long> WholeNumber(const std::string& text, int base) {
    // Without this test an empty text would read as 0, as the end pointer would already stand on
    // the terminator.
    if (text.empty()) return std::nullopt;
    // strtol sets errno on overflow but does not clear it on success, so an older error would look
    // like a failure.
    errno = 0;
    char* end = nullptr;
    long value = std::strtol(text.c_str(), &end, base);
    if (errno != 0 || *end != '\0') return std::nullopt;
    return value;
}

std::optional<double> Degrees(const std::string& text) {
    if (text.empty()) return std::nullopt;
    char* end = nullptr;
    double value = std::strtod(text.c_str(), &end);
    // strtod also reads "inf" and "nan", and turns "1e400" into infinity; isfinite refuses all
    // three.
    if (*end != '\0' || !std::isfinite(value) || std::fabs(value) > 1e6) return std::nullopt;
    return value;
}

// "640x480" splits at index 3 into "640" and "480". In "1x2x3" the second part is "2x3", which
// WholeNumber refuses. The results are set only once both sides have passed, so a failure leaves
// the defaults alone.
bool ParseSize(const std::string& text, long& width, long& height) {
    size_t x = text.find_first_of("xX");
    if (x == std::string::npos) return false;
    std::optional<long> w = WholeNumber(text.substr(0, x), 10), h = WholeNumber(text.substr(x + 1), 10);
    if (!w || !h || *w < 1 || *h < 1 || *w > kMaxSide || *h > kMaxSide) return false;
    width = *w;
    height = *h;
    return true;
}

// "" when the options are sound; otherwise what is wrong with them.
std::string ParseOptions(Args args, RenderOptions& options) {
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        // Takes the next argument as the option's value and moves i onto it, so the loop does not
        // read it again as an option or model. It does not look at the value, so one that begins
        // with a dash is taken too. False when no argument is left.
        auto value = [&](std::string& into) {
            if (i + 1 >= args.size()) return false;
            into = args[++i];
            return true;
        };
        std::string v;
        if (a == "-o" || a == "--output") {
            if (!value(options.out) || options.out.empty()) return "-o needs a file name";
        } else if (a == "--size") {
            if (!value(v) || !ParseSize(v, options.width, options.height))
                return "--size needs WxH, each side 1 to " + std::to_string(kMaxSide);
        } else if (a == "--sky") {
            std::optional<long> sky;
            // The prefix is optional: "0xC8C8FF" and "C8C8FF" give the same colour. With no value,
            // sky stays empty and the next line refuses it.
            if (value(v)) sky = WholeNumber(v.rfind("0x", 0) == 0 || v.rfind("0X", 0) == 0 ? v.substr(2) : v, 16);
            if (!sky || *sky < 0 || *sky > 0xFFFFFF) return "--sky needs a colour 0xRRGGBB";
            options.sky = *sky;
        } else if (a == "--yaw" || a == "--pitch") {
            std::optional<double> degrees;
            if (value(v)) degrees = Degrees(v);
            if (!degrees) return a + " needs a number of degrees";
            (a == "--yaw" ? options.yaw : options.pitch) = *degrees;
        } else if (a == "--wireframe") {
            options.wireframe = true;
        } else if (a == "--debug-cube") {
            // Options may stand before or after the model, as the loop sorts each argument by
            // itself. A lone "-" is no option and counts as a model name.
            options.debugCube = true;
        } else if (a.size() > 1 && a[0] == '-') {
            return "unknown option '" + a + "'";
        } else if (options.model.empty()) {
            options.model = a;
        } else {
            return "more than one model given ('" + options.model + "', '" + a + "')";
        }
    }
    if (options.out.empty()) return "no output file given (-o OUT.png)";
    return "";
}

// "" when the model can be read; otherwise why not.
std::string CheckModel(const std::string& path) {
    // stat comes first so that a missing file is reported with its own errno text. Folders need
    // their own test, because access can find a folder readable too.
    struct stat info{};
    if (::stat(path.c_str(), &info) != 0) return "cannot read model '" + path + "': " + std::strerror(errno);
    if (S_ISDIR(info.st_mode)) return "cannot read model '" + path + "': it is a folder";
    if (::access(path.c_str(), R_OK) != 0) return "cannot read model '" + path + "': " + std::strerror(errno);
    if (info.st_size == 0) return "model '" + path + "' holds no geometry";
    return "";
}

// "" when a file can be made at the path; otherwise why not.
std::string CheckOutput(const std::string& path) {
    // A bare name such as "out.png" has no parent path, which means the current folder.
    std::filesystem::path folder = std::filesystem::path(path).parent_path();
    if (folder.empty()) folder = ".";
    // With an error_code, is_directory answers false on failure instead of throwing.
    std::error_code error;
    if (!std::filesystem::is_directory(folder, error)) return "cannot write '" + path + "': no folder " + folder.string();
    if (::access(folder.c_str(), W_OK) != 0) return "cannot write '" + path + "': " + std::strerror(errno);
    if (std::filesystem::is_directory(path, error)) return "cannot write '" + path + "': it is a folder";
    return "";
}

// Seventeen significant digits are enough for a double to read back as exactly the same value.
std::string Number(double value) {
    char text[64];
    std::snprintf(text, sizeof text, "%.17g", value);
    return text;
}

}  // namespace

// Arguments, model and output folder are all checked before the host is reset and the module
// loaded, so a mistake there costs no load.
int RunRender(const Args& given) {
    Args args = given;
    const std::optional<std::string> module = TakeModulePath(args);
    if (!module) return 2;
    const std::string& modulePath = *module;
    RenderOptions options;
    if (std::string problem = ParseOptions(args, options); !problem.empty())
        return Fail(problem + "; usage: " + kRenderUsage);
    if (!options.model.empty()) {
        if (std::string problem = CheckModel(options.model); !problem.empty()) return Fail(problem);
    }
    if (std::string problem = CheckOutput(options.out); !problem.empty()) return Fail(problem);

    host::Host& host = host::Host::Reset();
    std::string error;
    if (!host.Load(modulePath, &error)) {
        std::fprintf(stderr, "orvex render: cannot load module '%s': %s\n", modulePath.c_str(), error.c_str());
        return 1;
    }
    host::LuaOptions lua;
    // The script receives these by position, so their order must match what it reads. All are
    // strings: flags are "1" or "0", the sky is decimal (0xC8C8FF becomes "13158655"), and an
    // empty model selects the bundled scene, whose text comes last.
    lua.args = {"orvex render",
                options.model,
                options.out,
                std::to_string(options.width),
                std::to_string(options.height),
                options.wireframe ? "1" : "0",
                std::to_string(options.sky),
                Number(options.yaw),
                Number(options.pitch),
                options.debugCube ? "1" : "0",
                kBundledSceneScript};
    std::string failure;
    bool ran;
    {
        // The inner block destroys the runtime before any result is reported.
        host::LuaRuntime runtime(lua);
        ran = runtime.RunString(kRenderScript, "=orvex render", &error);
        lua_State* L = runtime.State();
        // The script reports a problem the user can mend by setting this global to a string; any
        // other type leaves failure empty. The text is copied because Lua owns the original, which
        // goes with the state.
        if (lua_getglobal(L, "render_failure") == LUA_TSTRING) failure = lua_tostring(L, -1);
        lua_pop(L, 1);
    }
    // A script that fails outright gives 1, and this is tested before the failure text, which
    // gives 2.
    if (!ran) {
        std::fprintf(stderr, "orvex render: %s\n", error.c_str());
        return 1;
    }
    if (!failure.empty()) return Fail(failure);
    std::printf("orvex render: wrote %s (%ldx%ld)\n", options.out.c_str(), options.width, options.height);
    return 0;
}

}  // namespace orvex::tool
