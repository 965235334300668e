// Builds engine objects from a framed 3DMF file through the public creation
// calls (triangle meshes instead take over the arrays the reader filled).
// The reader walks the top-level objects one at a time; containers hand
// their members to the root's class, groups collect the objects that
// follow them up to their EndGroup, and references resolve through the
// table of contents to one shared engine object.
//
// Every loop is bounded by the bytes of the object it walks, nesting is
// limited, and counts are checked against the data left before anything is
// allocated. What was read whole is kept; a malformed object is dropped.
#pragma once

#include <memory>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "Q3Engine.h"
#include "io/Form.h"

namespace q3::io {

struct TriMeshParts;

// Members of a container after its root.
struct Members {
    uint32_t pos = 0, end = 0;
};

// A handle the reader owns until it hands it on.
class Owned {
public:
    Owned() = default;
    explicit Owned(TQ3Object handle) : handle_(handle) {}
    Owned(Owned&& other) noexcept : handle_(other.Release()) {}
    Owned& operator=(Owned&& other) noexcept;
    ~Owned();
    TQ3Object Get() const { return handle_; }
    TQ3Object Release();
    void Reset(TQ3Object handle = 0);
    explicit operator bool() const { return handle_ != 0; }

private:
    TQ3Object handle_ = 0;
};

// The attribute sets a geometry's container may carry.
struct GeometryParts {
    Owned set;                            // the whole geometry's set
    std::vector<Owned> vertexSets;        // per vertex (empty when absent)
    std::vector<Owned> faceSets;          // per face
    std::vector<Owned> segmentSets;       // per segment of a polyline
    Owned topCap, bottomCap, faceCap, interiorCap;
    uint32_t caps = 0;
    uint32_t shapeHint = 0;
    // Sizes the attribute-set lists may have.
    uint32_t vertexCount = 0, faceCount = 0, segmentCount = 0;

    TQ3AttributeSet VertexSet(size_t i) const { return i < vertexSets.size() ? vertexSets[i].Get() : 0; }
};

// The reader holds its own reference to the storage whose bytes the form
// frames, and checks before each read that the storage is still alive: a
// caller that disposes it once too often ends the reading instead of
// leaving the form pointing into freed bytes.
class Reader {
public:
    Reader(std::unique_ptr<Form> form, TQ3StorageObject storage);
    ~Reader();

    TQ3Object ReadObject();
    bool SkipObject();
    bool AtEnd() const { return end_; }
    TQ3Uns32 Mode() const { return form_->Mode(); }
    // Where the bytes stopped framing objects short of the data's end (cut
    // off, or bytes that are no object); the size while nothing stopped it.
    uint32_t StoppedAt() const { return stoppedAt_ < form_->Size() ? stoppedAt_ : form_->Size(); }

private:
    static constexpr int kMaxDepth = 48;

    // Whether the storage's bytes are still the ones the form frames; when
    // not, the reader is at its end (with kQ3ErrorInvalidObject posted).
    bool BytesAlive();

    // Sequences and groups.
    // Frames a top-level object as the form does, noting where the data
    // stops short of its end.
    bool Frame(uint32_t pos, uint32_t limit, Node& node);
    void SkipMetaObjects();
    TQ3Object ReadItem(const Node& node, uint32_t& pos, uint32_t limit, int depth);
    TQ3Object ReadGroup(const Node& begin, uint32_t& pos, uint32_t limit, int depth);
    void SkipItem(const Node& node, uint32_t& pos, uint32_t limit);
    TQ3Object Build(const Node& node, int depth);
    TQ3Object Make(const Node& root, Members members, int depth);
    TQ3Object Resolve(const Node& reference, int depth);
    void Remember(uint32_t pos, TQ3Object object);
    bool Root(const Node& container, Node& root, Members& members);
    template <typename F>
    void ForEach(Members members, F&& visit);

    // Attribute sets and lists.
    TQ3Object MakeAttributeSet(Members members, int depth);
    TQ3AttributeSet AttributeSetOf(const Node& node, int depth);
    bool AddAttribute(TQ3AttributeSet set, const Node& node);
    void ReadParts(Members members, GeometryParts& parts, int depth);
    void ReadSetList(const Node& root, Members members, std::vector<Owned>& sets, uint32_t count, int depth);

    // Geometry.
    TQ3Object MakeTriMesh(const Node& root, Members members, int depth);
    void ReadTriMeshAttributes(Members members, TriMeshParts& parts, int depth);
    void ReadTriMeshArray(const Node& header, Members shaders, TriMeshParts& parts, int depth);
    TQ3Object MakeTriGrid(const Node& root, Members members, int depth);
    TQ3Object MakeBox(const Node& root, Members members, int depth);
    TQ3Object MakeQuadric(const Node& root, Members members, int depth);
    TQ3Object MakeTriangle(const Node& root, Members members, int depth);
    TQ3Object MakeLine(const Node& root, Members members, int depth);
    TQ3Object MakePolyLine(const Node& root, Members members, int depth);
    TQ3Object MakePolygon(const Node& root, Members members, int depth);
    TQ3Object MakeGeneralPolygon(const Node& root, Members members, int depth);
    TQ3Object MakeMesh(const Node& root, Members members, int depth);
    TQ3Object MakePoint(const Node& root, Members members, int depth);
    TQ3Object MakeMarker(const Node& root, Members members, int depth);
    TQ3Object MakeNURBCurve(const Node& root, Members members, int depth);
    TQ3Object MakeNURBPatch(const Node& root, Members members, int depth);
    TQ3Object MakePixmapMarker(const Node& root, Members members, int depth);

    // Shaders, textures, transforms and styles.
    TQ3Object MakeTextureShader(Members members, int depth);
    TQ3Object MakeTexture(const Node& node);
    TQ3Object MakeTransform(const Node& node);
    TQ3Object MakeStyle(const Node& node);
    TQ3Object MakeHighlightStyle(Members members, int depth);

    std::unique_ptr<Form> form_;
    TQ3StorageObject storage_ = 0;      // the reader's own reference
    const uint8_t* bytes_ = nullptr;    // the storage's bytes when the form was opened
    uint32_t pos_ = 0;
    bool end_ = false;
    uint32_t stoppedAt_ = UINT32_MAX;
    std::unordered_map<uint32_t, TQ3Object> cache_;  // shared objects by position
    std::unordered_set<uint32_t> resolving_;         // references being read (cycle guard)
};

template <typename F>
void Reader::ForEach(Members members, F&& visit) {
    Node node;
    for (uint32_t pos = members.pos; form_->Next(pos, members.end, node, false); pos = node.next) visit(node);
}

// The fields of a pixmap texture (sizes, pixel type, byte orders, image);
// the image storage comes back in image. False when they are unsound.
bool ReadStoragePixmap(Fields& fields, TQ3StoragePixmap& pixmap, Owned& image);

// Files list a box's faces at the tip of orientation, majorAxis and
// minorAxis, each followed by its opposite; the engine's order is left,
// right (the minorAxis pair), front, back (majorAxis), top, bottom
// (orientation). The engine's face for each file face:
constexpr int kBoxEngineFace[6] = {4, 5, 2, 3, 1, 0};

// Width of a mesh index over `range` elements in binary files.
inline uint32_t IndexBytes(uint32_t range) { return range <= 0xFF ? 1 : range <= 0xFFFF ? 2 : 4; }

}  // namespace q3::io
