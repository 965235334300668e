/*
 * Serialises the six faces into one byte vector. Data is built from the inside out, because an
 * object's size precedes its data: FaceContainer finishes the shader, then the attribute set
 * around it, then the mesh container around both. Each builder fills its own BigEndian and moves
 * the bytes out. BuildCubeStream writes the header, appends the faces in table order and checks
 * the total length.
 */
#include "CubeStream.h"

#include <algorithm>
#include <bit>
#include <stdexcept>
#include <string>

#include "Chart.h"
#include "Faces.h"

namespace orvex::cubegen {
namespace {

// Bytes in the stream's byte order, high byte first.
class BigEndian {
public:
    void U8(uint8_t v) { bytes_.push_back(v); }
    // Wider writers are built from narrower ones, high half first, so the result does not depend
    // on the machine's byte order: U32(0x01020304) appends 01 02 03 04.
    void U16(uint16_t v) {
        U8(uint8_t(v >> 8));
        U8(uint8_t(v));
    }
    void U32(uint32_t v) {
        U16(uint16_t(v >> 16));
        U16(uint16_t(v));
    }
    void U64(uint64_t v) {
        U32(uint32_t(v >> 32));
        U32(uint32_t(v));
    }
    // Writes the float's bit pattern, not a converted number: 1.0f becomes 3F 80 00 00.
    void F32(float v) { U32(std::bit_cast<uint32_t>(v)); }
    // The array reference accepts a literal of exactly four characters; its terminating zero is
    // not written.
    void Type(const char (&code)[5]) {
        for (int i = 0; i < 4; ++i) U8(uint8_t(code[i]));
    }
    void Point(const Vec3& p) {
        F32(p.x);
        F32(p.y);
        F32(p.z);
    }
    void Bytes(const std::vector<uint8_t>& data) { bytes_.insert(bytes_.end(), data.begin(), data.end()); }
    // An object: its type, the size of its data, the data.
    void Object(const char (&code)[5], const std::vector<uint8_t>& data) {
        Type(code);
        // The size leaves out the eight bytes of type and size themselves, so an object with no
        // data still takes eight bytes.
        U32(uint32_t(data.size()));
        Bytes(data);
    }

    std::vector<uint8_t>& Data() { return bytes_; }

private:
    std::vector<uint8_t> bytes_;
};

constexpr uint32_t kAttributeShadingUV = 2, kAttributeNormal = 3;
constexpr uint32_t kPerTriangle = 0, kPerVertex = 2;
constexpr uint32_t kPixelTypeRGB16 = 2;
constexpr uint32_t kRowBytes = 2 * kTextureSize;

// Comes to 106 bytes for four corners and two triangles: 24 of counts, 6 of indices, 48 of points,
// 24 of bounding box and 4 for the final flag.
std::vector<uint8_t> TriMesh(const Face& face) {
    BigEndian out;
    out.U32(uint32_t(face.triangles.size()));
    out.U32(1);  // triangle attribute types: the normals
    out.U32(0);  // edges
    out.U32(0);  // edge attribute types
    out.U32(uint32_t(face.corners.size()));
    out.U32(1);  // vertex attribute types: the UVs
    // Fewer than 255 points: indices are single bytes, with no padding after them.
    for (const auto& triangle : face.triangles)
        for (uint8_t index : triangle) out.U8(index);
    for (const Vec3& corner : face.corners) out.Point(corner);
    // Starting from a real corner rather than zero keeps the box tight: the -z face must have z =
    // -50 at both ends.
    Vec3 low = face.corners[0], high = face.corners[0];
    for (const Vec3& c : face.corners) {
        low = {std::min(low.x, c.x), std::min(low.y, c.y), std::min(low.z, c.z)};
        high = {std::max(high.x, c.x), std::max(high.y, c.y), std::max(high.z, c.z)};
    }
    out.Point(low);
    out.Point(high);
    out.U32(0);  // not empty
    return std::move(out.Data());
}

std::vector<uint8_t> AttributeArrayHeader(uint32_t type, uint32_t position) {
    BigEndian out;
    out.U32(type);
    out.U32(0);  // reserved
    out.U32(position);
    out.U32(0);  // first of its family
    out.U32(0);  // no use-array
    return std::move(out.Data());
}

std::vector<uint8_t> Normals(const Face& face) {
    BigEndian out;
    out.Bytes(AttributeArrayHeader(kAttributeNormal, kPerTriangle));
    // One normal per triangle, so the face's single normal is repeated to match the triangle count
    // in the mesh.
    for (size_t i = 0; i < face.triangles.size(); ++i) out.Point(face.normal);
    return std::move(out.Data());
}

std::vector<uint8_t> ShadingUVs(const Face& face) {
    BigEndian out;
    out.Bytes(AttributeArrayHeader(kAttributeShadingUV, kPerVertex));
    for (const UV& uv : face.uvs) {
        out.F32(uv.u);
        out.F32(uv.v);
    }
    return std::move(out.Data());
}

// 28 bytes of description and 256 x 256 texels of two bytes make 131100.
std::vector<uint8_t> Pixmap(const Face& face) {
    BigEndian out;
    out.U32(kTextureSize);
    out.U32(kTextureSize);
    out.U32(kRowBytes);
    out.U32(16);  // bits per pixel
    out.U32(kPixelTypeRGB16);
    out.U32(0);  // bit order: big-endian
    out.U32(0);  // byte order: big-endian
    for (uint16_t texel : TextureOf(face)) out.U16(texel);
    return std::move(out.Data());
}

// The arrays and the attribute set follow the mesh they belong to. With eight bytes of heading
// each, the parts are 114 + 52 + 60 + 131140 = 131366 bytes.
std::vector<uint8_t> FaceContainer(const Face& face) {
    BigEndian shader;
    shader.Object("txsu", {});
    shader.Object("txpm", Pixmap(face));
    BigEndian set;
    set.Object("attr", {});
    set.Object("cntr", shader.Data());
    BigEndian mesh;
    mesh.Object("tmsh", TriMesh(face));
    mesh.Object("atar", Normals(face));
    mesh.Object("atar", ShadingUVs(face));
    mesh.Object("cntr", set.Data());
    return std::move(mesh.Data());
}

}  // namespace

std::vector<uint8_t> BuildCubeStream() {
    BigEndian out;
    out.Type("3DMF");
    // Counts only the fields after this one: 2 + 2 + 4 + 8 bytes.
    out.U32(16);  // header size
    out.U16(1);   // version 1.6
    out.U16(6);
    out.U32(0);  // a normal file
    out.U64(0);  // no table of contents
    for (const Face& face : Faces()) out.Object("cntr", FaceContainer(face));
    // Catches a change to the texture size, the face table or a builder that was not matched in
    // kCubeStreamLength.
    if (out.Data().size() != kCubeStreamLength)
        throw std::logic_error("the cube's stream came to " + std::to_string(out.Data().size()) + " bytes, not " +
                               std::to_string(kCubeStreamLength));
    return std::move(out.Data());
}

}  // namespace orvex::cubegen
