// What the engine's reader finds in a model file before it is drawn: whether
// the bytes are a model it reads, and whether they stop short. The reader
// decides; this only words its answer for the user, in one place for every
// command that opens models.
#pragma once

#include <string>

namespace orvex::tool {

// The extensions that name a 3DMF file, lower case, space-separated.
inline constexpr const char kMetafileExtensions[] = "3dmf 3dm q3d b3d";

struct ModelCheck {
    // Refused: nothing can be drawn ("'X' is not a 3DMF file (...)"), with
    // the message; otherwise "".
    std::string refusal;
    // Drawn, with a warning for the user ("'X' ends early at byte N of M");
    // otherwise "".
    std::string warning;
};

// Reads the file at path through the engine's reader (framing each object,
// building none); a file that is no 3DMF and not named as one, through the
// engine's importer. The engine is started for the check and stopped after it.
ModelCheck CheckModelFile(const std::string& path);

}  // namespace orvex::tool
