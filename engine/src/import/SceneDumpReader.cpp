// The caller's half of the import: the dump the child handed back, checked
// whole (it came from a process that ran code we do not trust on input we do
// not trust) before any engine object is made from it; the engine copies the
// arrays from the dump once, in place.
#include <cstdio>
#include <cstring>
#include <vector>

#include "import/ImportTextures.h"
#include "import/SceneDump.h"

namespace q3::import {
namespace {

using dump::Range;

// Works in two strict stages: Check proves every range and index in the dump, then the Make
// methods, Material and Texture use them without testing again. A new field in the dump therefore
// needs its test in Check before a maker may read it. Objects made are kept in the vectors below
// and released by the destructor.
class DumpReader {
public:
    // The bytes are not copied and must stay in place and unchanged while the reader lives, since
    // they are read again after the check.
    DumpReader(const uint8_t* bytes, size_t size, TQ3ImportReport& report)
        : bytes_(bytes), size_(size), report_(report) {}
    ~DumpReader();
    DumpReader(const DumpReader&) = delete;
    DumpReader& operator=(const DumpReader&) = delete;

    TQ3GroupObject Read();
    bool CheckOnly();

private:
    // The array a range names, when it lies within the dump; count 0 gives a
    // null array. Sets why and answers null when it does not fit.
    template <typename T>
    const T* Array(const Range& range, const char* what);
    bool Check();
    bool CheckMesh(const dump::Mesh& mesh);
    bool CheckNodes();
    bool Refuse(const char* what);
    TQ3GeometryObject MakeMesh(const dump::Mesh& mesh);
    TQ3AttributeSet Material(uint32_t index);
    TQ3ShaderObject Texture(uint32_t index);
    TQ3GroupObject MakeNodes();

