// The library's read of a model, run in a child process: its readers are not
// ours and fuzzing keeps finding inputs that crash them, so a crash, a hang
// or a runaway allocation there ends the child, never the caller. The child
// reads and post-processes the scene and writes its compact dump (SceneDump.h)
// into shared memory, which the caller maps and builds engine objects from.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include <assimp/Importer.hpp>

#include "Q3Import.h"
#include "import/ModelFiles.h"
#include "import/SceneDump.h"

namespace q3::import {

struct IsolatedRead {
    std::shared_ptr<const uint8_t> dump;  // the dump, mapped read-only; null when the read failed
    size_t size = 0;
    std::string error;           // why the read failed, one line
    bool libraryFailed = false;  // the child crashed, ran out of time or memory (rather than refusing)
    // Waits for the child when it goes: the dump is handed over before the
    // child has exited, so that the caller builds from it meanwhile.
    std::shared_ptr<void> reaper;
};

// The child's steps, wherever they run: reads name through the importer's
// file system, leaves out meshes of points, post-processes, and writes the
// dump into out; false with the reason (one line) when the model is refused.
bool ReadAndDump(Assimp::Importer& importer, const std::string& name, unsigned postProcessing,
                 const ModelFiles& files, dump::Buffer& out, std::string& error);

// ReadAndDump in a child; inputBytes (the model's size) scales the time and
// memory it is given.
IsolatedRead ReadIsolated(Assimp::Importer& importer, const std::string& name, unsigned postProcessing,
                          uint64_t inputBytes, const ModelFiles& files);

// Q3Import_ReadMemory, saying whether the library failed on the model (crashed,
// ran out of time or memory) rather than refused it; with inProcess the
// child's steps run in this process instead, unisolated: that is for fuzzing
// them with the fuzzer's instrumentation, never for reading models.
TQ3GroupObject ReadMemoryModel(const unsigned char* data, TQ3Uns32 size, const char* extension,
                               TQ3ImportReport* report, bool inProcess, bool* libraryFailed);

}  // namespace q3::import
