/*
 * Builds the text of a C++ source file in memory and leaves the writing to the caller. The same
 * input gives the same text, which cubegen's --check relies on when it compares a file with it
 * byte for byte.
 */
#include "ModelSource.h"

#include <cstdio>

namespace orvex::cubegen {

std::string ModelSource(const std::vector<uint8_t>& packed, uint32_t unpackedLength) {
    std::string out =
        "// The reference cube's 3DMF model, packed. Written by tools/cubegen; do not\n"
        "// edit. Regenerate with: cmake --build build --target cube_model\n"
        "#include \"control/DebugCube.h\"\n"
        "\n"
        "namespace orvex {\n"
        "\n";
    out += "// " + std::to_string(packed.size()) + " bytes, unpacking to " + std::to_string(unpackedLength) + ".\n";
    out += "const uint8_t DebugCubeModel[] = {\n";
    constexpr size_t kPerLine = 16;
    // Twenty bytes give a row of 16 and a row of 4; the inner bound on packed.size() ends the
    // short row.
    for (size_t i = 0; i < packed.size(); i += kPerLine) {
        out += "   ";
        for (size_t j = i; j < packed.size() && j < i + kPerLine; ++j) {
            char hex[8];
            std::snprintf(hex, sizeof hex, " 0x%02x,", packed[j]);
            out += hex;
        }
        out += "\n";
    }
    out +=
        "};\n"
        "const size_t DebugCubeModelLength = sizeof DebugCubeModel;\n"
        "\n"
        "}  // namespace orvex\n";
    return out;
}

}  // namespace orvex::cubegen
