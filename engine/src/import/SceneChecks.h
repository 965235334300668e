// Checks around the library's own reading: a guard on the few inputs known
// to bring its readers down before they parse them, and the step that lets
// its validation accept what its own readers make of point clouds.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

struct aiScene;

namespace q3::import {

// False, with why, for a PLY file (bytes beginning "ply") whose header is not
// well formed: the library's PLY reader trusts its header's lines. Any other
// file passes.
bool PlyHeaderSound(const uint8_t* bytes, size_t size, std::string& why);

// The library's readers make meshes without faces for point clouds (and
// without anything for empty solids), which its validation refuses. Those
// meshes can only be points, which the engine leaves out anyway: they are
// removed from the scene and the nodes' indices follow. True when a removed
// mesh held points.
bool RemoveFacelessMeshes(aiScene& scene);

}  // namespace q3::import
