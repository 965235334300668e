// The child's half of the import: the library's scene turned into the dump,
// every decision about it made here. Nothing the scene holds is trusted:
// indices are checked against their arrays, non-finite values are dropped
// with what they touch, and nesting is bounded.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include <assimp/GltfMaterial.h>
#include <assimp/material.h>
#include <assimp/scene.h>

#include "import/ImportTextures.h"
#include "import/SceneDump.h"

namespace q3::import {

// Returns the offset of the new bytes, or SIZE_MAX with size_ unchanged. The start is rounded up
// to a multiple of kAlign, which has to be a power of two for the mask to work: were it 8, a size
// of 13 would give a start of 16. Growing can move the storage, so callers keep offsets and fetch
// pointers again after each append.
size_t dump::Buffer::Append(size_t bytes) {
    const size_t at = (size_ + kAlign - 1) & ~(kAlign - 1);
    // The first test catches the rounding having wrapped past zero, the second a sum that would
    // wrap below.
    if (at < size_ || bytes > SIZE_MAX - at) return SIZE_MAX;
    const size_t end = at + bytes;
    if (end > capacity_) {
        // Geometric growth: a model's arrays are appended one by one.
        const size_t grown = capacity_ > SIZE_MAX / 2 ? SIZE_MAX : std::max<size_t>(capacity_ * 2, size_t(1) << 20);
        // When the generous request is refused, the exact need is tried, so a large dump can still
        // be finished in memory too short for doubling.
        if (!Reserve(std::max(end, grown)) && !Reserve(end)) return SIZE_MAX;
    }
    size_ = end;
    return at;
}

// A failed resize leaves data_ and capacity_ as they were, so what has been written so far stays
// readable.
bool dump::HeapBuffer::Reserve(size_t capacity) {
    try {
        bytes_.resize(capacity);
    } catch (const std::exception&) {
        return false;
    }
    // The resize may have moved the storage, so the pointer is taken afresh.
    data_ = bytes_.data();
    capacity_ = capacity;
    return true;
}

namespace {

// Mesh copies a whole point array with one memcpy when no point is dropped, which needs both types
// to be the same size.
static_assert(sizeof(aiVector3D) == sizeof(TQ3Point3D), "points are copied whole");

bool Finite(const aiVector3D& v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }

// std::clamp lets a NaN through, so callers have to test for finite values themselves.
float Unit(float value) { return std::clamp(value, 0.0f, 1.0f); }

// A colour the material holds, when it holds a finite one.
bool GetColor(const aiMaterial& material, const char* key, unsigned type, unsigned index, TQ3ColorRGB& color) {
    // The caller's colour is written only on success, which lets a second key be tried after a
    // failed first one. Alpha is neither tested nor kept.
    aiColor4D value;
    if (material.Get(key, type, index, value) != AI_SUCCESS) return false;
    if (!std::isfinite(value.r) || !std::isfinite(value.g) || !std::isfinite(value.b)) return false;
    color = {Unit(value.r), Unit(value.g), Unit(value.b)};
    return true;
}

// Leaves value alone when the key is absent or its number is not finite.
bool GetFloat(const aiMaterial& material, const char* key, unsigned type, unsigned index, float& value) {
    ai_real read = 0;
    if (material.Get(key, type, index, read) != AI_SUCCESS || !std::isfinite(read)) return false;
    value = read;
    return true;
}

// Thrown by DumpWriter::Append and caught in WriteSceneDump, so the recursion over nodes and
// meshes needs no failure checks of its own.
struct OutOfMemory {};

// Good for one Write. Mesh arrays and the nodes' index lists go straight into the buffer, while
// the rows of meshes, materials and nodes collect in vectors and are appended as tables at the
// end. Places are held as offsets, not pointers, because the buffer can move as it grows. Meshes
// must be made before nodes, since a node finds its meshes through meshIndex_.
class DumpWriter {
public:
    DumpWriter(const aiScene& scene, const ModelFiles& files, uint32_t leftOut, dump::Buffer& out)
        : scene_(scene), out_(out), textures_(scene, files, out), leftOut_(leftOut) {}

