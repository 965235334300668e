// The library's read of a model, run in a child process: its readers are not
// ours and fuzzing keeps finding inputs that crash them, so a crash, a hang
// or a runaway allocation there ends the child, never the caller. The child
// reads and post-processes the scene and hands it back in the library's own
// binary dump, which the caller's importer reads again.
#pragma once

#include <cstdint>
#include <string>

#include <assimp/Importer.hpp>
#include <assimp/scene.h>

namespace q3::import {

struct IsolatedRead {
    const aiScene* scene = nullptr;  // owned by the importer; null when the read failed
    bool facelessRemoved = false;    // the child left out meshes of points or lines only
    std::string error;               // why the read failed, one line
};

// Reads name through the importer's file system with postProcessing, in a
// child; inputBytes (the model's size) scales the time and memory it is given.
IsolatedRead ReadIsolated(Assimp::Importer& importer, const std::string& name, unsigned postProcessing,
                          uint64_t inputBytes);

}  // namespace q3::import