    const uint8_t* bytes_;
    size_t size_;
    TQ3ImportReport& report_;
    // The first reason for refusing. It doubles as the failure flag for Array, whose null answer
    // can also just mean an empty range.
    const char* why_ = nullptr;
    dump::Header header_{};
    // These four tables point into bytes_; a table with no elements is null.
    const dump::Mesh* meshes_ = nullptr;
    const dump::Material* materials_ = nullptr;
    const dump::Texture* textures_ = nullptr;
    const dump::Node* nodes_ = nullptr;
    std::vector<TQ3GeometryObject> made_;  // per mesh, 0 when the engine made none
    std::vector<TQ3AttributeSet> madeMaterials_;
    // Tells an entry that failed from one not yet tried, as both hold 0.
    std::vector<bool> materialTried_;
    std::vector<TQ3ShaderObject> madeTextures_;
    std::vector<bool> textureTried_;
};

// The root handed out by Read keeps what it uses alive through the groups' own references; only
// the reader's are dropped here.
DumpReader::~DumpReader() {
    for (TQ3GeometryObject mesh : made_)
        if (mesh != 0) Q3Object_Dispose(mesh);
    for (TQ3AttributeSet set : madeMaterials_)
        if (set != 0) Q3Object_Dispose(set);
    for (TQ3ShaderObject shader : madeTextures_)
        if (shader != 0) Q3Object_Dispose(shader);
}

// Keeps the earliest reason and returns false so that a check can refuse in one statement.
bool DumpReader::Refuse(const char* what) {
    if (why_ == nullptr) why_ = what;
    return false;
}

template <typename T>
const T* DumpReader::Array(const Range& range, const char* what) {
    static_assert(alignof(T) <= dump::kAlign);
    // An empty range passes whatever its offset says, so code that builds a pointer itself has to
    // look at the count first.
    if (range.count == 0) return nullptr;
    // The offset is tested before the subtraction so that it cannot wrap, and dividing avoids a
    // product of count and size that could overflow. With 100 bytes and an offset of 40, 60
    // remain: 15 four-byte indices fit and a 16th is refused. Offsets are aligned relative to the
    // block, so the block itself must start aligned.
    if (range.offset % dump::kAlign != 0 || range.offset > size_ || range.count > (size_ - range.offset) / sizeof(T)) {
        Refuse(what);
        return nullptr;
    }
    return reinterpret_cast<const T*>(bytes_ + range.offset);
}

bool DumpReader::CheckMesh(const dump::Mesh& mesh) {
    // Counts are 64-bit in the dump but 32-bit in the engine's TriMesh, so the limit here is what
    // makes the casts in MakeMesh lossless.
    const uint64_t points = mesh.points.count;
    if (points == 0 || points > UINT32_MAX || mesh.triangles.count == 0 || mesh.triangles.count > UINT32_MAX)
        return Refuse("a mesh without points or triangles");
    const auto* triangles = Array<TQ3TriMeshTriangleData>(mesh.triangles, "a mesh's triangles outside it");
    // Both counts are known to be nonzero here, so a null can only mean that the range does not
    // fit.
    if (Array<TQ3Point3D>(mesh.points, "a mesh's points outside it") == nullptr || triangles == nullptr) return false;
    for (uint64_t t = 0; t < mesh.triangles.count; ++t) {
        const uint32_t* i = triangles[t].pointIndices;
        if (i[0] >= points || i[1] >= points || i[2] >= points) return Refuse("a triangle naming a point the mesh lacks");
    }
    // The engine reads one value per point from each of these arrays; a shorter one would be read
    // past its end.
    for (const Range* range : {&mesh.normals, &mesh.uvs, &mesh.colors})
        if (range->count != 0 && range->count != points) return Refuse("a mesh's vertex values not one per point");
    // Array is called only for its bounds test, as MakeMesh forms the pointers again from the
    // offsets. The count is tested first because null is also the answer for an absent array.
    if ((mesh.normals.count != 0 && Array<TQ3Vector3D>(mesh.normals, "a mesh's normals outside it") == nullptr) ||
        (mesh.uvs.count != 0 && Array<TQ3Param2D>(mesh.uvs, "a mesh's UVs outside it") == nullptr) ||
        (mesh.colors.count != 0 && Array<TQ3ColorRGB>(mesh.colors, "a mesh's colours outside it") == nullptr))
        return false;
    if (mesh.material != dump::kNone && mesh.material >= header_.materials.count)
        return Refuse("a mesh naming a material the model lacks");
    return true;
}

// Proves the nodes form trees in one pass. A child must have a higher index than its parent, which
// rules out cycles and keeps node 0 from being a child. With 0 naming 1 and 2, and 1 naming 3, the
// depths become 0, 1, 1, 2; if 2 named 3 as well, the dump would be refused.
bool DumpReader::CheckNodes() {
    const uint64_t count = header_.nodes.count;
    if (count == 0) return Refuse("no nodes");
    // The node table was already found to fit in the dump, so this allocation is bounded by the
    // dump's size. -1 marks a node no parent has named so far.
    std::vector<int> depth(count, -1);
    depth[0] = 0;
    for (uint64_t n = 0; n < count; ++n) {
        const dump::Node& node = nodes_[n];
        // Children come after their parent, so every node is reached from the root in order.
        if (depth[n] < 0) depth[n] = 0;  // no parent names it: built, and let go
        const auto* meshes = Array<uint32_t>(node.meshes, "a node's meshes outside it");
        const auto* children = Array<uint32_t>(node.children, "a node's children outside it");
        // Tested before the loops, which would otherwise index a null array with a nonzero count.
        if (why_ != nullptr) return false;
        for (uint64_t i = 0; i < node.meshes.count; ++i)
            if (meshes[i] >= header_.meshes.count) return Refuse("a node naming a mesh the model lacks");
        for (uint64_t i = 0; i < node.children.count; ++i) {
            const uint32_t child = children[i];
            if (child <= n || child >= count) return Refuse("a node naming a child out of order");
            // Children lie ahead of n and have not been visited, so a depth already set can only
            // come from another parent or from a repeat in this same list.
            if (depth[child] >= 0) return Refuse("a node that is the child of two");
            depth[child] = depth[n] + 1;
            if (depth[child] > dump::kMaxNodeDepth) return Refuse("nodes nested too deep");
        }
    }
    return true;
}

// The order matters: the header comes before the tables, and the tables before the entries that
// index into them. Nothing is made until all of it has passed.
bool DumpReader::Check() {
    if (size_ < sizeof header_) return Refuse("shorter than its header");
    // Later checks use this copy of the header, not the bytes.
    std::memcpy(&header_, bytes_, sizeof header_);
    if (std::memcmp(header_.magic, dump::kMagic, sizeof header_.magic) != 0) return Refuse("no dump of a model");
    if (header_.size != size_) return Refuse("cut short or overlong");
    // Bits from kQ3ImportLeftOutCount upwards have no meaning in the report and would otherwise be
    // passed on to the caller.
    if ((header_.leftOut >> kQ3ImportLeftOutCount) != 0) return Refuse("unknown left-out bits");
    meshes_ = Array<dump::Mesh>(header_.meshes, "its mesh table outside it");
    materials_ = Array<dump::Material>(header_.materials, "its material table outside it");
    textures_ = Array<dump::Texture>(header_.textures, "its texture table outside it");
    nodes_ = Array<dump::Node>(header_.nodes, "its node table outside it");
    // One test serves all four tables, since Refuse keeps the first reason.
    if (why_ != nullptr) return false;
    for (uint64_t t = 0; t < header_.textures.count; ++t) {
        const dump::Texture& texture = textures_[t];
        // The product is taken in 64 bits so that large sides cannot wrap to a small count. A
        // texture of 2 by 3 must have exactly 24 bytes.
        if (!TextureSizeFits(texture.width, texture.height) ||
            texture.pixels.count != uint64_t(texture.width) * texture.height * 4)
            return Refuse("a texture of a size it cannot have");
        if (Array<uint8_t>(texture.pixels, "a texture's pixels outside it") == nullptr) return false;
    }
    for (uint64_t m = 0; m < header_.materials.count; ++m)
        if (materials_[m].texture != dump::kNone && materials_[m].texture >= header_.textures.count)
            return Refuse("a material naming a texture the model lacks");
    for (uint64_t m = 0; m < header_.meshes.count; ++m)
        if (!CheckMesh(meshes_[m])) return false;
    return CheckNodes();
}

// Makes the shader for a texture on first use and keeps it. The index must be one Check accepted;
// a failed attempt is remembered and gives 0 from then on.
TQ3ShaderObject DumpReader::Texture(uint32_t index) {
    if (madeTextures_.empty()) {
        madeTextures_.assign(header_.textures.count, 0);
        textureTried_.assign(header_.textures.count, false);
    }
    if (!textureTried_[index]) {
        textureTried_[index] = true;
        const dump::Texture& from = textures_[index];
        // The storage takes its own copy of the pixels.
        TQ3StorageObject storage = Q3MemoryStorage_New(bytes_ + from.pixels.offset, TQ3Uns32(from.pixels.count));
        if (storage == 0) return 0;
        // Rows are packed without padding, 4 bytes a pixel, so 5 pixels take 20 bytes; this agrees
        // with the byte count Check demanded.
        TQ3StoragePixmap pixmap{storage,           from.width,  from.height, from.width * 4, 32,
                                kQ3PixelTypeARGB32, kQ3EndianBig, kQ3EndianBig};
        TQ3TextureObject texture = Q3PixmapTexture_New(&pixmap);
        // The texture holds its own reference to the storage, as the shader below does to the
        // texture, so the local ones are dropped at once.
        Q3Object_Dispose(storage);
        if (texture != 0) {
            madeTextures_[index] = Q3TextureShader_New(texture);
            Q3Object_Dispose(texture);
            if (madeTextures_[index] != 0) ++report_.numTextures;
        }
    }
    return madeTextures_[index];
}

// Like Texture, makes its object once and keeps owning it. A mesh without a material gets 0, which
// leaves the TriMesh without an attribute set.
TQ3AttributeSet DumpReader::Material(uint32_t index) {
    if (index == dump::kNone) return 0;
    if (madeMaterials_.empty()) {
        madeMaterials_.assign(header_.materials.count, 0);
        materialTried_.assign(header_.materials.count, false);
    }
    if (materialTried_[index]) return madeMaterials_[index];
    materialTried_[index] = true;
    const dump::Material& from = materials_[index];
    TQ3AttributeSet set = Q3AttributeSet_New();
    if (set == 0) return 0;
    if (from.has & dump::kHasDiffuse) Q3AttributeSet_Add(set, kQ3AttributeTypeDiffuseColor, &from.diffuse);
    if (from.has & dump::kHasSpecular) Q3AttributeSet_Add(set, kQ3AttributeTypeSpecularColor, &from.specular);
    if (from.has & dump::kHasSpecularControl)
        Q3AttributeSet_Add(set, kQ3AttributeTypeSpecularControl, &from.specularControl);
    if (from.has & dump::kHasTransparency)
        Q3AttributeSet_Add(set, kQ3AttributeTypeTransparencyColor, &from.transparency);
    // A texture the engine cannot make costs only the texture: the material keeps its colours and
    // the report notes the loss.
    if (from.texture != dump::kNone) {
        if (TQ3ShaderObject shader = Texture(from.texture))
            Q3AttributeSet_Add(set, kQ3AttributeTypeSurfaceShader, &shader);
        else
            report_.leftOut |= kQ3ImportLeftOutMissingTextures;
    }
    madeMaterials_[index] = set;
    ++report_.numMaterials;
    return set;
}

TQ3GeometryObject DumpReader::MakeMesh(const dump::Mesh& mesh) {
    TQ3TriMeshAttributeData attributes[3];
    uint32_t numAttributes = 0;
    // Called once for each of the three kinds, so attributes cannot overflow. Testing the count
    // first matters because an absent array's offset was never checked.
    auto add = [&](const Range& range, TQ3AttributeType type) {
        if (range.count != 0) attributes[numAttributes++] = {type, const_cast<uint8_t*>(bytes_ + range.offset), nullptr};
    };
    add(mesh.normals, kQ3AttributeTypeNormal);
    add(mesh.uvs, kQ3AttributeTypeSurfaceUV);
    add(mesh.colors, kQ3AttributeTypeDiffuseColor);
    TQ3TriMeshData data{};
    data.triMeshAttributeSet = Material(mesh.material);
    data.numTriangles = uint32_t(mesh.triangles.count);
    // The engine's structure wants pointers to non-const data, hence the casts; the arrays are
    // handed over where they lie in the dump.
    data.triangles = reinterpret_cast<TQ3TriMeshTriangleData*>(const_cast<uint8_t*>(bytes_ + mesh.triangles.offset));
    data.numPoints = uint32_t(mesh.points.count);
    data.points = reinterpret_cast<TQ3Point3D*>(const_cast<uint8_t*>(bytes_ + mesh.points.offset));
    data.numVertexAttributeTypes = numAttributes;
    data.vertexAttributeTypes = attributes;
    TQ3GeometryObject made = Q3TriMesh_New(&data);
    if (made != 0) {
        ++report_.numMeshes;
        report_.numTriangles += data.numTriangles;
        report_.numPoints += data.numPoints;
    }
    return made;
}

// Built from the last node to the first, so each node's children are whole
// when it takes them; a group left empty is no child.
TQ3GroupObject DumpReader::MakeNodes() {
    const size_t count = size_t(header_.nodes.count);
    // A nonzero entry is a reference this function owns. Entries are cleared as they are handed
    // on, so release can run at any point without disposing a group twice.
    std::vector<TQ3GroupObject> groups(count, 0);
    auto release = [&] {
        for (TQ3GroupObject group : groups)
            if (group != 0) Q3Object_Dispose(group);
    };
    // The test reads n before lowering it, so the body sees count - 1 down to 0 and the unsigned
    // index never wraps within it.
    for (size_t n = count; n-- > 0;) {
        const dump::Node& node = nodes_[n];
        TQ3GroupObject group = groups[n] = Q3DisplayGroup_New();
        if (group == 0) {
            release();
            return 0;
        }
        if (node.hasTransform != 0)
            if (TQ3TransformObject transform = Q3MatrixTransform_New(&node.transform)) {
                Q3Group_AddObject(group, transform);
                Q3Object_Dispose(transform);
            }
        // An empty range's offset is never checked: no pointer is made of it.
        const auto* meshes = node.meshes.count != 0 ? reinterpret_cast<const uint32_t*>(bytes_ + node.meshes.offset) : nullptr;
        for (uint64_t i = 0; i < node.meshes.count; ++i)
            if (made_[meshes[i]] != 0) Q3Group_AddObject(group, made_[meshes[i]]);
        const auto* children =
            node.children.count != 0 ? reinterpret_cast<const uint32_t*>(bytes_ + node.children.offset) : nullptr;
        for (uint64_t i = 0; i < node.children.count; ++i) {
            // The child's index is above n, so its group is already built, and CheckNodes made
            // sure no other node has taken it. Being a reference, it lets the slot itself be
            // cleared below.
            TQ3GroupObject& child = groups[children[i]];
            uint32_t members = 0;
            Q3Group_CountObjects(child, &members);
            if (members > 0) Q3Group_AddObject(group, child);
            Q3Object_Dispose(child);
            child = 0;
        }
    }
    TQ3GroupObject root = groups[0];
    // Taking the root out first leaves release only the groups no parent took. If 0 names 1, 1
    // names 3 and nothing names 2, then 2 is what gets released.
    groups[0] = 0;
    release();
    return root;
}

bool DumpReader::CheckOnly() {
    if (!Check()) {
        std::snprintf(report_.message, sizeof report_.message,
                      "the model handed back from the import library is broken (%s)", why_);
        return false;
    }
    return true;
}

// To be called once per reader, as made_ is filled afresh. On a refusal the report gets only a
// message, with its counts and bits untouched.
TQ3GroupObject DumpReader::Read() {
    if (!CheckOnly()) return 0;
    report_.leftOut |= header_.leftOut;
    made_.assign(size_t(header_.meshes.count), 0);
    // Materials and textures are made along the way as meshes ask for them, so those no mesh uses
    // are never built.
    for (size_t m = 0; m < made_.size(); ++m) made_[m] = MakeMesh(meshes_[m]);
    TQ3GroupObject root = MakeNodes();
    // MakeNodes gives 0 only when a display group cannot be made.
    if (root == 0) std::snprintf(report_.message, sizeof report_.message, "out of memory");
    return root;
}

}  // namespace

bool CheckSceneDump(const uint8_t* bytes, size_t size, TQ3ImportReport& report) {
    // A null pointer is treated as an empty dump, which the header size test refuses before any
    // byte is read.
    DumpReader reader(bytes, bytes != nullptr ? size : 0, report);
    if (!reader.CheckOnly()) return false;
    // What a read would make of it, as the dump holds it.
    dump::Header header{};
    std::memcpy(&header, bytes, sizeof header);
    report.leftOut |= header.leftOut;
    // The counts are taken from the tables, with no call to the engine.
    report.numMeshes = TQ3Uns32(header.meshes.count);
    report.numMaterials = TQ3Uns32(header.materials.count);
    report.numTextures = TQ3Uns32(header.textures.count);
    for (uint64_t m = 0; m < header.meshes.count; ++m) {
        // The pointer is formed inside the loop so that an empty table, whose offset is not
        // checked, never has one made from it.
        const auto* meshes = reinterpret_cast<const dump::Mesh*>(bytes + header.meshes.offset);
        report.numTriangles += TQ3Uns32(meshes[m].triangles.count);
        report.numPoints += TQ3Uns32(meshes[m].points.count);
    }
    return true;
}

TQ3GroupObject ReadSceneDump(const uint8_t* bytes, size_t size, TQ3ImportReport& report) {
    // The temporary reader is destroyed once Read has returned, which releases its cached objects
    // and leaves the caller the root reference alone.
    return DumpReader(bytes, bytes != nullptr ? size : 0, report).Read();
}

}  // namespace q3::import