    bool Write(std::string& error);

private:
    size_t Append(size_t bytes) {
        const size_t at = out_.Append(bytes);
        if (at == SIZE_MAX) throw OutOfMemory{};
        return at;
    }
    // The pointer holds only until the next Append, which may move the buffer.
    template <typename T>
    T* At(size_t offset) {
        return reinterpret_cast<T*>(out_.Data() + offset);
    }
    // The range counts rows, not bytes. An empty table gets a valid offset and a count of 0, and
    // the copy is skipped because an empty vector's data may be null.
    template <typename T>
    dump::Range Table(const std::vector<T>& rows) {
        const size_t at = Append(rows.size() * sizeof(T));
        if (!rows.empty()) std::memcpy(out_.Data() + at, rows.data(), rows.size() * sizeof(T));
        return {at, rows.size()};
    }
    // Writes a per-point array through make (false for a value not finite);
    // an array holding one is left out whole.
    template <typename From, typename To, typename Make>
    dump::Range PerPoint(const From* from, const std::vector<uint32_t>& remap, uint32_t numPoints, uint32_t kept,
                         Make make);
    uint32_t Mesh(const aiMesh& mesh);
    uint32_t Material(uint32_t index);
    dump::Material MakeMaterial(const aiMaterial& material);
    uint32_t Node(const aiNode& node, int depth);

