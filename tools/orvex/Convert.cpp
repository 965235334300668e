// `orvex convert IN OUT` and `orvex convert IN... -o FOLDER/`: models
// written in the format OUT's extension names. The engine does the
// conversion; this parses the options and words what went wrong.
#include <cstdio>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "Commands.h"
#include "Options.h"
#include "Q3Engine.h"

namespace orvex::tool {
namespace {

namespace fs = std::filesystem;

struct ConvertOptions {
    bool text = false, littleEndian = false, quiet = false;
    // An empty out means that -o was not given, which is how Targets tells the IN OUT form from
    // the folder form.
    std::string out, format;
};

// Names the set bits from the lowest up, joined by commas: a mask of 5 gives the names for 1 and
// 4. Bits from kQ3ExportLeftOutCount on are passed over.
std::string LeftOutWords(TQ3Uns32 mask) {
    std::string words;
    for (int i = 0; i < kQ3ExportLeftOutCount; ++i)
        if (mask & (1u << i)) {
            if (!words.empty()) words += ", ";
            words += Q3Export_GetLeftOutName(1u << i);
        }
    return words;
}

// Where each input goes; "" with the reason when the command line cannot be followed.
std::string Targets(const ConvertOptions& o, std::vector<std::string> operands,
                    std::vector<std::pair<std::string, std::string>>& jobs) {
    if (o.out.empty()) {
        if (operands.size() != 2) return "give IN OUT, or IN... -o FOLDER/";
        jobs.push_back({operands[0], operands[1]});
        return "";
    }
    if (operands.empty()) return "no model to convert";
    std::error_code error;
    // The error_code overload reports failure as false instead of throwing. The folder has to
    // exist already; it is not created here.
    if (!fs::is_directory(o.out, error)) return "cannot write into '" + o.out + "': no such folder";
    if (o.format.empty()) return "-o FOLDER/ needs --to EXT (3dmf, glb, gltf, obj, ply, stl)";
    // Holds the file names given out so far. With --to glb, a/tower.3dmf and b/tower.obj both
    // become tower.glb, and the second insert refuses the whole command before a model is
    // converted.
    std::set<std::string> names;
    for (const std::string& in : operands) {
        // stem() drops the last extension only, so ship.v2.3dmf becomes ship.v2.glb.
        const std::string name = fs::path(in).stem().string() + "." + o.format;
        if (!names.insert(name).second) return "two models would both write '" + name + "' into '" + o.out + "'";
        jobs.push_back({in, (fs::path(o.out) / name).string()});
    }
    return "";
}

}  // namespace

int RunConvert(const Args& args) {
    ConvertOptions o;
    Options options("orvex convert", "IN OUT | IN... -o FOLDER/ --to EXT",
                    "Writes models in the format OUT's extension names: .3dmf, .glb, .gltf, .obj, .ply, .stl.");
    options.Switch("--text", "3DMF: the text form", &o.text);
    options.Switch("--little-endian", "3DMF: binary little-endian (big-endian otherwise)", &o.littleEndian);
    options.Switch("-q,--quiet", "say nothing on success", &o.quiet);
    options.Value("-o,--output", "FOLDER/", "write every input into this folder", "", [&o](const std::string& v) {
        o.out = v;
        return std::string();
    });
    options.Value("--to", "EXT", "the format written into -o FOLDER/ (3dmf, glb, gltf, obj, ply, stl)", "",
                  [&o](const std::string& v) {
                      // Accepts .glb as well as glb. A lone dot is kept as it is, and an empty
                      // value counts as no --to at all when Targets checks it.
                      o.format = v.size() > 1 && v[0] == '.' ? v.substr(1) : v;
                      return std::string();
                  });
    switch (options.Parse(args)) {
        case Options::Outcome::kHelp: std::fputs(options.Help().c_str(), stdout); return 0;
        case Options::Outcome::kRefused:
            std::fprintf(stderr, "orvex convert: %s; see orvex convert --help\n", options.Error().c_str());
            return 2;
        case Options::Outcome::kRun: break;
    }
    if (o.text && o.littleEndian) {
        std::fprintf(stderr, "orvex convert: --text and --little-endian do not go together\n");
        return 2;
    }
    // All targets are settled before the engine starts, so a command line that is refused leaves
    // no half-finished batch behind.
    std::vector<std::pair<std::string, std::string>> jobs;
    const std::string problem = Targets(o, options.Operands(), jobs);
    if (!problem.empty()) {
        std::fprintf(stderr, "orvex convert: %s; see orvex convert --help\n", problem.c_str());
        return 2;
    }
    if (Q3Initialize() != kQ3Success) {
        std::fprintf(stderr, "orvex convert: the engine did not start\n");
        return 1;
    }
    // With neither option the flags are 0, which for 3DMF means big-endian binary. Both bits are
    // never set together, since that pair was refused above.
    const TQ3Uns32 flags = (o.text ? kQ3ExportOptionText : 0) | (o.littleEndian ? kQ3ExportOptionLittleEndian : 0);
    int status = 0;
    // One model that fails does not stop the rest: its message goes to stderr, and status stays 1
    // even if later models succeed. The report starts zeroed for each job, so no counts carry
    // over.
    for (const auto& [in, out] : jobs) {
        TQ3ExportReport report{};
        if (Q3Model_Convert(in.c_str(), out.c_str(), flags, &report) != kQ3Success) {
            std::fprintf(stderr, "orvex convert: %s\n", report.message);
            status = 1;
            continue;
        }
        if (o.quiet) continue;
        // The line is put together in pieces, for example a.3dmf -> a.glb (FORMAT, 12 triangles, 2
        // textures), and a count of zero is left out.
        std::printf("%s -> %s (%s", in.c_str(), out.c_str(), report.format);
        if (report.numTriangles) std::printf(", %llu triangles", static_cast<unsigned long long>(report.numTriangles));
        if (report.numTextures) std::printf(", %u textures", report.numTextures);
        std::printf(")");
        if (report.leftOut) std::printf("; left out: %s", LeftOutWords(report.leftOut).c_str());
        std::printf("\n");
    }
    // Failed jobs reach this too, as the loop continues past them, so each successful
    // Q3Initialize() here is matched by one Q3Exit().
    Q3Exit();
    return status;
}

}  // namespace orvex::tool
