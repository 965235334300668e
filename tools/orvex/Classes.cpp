// `orvex classes`: lists what the module registers, as the host sees it.
#include <cstdio>

#include "Commands.h"
#include "Options.h"
#include "Host.h"

namespace orvex::tool {
namespace {

using host::ClassInfo;

std::string Access(bool readable, bool writable) {
    if (readable && writable) return "read/write";
    if (readable) return "read-only";
    if (writable) return "write-only";
    return "no access";
}

// Prints a heading line and then indented members, such as a property line ending in read-only,
// "Group" when the property can only be read and has a group.
void PrintClass(const ClassInfo& cls) {
    std::printf("%s %s", cls.isControl ? "control" : "class", cls.name.c_str());
    if (cls.super != nullptr) std::printf(" inherits %s", cls.super->name.c_str());
    std::printf("\n");
    for (const auto& p : cls.properties) {
        std::printf("  property %s as %s, %s", p.name.c_str(), p.type.c_str(), Access(p.readable, p.writable).c_str());
        if (!p.group.empty()) std::printf(", \"%s\"", p.group.c_str());
        std::printf("\n");
    }
    for (const auto& m : cls.methods) {
        std::printf("  method %s%s\n", m.row->declaration, m.assignable ? ", assignable" : "");
    }
    for (const auto& e : cls.events) std::printf("  event %s\n", e.row->declaration);
    // A class may come without a definition, so the pointer is checked before its event instances
    // are listed.
    if (cls.classDef != nullptr) {
        for (int32_t i = 0; i < cls.classDef->eventInstanceCount; ++i)
            std::printf("  handles %s\n", cls.classDef->eventInstances[i].name);
    }
}

}  // namespace

// Status 2 stands for a command line or module path that is refused, 1 for a module that fails to
// load. Both kinds of refusal come before the host is touched.
int RunClasses(const Args& given) {
    std::optional<std::string> moduleText;
    Options parser("orvex classes", "", "Lists every class and control the module registers, with its members.");
    AddModuleOption(parser, &moduleText);
    switch (parser.Parse(given)) {
        case Options::Outcome::kHelp: std::fputs(parser.Help().c_str(), stdout); return 0;
        case Options::Outcome::kRefused: std::fprintf(stderr, "orvex classes: %s\n", parser.Error().c_str()); return 2;
        case Options::Outcome::kRun: break;
    }
    if (!parser.Operands().empty()) {
        std::fprintf(stderr, "orvex classes: unexpected argument '%s'\n", parser.Operands().front().c_str());
        return 2;
    }
    // ChosenModule has already put its reason on stderr, so only the status is left to give.
    std::optional<std::string> module = ChosenModule(moduleText);
    if (!module) return 2;
    host::Host& h = host::Host::Reset();
    std::string error;
    // The result is kept rather than acted on at once: whatever classes the host holds after a
    // failed load are still listed on stdout, and the error follows on stderr with status 1.
    bool loaded = h.Load(*module, &error);
    for (const ClassInfo* cls : h.Classes()) PrintClass(*cls);
    if (!loaded) {
        std::fprintf(stderr, "orvex classes: %s\n", error.c_str());
        return 1;
    }
    return 0;
}

}  // namespace orvex::tool