    const aiScene& scene_;
    dump::Buffer& out_;
    ImportTextures textures_;
    // Starts with the caller's bits and only gains more.
    uint32_t leftOut_;
    // Once set, stops the walk over further children and makes Write fail.
    bool tooDeep_ = false;
    std::vector<dump::Mesh> meshes_;
    std::vector<uint32_t> meshIndex_;      // per scene mesh: its dump mesh, or kNone
    std::vector<dump::Material> materials_;
    std::vector<uint32_t> materialIndex_;  // per scene material: its dump material, kNone before first use
    std::vector<bool> materialTried_;
    // A node takes its row before its children do, so the root is row 0.
    std::vector<dump::Node> nodes_;
};

// The bits in has tell which fields the material really gave; a field without its bit stays zero
// and means nothing.
dump::Material DumpWriter::MakeMaterial(const aiMaterial& material) {
    dump::Material made{};
    // The zero from initialisation would name the first texture.
    made.texture = dump::kNone;
    // glTF's base colour is the diffuse colour; other formats name only the latter.
    if (GetColor(material, AI_MATKEY_BASE_COLOR, made.diffuse) || GetColor(material, AI_MATKEY_COLOR_DIFFUSE, made.diffuse))
        made.has |= dump::kHasDiffuse;
    if (GetColor(material, AI_MATKEY_COLOR_SPECULAR, made.specular)) made.has |= dump::kHasSpecular;
    float value = 0;
    if (GetFloat(material, AI_MATKEY_SHININESS, value)) {
        made.specularControl = std::clamp(value, 0.0f, 10000.0f);
        made.has |= dump::kHasSpecularControl;
    }
    // In glTF an alpha mode of OPAQUE means alpha is to be ignored, so an opacity of 0.5 beside it
    // must not make the surface see-through. Materials without the key leave opaque false, and
    // their opacity counts.
    aiString alphaMode;
    const bool opaque = material.Get(AI_MATKEY_GLTF_ALPHAMODE, alphaMode) == AI_SUCCESS &&
                        std::strcmp(alphaMode.C_Str(), "OPAQUE") == 0;
    if (!opaque && GetFloat(material, AI_MATKEY_OPACITY, value) && value < 1.0f) {
        // The opacity itself is stored in all three channels: 0.25 gives {0.25, 0.25, 0.25}, and a
        // negative opacity gives 0. An opacity of 1 or more never gets here and sets no bit.
        const float o = Unit(value);
        made.transparency = {o, o, o};
        made.has |= dump::kHasTransparency;
    }

    const aiTextureType base = material.GetTextureCount(aiTextureType_BASE_COLOR) > 0 ? aiTextureType_BASE_COLOR
                                                                                        : aiTextureType_DIFFUSE;
    aiString path;
    if (material.GetTexture(base, 0, &path) == AI_SUCCESS && path.length > 0) {
        // A texture that cannot be had does not cost the material: it keeps its colours, and the
        // loss is noted.
        made.texture = textures_.IndexFor(std::string(path.C_Str(), path.length));
        if (made.texture == dump::kNone) leftOut_ |= kQ3ImportLeftOutMissingTextures;
        aiUVTransform transform;
        // A transform that is present but changes nothing loses nothing by being left out, so only
        // a real shift, scale or rotation is noted.
        if (material.Get(AI_MATKEY_UVTRANSFORM(base, 0), transform) == AI_SUCCESS &&
            (transform.mTranslation != aiVector2D(0, 0) || transform.mScaling != aiVector2D(1, 1) ||
             transform.mRotation != 0))
            leftOut_ |= kQ3ImportLeftOutTextureTransforms;
    }
    // Only the base or diffuse map is carried over; a texture of another type is noted as left
    // out.
    for (int type = aiTextureType_DIFFUSE; type <= AI_TEXTURE_TYPE_MAX; ++type) {
        if (type == aiTextureType_DIFFUSE || type == aiTextureType_BASE_COLOR) continue;
        if (material.GetTextureCount(aiTextureType(type)) > 0) leftOut_ |= kQ3ImportLeftOutMaterialMaps;
    }
    return made;
}

// Gives the dump row of a scene material, making it on first use. Materials used only by dropped
// meshes are therefore not written, and meshes that share one share its row. If meshes ask for
// scene materials 3, 1 and 3, the rows are 0, 1 and 0.
uint32_t DumpWriter::Material(uint32_t index) {
    if (index >= scene_.mNumMaterials || scene_.mMaterials == nullptr || scene_.mMaterials[index] == nullptr)
        return dump::kNone;
    if (materialIndex_.empty()) {
        materialIndex_.assign(scene_.mNumMaterials, dump::kNone);
        materialTried_.assign(scene_.mNumMaterials, false);
    }
    if (!materialTried_[index]) {
        materialTried_[index] = true;
        materialIndex_[index] = uint32_t(materials_.size());
        materials_.push_back(MakeMaterial(*scene_.mMaterials[index]));
    }
    return materialIndex_[index];
}

template <typename From, typename To, typename Make>
dump::Range DumpWriter::PerPoint(const From* from, const std::vector<uint32_t>& remap, uint32_t numPoints,
                                 uint32_t kept, Make make) {
    // An empty range stands for no array. Offset 0 cannot be mistaken for a real one, as the
    // header lies there.
    if (from == nullptr) return {0, 0};
    const size_t at = Append(size_t(kept) * sizeof(To));
    To* to = At<To>(at);
    for (uint32_t j = 0, out = 0; j < numPoints; ++j) {
        // An empty remap means that every point was kept. A dropped point is skipped before make
        // sees it, so a NaN normal on such a point does not cost the mesh its normals. The slots
        // fill in the same rising order in which Mesh numbered the kept points.
        if (!remap.empty() && remap[j] == UINT32_MAX) continue;
        if (!make(from[j], to[out++])) {
            // This array is the last thing in the buffer, so cutting back to its start removes it
            // and nothing else.
            out_.Truncate(at);
            leftOut_ |= kQ3ImportLeftOutInvalidValues;
            return {0, 0};
        }
    }
    return {at, kept};
}

// Returns the dump row, or kNone when no usable triangle is left. Each array is appended and
// trimmed before the next one starts, because Truncate can only take bytes off the end.
uint32_t DumpWriter::Mesh(const aiMesh& mesh) {
    // These notes do not stop the mesh: one that mixes lines and triangles loses its lines and
    // goes on with the triangles.
    if (mesh.mPrimitiveTypes & aiPrimitiveType_POINT) leftOut_ |= kQ3ImportLeftOutPoints;
    if (mesh.mPrimitiveTypes & aiPrimitiveType_LINE) leftOut_ |= kQ3ImportLeftOutLines;
    if (mesh.mNumBones > 0) leftOut_ |= kQ3ImportLeftOutSkins;
    if (mesh.mNumAnimMeshes > 0) leftOut_ |= kQ3ImportLeftOutMorphTargets;
    if (mesh.HasTextureCoords(1)) leftOut_ |= kQ3ImportLeftOutExtraUVSets;
    if (mesh.HasVertexColors(1)) leftOut_ |= kQ3ImportLeftOutExtraColorSets;
    const uint32_t numPoints = mesh.mNumVertices;
    if (!(mesh.mPrimitiveTypes & aiPrimitiveType_TRIANGLE) || numPoints == 0 || mesh.mVertices == nullptr ||
        mesh.mFaces == nullptr)
        return dump::kNone;

    // Points that are not finite are dropped, and every triangle using one.
    std::vector<uint32_t> remap;
    // While all points are finite remap stays empty and indices pass through unchanged. The first
    // bad point builds the whole map in one pass and ends the search: with point 1 of four bad,
    // remap is {0, UINT32_MAX, 1, 2} and kept is 3.
    uint32_t kept = numPoints;
    for (uint32_t i = 0; i < numPoints; ++i) {
        if (Finite(mesh.mVertices[i])) continue;
        leftOut_ |= kQ3ImportLeftOutInvalidValues;
        remap.assign(numPoints, UINT32_MAX);
        kept = 0;
        for (uint32_t j = 0; j < numPoints; ++j)
            if (Finite(mesh.mVertices[j])) remap[j] = kept++;
        break;
    }
    if (kept == 0) return dump::kNone;
    // Where to cut back to if no triangle survives, which takes the points away as well.
    const size_t start = out_.Size();
    dump::Mesh made{};
    made.points = {Append(size_t(kept) * sizeof(TQ3Point3D)), kept};
    if (remap.empty()) {
        std::memcpy(At<TQ3Point3D>(made.points.offset), mesh.mVertices, size_t(kept) * sizeof(TQ3Point3D));
    } else {
        TQ3Point3D* to = At<TQ3Point3D>(made.points.offset);
        for (uint32_t j = 0; j < numPoints; ++j)
            if (remap[j] != UINT32_MAX) to[remap[j]] = {mesh.mVertices[j].x, mesh.mVertices[j].y, mesh.mVertices[j].z};
    }
    // Does not check its argument, so an index must be known to be below numPoints first.
    auto keptIndex = [&](uint32_t index) { return remap.empty() ? index : remap[index]; };

    // Room for every face is taken first and the unused end given back after the loop. Nothing is
    // appended in between, so the triangles pointer stays good.
    const size_t trianglesAt = Append(size_t(mesh.mNumFaces) * sizeof(TQ3TriMeshTriangleData));
    TQ3TriMeshTriangleData* triangles = At<TQ3TriMeshTriangleData>(trianglesAt);
    uint32_t numTriangles = 0;
    for (uint32_t f = 0; f < mesh.mNumFaces; ++f) {
        const aiFace& face = mesh.mFaces[f];
        // Points, lines and polygons that are not triangles are passed over here.
        if (face.mNumIndices != 3 || face.mIndices == nullptr) continue;
        const uint32_t* i = face.mIndices;
        if (i[0] >= numPoints || i[1] >= numPoints || i[2] >= numPoints) continue;
        const TQ3TriMeshTriangleData t{{keptIndex(i[0]), keptIndex(i[1]), keptIndex(i[2])}};
        // With the map {0, UINT32_MAX, 1, 2}, the triangle (0, 2, 3) becomes (0, 1, 2), while (0,
        // 1, 2) uses the dropped point and goes.
        if (t.pointIndices[0] == UINT32_MAX || t.pointIndices[1] == UINT32_MAX || t.pointIndices[2] == UINT32_MAX)
            continue;
        triangles[numTriangles++] = t;
    }
    if (numTriangles == 0) {
        out_.Truncate(start);
        return dump::kNone;
    }
    out_.Truncate(trianglesAt + size_t(numTriangles) * sizeof(TQ3TriMeshTriangleData));
    made.triangles = {trianglesAt, numTriangles};

    // Per-point arrays follow the points that were kept.
    made.normals = PerPoint<aiVector3D, TQ3Vector3D>(mesh.mNormals, remap, numPoints, kept,
                                                     [](const aiVector3D& n, TQ3Vector3D& to) {
                                                         // The slot may be written with bad values before the
                                                         // test, as a false result discards the whole array.
                                                         to = {n.x, n.y, n.z};
                                                         return Finite(n);
                                                     });
    made.uvs = PerPoint<aiVector3D, TQ3Param2D>(mesh.mTextureCoords[0], remap, numPoints, kept,
                                                [](const aiVector3D& uv, TQ3Param2D& to) {
                                                    to = {uv.x, uv.y};
                                                    return std::isfinite(uv.x) && std::isfinite(uv.y);
                                                });
    made.colors = PerPoint<aiColor4D, TQ3ColorRGB>(mesh.mColors[0], remap, numPoints, kept,
                                                   [](const aiColor4D& c, TQ3ColorRGB& to) {
                                                       to = {Unit(c.r), Unit(c.g), Unit(c.b)};
                                                       return std::isfinite(c.r) && std::isfinite(c.g) &&
                                                              std::isfinite(c.b);
                                                   });
    // Asked for only now that the mesh is sure to be kept, so a dropped mesh adds no material.
    made.material = Material(mesh.mMaterialIndex);
    meshes_.push_back(made);
    return uint32_t(meshes_.size() - 1);
}

// Returns kNone only when the depth limit is passed. The root has depth 0, so kMaxNodeDepth itself
// is still allowed.
uint32_t DumpWriter::Node(const aiNode& node, int depth) {
    if (depth > dump::kMaxNodeDepth) {
        tooDeep_ = true;
        return dump::kNone;
    }
    // The row is always reached through its index, since the calls for the children grow nodes_
    // and could leave a reference dangling.
    const uint32_t index = uint32_t(nodes_.size());
    nodes_.push_back(dump::Node{});
    if (!node.mTransformation.IsIdentity()) {
        const aiMatrix4x4& m = node.mTransformation;
        // The library's matrices act on column vectors; the engine's on rows.
        const TQ3Matrix4x4 matrix{{{m.a1, m.b1, m.c1, m.d1},
                                   {m.a2, m.b2, m.c2, m.d2},
                                   {m.a3, m.b3, m.c3, m.d3},
                                   {m.a4, m.b4, m.c4, m.d4}}};
        bool finite = true;
        for (const auto& row : matrix.value)
            for (float v : row) finite &= std::isfinite(v);
        if (!finite) {
            // Where a node would be placed cannot be known: it is left out with all below it.
            leftOut_ |= kQ3ImportLeftOutInvalidValues;
            // The row already pushed stays, without transform, meshes or children, so the parent
            // can still list it by index.
            return index;
        }
        nodes_[index].hasTransform = 1;
        nodes_[index].transform = matrix;
    }
    std::vector<uint32_t> meshes, children;
    // Scene mesh numbers become dump rows, and dropped meshes fall out. The bound is meshIndex_,
    // which is empty when the scene has no mesh array, so no number passes then.
    if (node.mMeshes != nullptr)
        for (uint32_t i = 0; i < node.mNumMeshes; ++i)
            if (node.mMeshes[i] < meshIndex_.size() && meshIndex_[node.mMeshes[i]] != dump::kNone)
                meshes.push_back(meshIndex_[node.mMeshes[i]]);
    if (node.mChildren != nullptr)
        for (uint32_t i = 0; i < node.mNumChildren && !tooDeep_; ++i)
            if (node.mChildren[i] != nullptr) {
                const uint32_t child = Node(*node.mChildren[i], depth + 1);
                if (child != dump::kNone) children.push_back(child);
            }
    // The lists are written after the children are done, so a child's lists lie before its
    // parent's in the buffer.
    nodes_[index].meshes = Table(meshes);
    nodes_[index].children = Table(children);
    return index;
}

// The header is filled in only on success; after a false return the buffer does not hold a usable
// dump.
bool DumpWriter::Write(std::string& error) {
    // The meshes' arrays are nearly all of a dump: room for them at once saves growing it.
    size_t expected = sizeof(dump::Header) + 4096;
    // 44 bytes a point are 12 for the position, 12 for the normal, 8 for the uv and 12 for the
    // colour; 12 bytes a face are three 32-bit indices. A mesh of 1000 points and 500 faces counts
    // 44000 + 6000, plus its row.
    for (uint32_t i = 0; scene_.mMeshes != nullptr && i < scene_.mNumMeshes; ++i)
        if (const aiMesh* mesh = scene_.mMeshes[i])
            expected += size_t(mesh->mNumVertices) * 44 + size_t(mesh->mNumFaces) * 12 + sizeof(dump::Mesh) + 64;
    out_.Expect(expected);
    // The header must come first, but its ranges are known only at the end, so its place is kept
    // now.
    const size_t headerAt = Append(sizeof(dump::Header));
    if (scene_.mNumAnimations > 0) leftOut_ |= kQ3ImportLeftOutAnimation;
    if (scene_.mNumCameras > 0) leftOut_ |= kQ3ImportLeftOutCameras;
    if (scene_.mNumLights > 0) leftOut_ |= kQ3ImportLeftOutLights;
    bool surfaces = false;
    if (scene_.mMeshes != nullptr) {
        // Indexed by the scene's numbering, because dropped meshes make the dump's rows run
        // differently.
        meshIndex_.assign(scene_.mNumMeshes, dump::kNone);
        for (uint32_t i = 0; i < scene_.mNumMeshes; ++i)
            if (const aiMesh* mesh = scene_.mMeshes[i]) {
                // Keeps apart a model of only points or lines, which passes with an empty mesh
                // table, from one whose triangles all proved unusable, which is an error.
                surfaces |= (mesh->mPrimitiveTypes & aiPrimitiveType_TRIANGLE) != 0;
                meshIndex_[i] = Mesh(*mesh);
            }
    }
    // A model of surfaces none of which could be made holds nothing to show: that is a broken file.
    if (surfaces && meshes_.empty()) {
        error = leftOut_ & kQ3ImportLeftOutInvalidValues ? "no mesh has finite points"
                                                         : "no mesh has a triangle within its points";
        return false;
    }
    if (scene_.mRootNode == nullptr) {
        error = "the model has no nodes";
        return false;
    }
    // The result is not needed: the depth failure it could report is also in tooDeep_, which
    // deeper levels set too.
    Node(*scene_.mRootNode, 0);
    if (tooDeep_) {
        error = "nodes nest too deep";
        return false;
    }
    dump::Header header{};
    std::memcpy(header.magic, dump::kMagic, sizeof header.magic);
    header.meshes = Table(meshes_);
    header.materials = Table(materials_);
    // Has to wait until the meshes are done, since making their materials is what asks for
    // textures.
    header.textures = Table(textures_.Table());
    header.nodes = Table(nodes_);
    header.leftOut = leftOut_;
    header.size = out_.Size();
    // Data() is called again because the tables just appended may have moved the buffer.
    std::memcpy(out_.Data() + headerAt, &header, sizeof header);
    return true;
}

}  // namespace

bool WriteSceneDump(const aiScene& scene, const ModelFiles& files, uint32_t leftOut, dump::Buffer& out,
                    std::string& error) {
    try {
        return DumpWriter(scene, files, leftOut, out).Write(error);
    } catch (const OutOfMemory&) {
    } catch (const std::bad_alloc&) {
    }
    // Reached from both handlers: the dump buffer could not grow, or one of the writer's own
    // vectors could not.
    error = "out of memory";
    return false;
}

}  // namespace q3::import
