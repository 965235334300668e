// The orvex command-line program: `orvex COMMAND [ARGS...]`.
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "Commands.h"
#include "Options.h"

namespace orvex::tool {

// Reports an empty path itself, so a caller that gets nullopt only has to stop. "mod.so" becomes
// "./mod.so"; "lib/mod.so" stays as it is.
std::optional<std::string> ModulePath(const std::string& value) {
    if (value.empty()) {
        std::fprintf(stderr, "orvex: --module needs a path\n");
        return std::nullopt;
    }
    // dlopen searches the library path for a bare name; the user meant the file here.
    return value.find('/') == std::string::npos ? "./" + value : value;
}

// Takes the first --module in either spelling out of args; without one the environment decides,
// then the built-in default.
std::optional<std::string> TakeModulePath(Args& args) {
    for (size_t i = 0; i < args.size(); ++i) {
        // A --module at the very end has no value to take and stays in args.
        if (args[i] == "--module" && i + 1 < args.size()) {
            std::string value = args[i + 1];
            // The value was copied first because erasing destroys or shifts the strings.
            args.erase(args.begin() + long(i), args.begin() + long(i) + 2);
            return ModulePath(value);
        }
        if (args[i].rfind("--module=", 0) == 0) {
            std::string value = args[i].substr(9);
            args.erase(args.begin() + long(i));
            return ModulePath(value);
        }
    }
    // A variable set to nothing counts as unset, unlike an empty --module.
    if (const char* env = std::getenv("ORVEX_MODULE"); env != nullptr && *env != '\0') return ModulePath(env);
    return std::string(ORVEX_DEFAULT_MODULE);
}

// The reader keeps the pointer, so text must live as long as options are parsed. Empty text is
// accepted here and refused in ModulePath.
void AddModuleOption(Options& options, std::optional<std::string>* text) {
    options.Value("--module", "PATH", "another build of the module (a bare name is a file here)",
                  "the one built beside orvex", [text](const std::string& v) {
                      *text = v;
                      return std::string();
                  });
}

std::optional<std::string> ChosenModule(const std::optional<std::string>& text) {
    if (text) return ModulePath(*text);
    // With no arguments to search, only the environment and the default remain.
    Args none;
    return TakeModulePath(none);
}

}  // namespace orvex::tool

namespace {

void Usage(FILE* out) {
    std::fprintf(out, "usage:\n");
    for (const auto& c : orvex::tool::Commands()) std::fprintf(out, "  %s\n", c.usage);
    std::fprintf(out, "  orvex --version\n`orvex COMMAND --help` lists a command's options.\n");
}

}  // namespace

int main(int argc, char** argv) {
    // Without a command the usage is an error, on stderr with status 2; when asked for, it is
    // output with status 0.
    if (argc < 2 || std::strcmp(argv[1], "--help") == 0 || std::strcmp(argv[1], "-h") == 0) {
        Usage(argc < 2 ? stderr : stdout);
        return argc < 2 ? 2 : 0;
    }
    if (std::strcmp(argv[1], "--version") == 0) {
        const char* commit = ORVEX_COMMIT;
        std::printf("orvex %s%s%s\n", ORVEX_RELEASE, *commit ? " " : "", commit);
        return 0;
    }
    // The command gets only what follows its name, possibly nothing, and its return value becomes
    // the exit status.
    orvex::tool::Args args(argv + 2, argv + argc);
    for (const auto& c : orvex::tool::Commands()) {
        if (std::strcmp(c.name, argv[1]) == 0) return c.run(args);
    }
    std::fprintf(stderr, "orvex: unknown command '%s'\n", argv[1]);
    Usage(stderr);
    return 2;
}
