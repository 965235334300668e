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

// False, with why, for OBJ text the library's OBJ reader would read past its
// arrays for: colours given for some points and not others, a face corner
// naming a point, UV or normal the file does not give (or index 0), or a
// face whose corners name different parts.
bool ObjTextSound(const uint8_t* bytes, size_t size, std::string& why);

// False, with why, for an OFF file (bytes beginning "OFF") that claims more
// points or faces than fileSize bytes can hold (the library's OFF reader
// allocates for what the header claims) or, when the bytes are the whole
// file, whose faces name points it does not give.
bool OffSound(const uint8_t* bytes, size_t size, uint64_t fileSize, std::string& why);

// Whether the library would take the bytes for OFF (its first three letters,
// in any case) or for OBJ (a line of its first bytes starting like one),
// whatever the file is named: its readers choose by content too.
bool StartsLikeOff(const uint8_t* bytes, size_t size);
bool LooksLikeObj(const uint8_t* bytes, size_t size);

// Every guard above that applies: bytes are the file's start (or all of it),
// fileSize its whole size; the OBJ guard runs when obj (on the whole text).
bool InputSound(const uint8_t* bytes, size_t size, uint64_t fileSize, bool obj, std::string& why);

// The library's readers make meshes without faces for point clouds (and
// without anything for empty solids), which its validation refuses. Those
// meshes can only be points, which the engine leaves out anyway: they are
// removed from the scene and the nodes' indices follow. True when a removed
// mesh held points.
bool RemoveFacelessMeshes(aiScene& scene);

}  // namespace q3::import
