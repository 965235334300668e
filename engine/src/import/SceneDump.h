// The compact dump of an imported model: what the child that ran the library
// hands the caller, and all the caller builds engine objects from. Its layout
// is declared here alone, written by WriteSceneDump (in the child, which makes
// every decision about the library's scene: what is left out, which values are
// not finite, which material and texture a mesh shows) and read by
// ReadSceneDump (in the caller, which trusts none of it: every count, offset
// and index is checked before anything is built).
//
// A dump is one block of bytes: a Header at offset 0, then arrays, each named
// by a Range (its offset from the block's start, a multiple of 8, and its
// count of elements). Engine types are stored as the engine lays them out, so
// the caller hands them to the engine in place.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "Q3Engine.h"
#include "Q3Import.h"

struct aiScene;

namespace q3::import {

class ModelFiles;

namespace dump {

constexpr char kMagic[8] = {'O', 'R', 'V', 'X', 'D', 'M', 'P', '1'};
constexpr uint32_t kNone = UINT32_MAX;  // no material, no texture
constexpr size_t kAlign = 8;
// Nodes nested deeper than this make the model refused.
constexpr int kMaxNodeDepth = 256;

struct Range {
    uint64_t offset;
    uint64_t count;
};

struct Header {
    char magic[8];
    uint64_t size;     // the whole dump's bytes
    uint32_t leftOut;  // TQ3ImportLeftOutMasks the child found
    uint32_t unused;
    Range meshes;      // Mesh
    Range materials;   // Material
    Range textures;    // Texture
    Range nodes;       // Node; node 0 is the root
};

struct Mesh {
    Range points;     // TQ3Point3D, at least one
    Range triangles;  // TQ3TriMeshTriangleData, at least one, each index below points.count
    Range normals;    // TQ3Vector3D: none or one per point
    Range uvs;        // TQ3Param2D: none or one per point
    Range colors;     // TQ3ColorRGB: none or one per point
    uint32_t material;  // index into materials, or kNone
    uint32_t unused;
};

enum MaterialHas : uint32_t {
    kHasDiffuse = 1 << 0,
    kHasSpecular = 1 << 1,
    kHasSpecularControl = 1 << 2,
    kHasTransparency = 1 << 3,
};

struct Material {
    uint32_t has;      // MaterialHas
    uint32_t texture;  // index into textures, or kNone
    TQ3ColorRGB diffuse, specular, transparency;
    float specularControl;
};

struct Texture {
    uint32_t width, height;  // within kMaxTextureSide and kMaxTexturePixels
    Range pixels;            // bytes, ARGB32 big-endian, rows top-down: width * height * 4
};

struct Node {
    Range meshes;    // uint32_t mesh indices
    Range children;  // uint32_t node indices, each above this node's, each node a child once
    uint32_t hasTransform;
    uint32_t unused;
    TQ3Matrix4x4 transform;  // as the engine applies it (to row vectors)
};

// Where the dump is written: a block that grows on demand. The child's is
// shared memory the caller maps; tests and fuzzing use the heap.
class Buffer {
public:
    virtual ~Buffer() = default;
    uint8_t* Data() const { return data_; }
    size_t Size() const { return size_; }
    // Room for bytes more at the end, 8-aligned; its offset, or SIZE_MAX when
    // no memory is left. Pointers into the block are invalid after it.
    size_t Append(size_t bytes);
    // Makes room for bytes in all at once (an estimate; Append still grows past it).
    void Expect(size_t bytes) {
        if (bytes > capacity_) Reserve(bytes);
    }
    // Drops what follows offset (the unused end of an array written short).
    void Truncate(size_t offset) {
        if (offset < size_) size_ = offset;
    }

protected:
    // Makes the block hold at least capacity bytes, setting data_ and capacity_.
    virtual bool Reserve(size_t capacity) = 0;
    uint8_t* data_ = nullptr;
    size_t size_ = 0;
    size_t capacity_ = 0;
};

// A dump on the heap, for a read that stays in the caller's process.
class HeapBuffer final : public Buffer {
protected:
    bool Reserve(size_t capacity) override;

private:
    std::vector<uint8_t> bytes_;
};

}  // namespace dump

// The dump of the library's post-processed scene (leftOut: what the child
// found left out before this, such as meshes of points it removed); false,
// with the reason in error (one line), when the model holds nothing to show
// or memory ran out. Textures are found through files and decoded here.
bool WriteSceneDump(const aiScene& scene, const ModelFiles& files, uint32_t leftOut, dump::Buffer& out,
                    std::string& error);

// The model's root group (a new reference) built from a dump of size bytes,
// with the report's counts and left-out bits; 0 with report.message set (one
// line) when the dump is not whole and consistent.
TQ3GroupObject ReadSceneDump(const uint8_t* bytes, size_t size, TQ3ImportReport& report);
// The same checks of the dump, building nothing: true with the report's
// counts as a read would make them, or false as ReadSceneDump refuses it.
bool CheckSceneDump(const uint8_t* bytes, size_t size, TQ3ImportReport& report);

}  // namespace q3::import
