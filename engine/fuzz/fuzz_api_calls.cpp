// Sequences of C API calls chosen by the input: objects made, referenced,
// grouped, set up, submitted, passed through every kind of pass, read from
// storage and disposed, over live, stale and forged handles and with
// enumerated and numeric arguments of any bits. The fuzzer keeps its own
// count of the references it owns; once they are all given back, nothing
// may be left alive.
#include <array>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <vector>

#include "Q3Engine.h"

// Making an enumerated value out of any bits is the point here; the checks
// for that belong to the engine's side of the call.
#define FUZZ_ANY_ENUM __attribute__((no_sanitize("enum")))

namespace {

// One byte picks among these: Handle() takes a byte modulo the known count, and DisposeOwned() a
// byte modulo the owned count. With 256 owned references a byte still reaches each of them; a
// larger limit would leave the tail out of reach.
constexpr TQ3Uns32 kSide = 16;
constexpr size_t kMaxKnown = 64;
constexpr size_t kMaxOwned = 256;

// Pixels the pixmap draw contexts and in-place storages use: they outlive
// every object the input makes.
uint32_t gPixels[kSide * kSide];
// Shared by memory storages, marker bitmaps and the text model. Later steps write into it again,
// so an object that uses it in place sees its bytes change.
unsigned char gBuffer[4096];

// Turns the input into argument values, front to back. Once the bytes run out each draw yields
// zeros, so a call that is half set up still gets its remaining arguments and the same input gives
// the same values.
class Input {
public:
    Input(const uint8_t* data, size_t size) : p_(data), end_(data + size) {}
    bool Done() const { return p_ >= end_; }
    // At the end this returns 0 and leaves p_ where it is, so p_ never passes end_.
    uint8_t U8() { return p_ < end_ ? *p_++ : 0; }
    uint32_t U32() {
        uint32_t v = 0;
        // The first byte ends up highest: 01 02 03 04 gives 0x01020304. If only AB is left, the
        // missing bytes count as zero and the result is 0xAB000000.
        for (int i = 0; i < 4; ++i) v = (v << 8) | U8();
        return v;
    }
    bool Bool() { return U8() & 1; }
    // A count up to `most`: the arrays handed over are that long.
    uint32_t Count(uint32_t most) { return U8() % (most + 1); }
    // An index or offset that is usually small, now and then anything.
    uint32_t Index(uint32_t most) {
        // For Index(3), byte 6 gives 6 % 4 = 2. Byte 0xFF takes four more bytes and returns them
        // as they are, so callers must expect values far beyond `most`.
        uint8_t b = U8();
        return b == 0xFF ? U32() : b % (most + 1);
    }
    // Mostly ordinary numbers, sometimes the ones that break arithmetic.
    float F32() {
        // The table has 22 entries, chosen by bytes 0 to 21. Zero is first, so an exhausted input
        // yields 0.0f. Adding entries takes bytes away from the plain range below.
        static const float kTable[] = {0.0f, 1.0f, -1.0f, 0.5f, 2.0f, 3.0f, -2.0f, 10.0f, 0.25f, 100.0f, -0.5f,
                                       1e-30f, 1e30f, std::numeric_limits<float>::infinity(),
                                       -std::numeric_limits<float>::infinity(),
                                       std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::max(),
                                       std::numeric_limits<float>::denorm_min(), -0.0f, 5.0f, 0.1f, 7.0f};
        uint8_t b = U8();
        if (b < sizeof kTable / sizeof kTable[0]) return kTable[b];
        // Bytes 0xF0 and up take the next four bytes as the float's bit pattern, which reaches any
        // NaN, denormal or huge value. The copy through memcpy avoids reading an integer through a
        // float pointer.
        if (b >= 0xF0) {
            uint32_t bits = U32();
            float f;
            std::memcpy(&f, &bits, sizeof f);
            return f;
        }
        // Bytes 22 to 239 give steps of 1/16 from -6.625 to 6.9375; byte 144, for example, gives
        // (144 - 128) / 16 = 1.0.
        return (static_cast<int>(b) - 128) / 16.0f;
    }
    // An enumerated value with any bits: usually in a small range. A C
    // caller may pass any integer; making one here is not what is checked.
    template <typename E>
    FUZZ_ANY_ENUM E Enum(int32_t last) {
        // Below 0xF0 the result runs from -1 to last + 1, one step outside the range at either
        // end. With last = 2, byte 2 gives 2, byte 3 gives 3, and byte 17 gives 17 % 4 - 1 = 0.
        // Byte 0, and so an exhausted input, gives -1.
        uint8_t b = U8();
        int32_t v = b < 0xF0 ? b % (last + 2) - (b % 17 == 0 ? 1 : 0) : static_cast<int32_t>(U32());
        E e;
        // Copying the bits avoids a cast of an out-of-range value to E. It reads sizeof e bytes
        // from v, so E must be no wider than 32 bits.
        std::memcpy(&e, &v, sizeof e);
        return e;
    }
    // A braced list is evaluated left to right, so x takes the first bytes, then y, then z. Plain
    // function arguments would carry no such order.
    TQ3Point3D Point() { return {F32(), F32(), F32()}; }
    TQ3Vector3D Vector() { return {F32(), F32(), F32()}; }
    TQ3ColorRGB Color() { return {F32(), F32(), F32()}; }

private:
    // Both point into the caller's bytes, which are not copied and must outlive this object.
    const uint8_t* p_;
    const uint8_t* end_;
};

// The run of one input. Step() picks a call; its handle arguments come from Handle(), which takes
// no reference, and references handed back by the engine go through Own(), which books them. The
// destructor gives nothing back: ReleaseAll() must run before live objects are counted.
class Session {
public:
    explicit Session(Input& in) : in_(in) {}

    // A handle seen before (live or stale), a forged one, or none.
    TQ3Object Handle() {
        // Bytes below 0xF0 pick a known handle of whatever type, so calls often get an object of
        // the wrong kind. While nothing is known, every byte goes to the forging switch below.
        uint8_t b = in_.U8();
        if (b < 0xF0 && !known_.empty()) return known_[b % known_.size()];
        // The forged values start from a real handle where there is one, so that they differ from
        // it in one part only. From 0x00300005 the cases give 0x00400005, 0x00200005, 0x00300006
        // and 0x00300000: the low 20 bits are the slot, the bits above them the generation.
        TQ3Object base = known_.empty() ? 1 : known_[b % known_.size()];
        switch (b & 7) {
        case 0: return 0;
        case 1: return base + (1u << 20);       // the same slot, the next generation
        case 2: return base - (1u << 20);       // an older generation
        case 3: return base + 1;                // the next slot
        case 4: return base & 0xFFF00000u;      // slot bits 0
        case 5: return 0xFFFFFFFFu;
        default: return in_.U32();
        }
    }

    // Takes a new reference the engine handed out.
    TQ3Object Own(TQ3Object handle) {
        // Zero stands for a failed call and is not booked, so the result of a New call can be
        // passed in unchecked.
        if (!handle) return 0;
        // At the limit the new reference is given back at once and the handle is not added to
        // known_. The caller still gets the handle, though it may no longer name a live object.
        if (owned_.size() < kMaxOwned) {
            owned_.push_back(handle);
        } else {
            Q3Object_Dispose(handle);  // keep the books bounded
            return handle;
        }
        // After 64 handles a new one replaces one picked by the input. Entries are not removed
        // when their object dies, and that is how stale handles come to be passed to later calls.
        if (known_.size() < kMaxKnown) known_.push_back(handle);
        else known_[in_.U8() % kMaxKnown] = handle;
        return handle;
    }

    // Gives back one booked reference. The handle stays in known_, so later steps may go on using
    // it, either stale or kept alive by another holder.
    void DisposeOwned() {
        if (owned_.empty()) return;
        size_t i = in_.U8() % owned_.size();
        Q3Object_Dispose(owned_[i]);
        // The last entry fills the gap, since the order of owned_ has no meaning. This also works
        // when i is the last entry itself.
        owned_[i] = owned_.back();
        owned_.pop_back();
    }

    // A handle held through several references has one entry for each, so disposing entry by entry
    // gives back the number that was taken.
    void ReleaseAll() {
        for (TQ3Object handle : owned_) Q3Object_Dispose(handle);
        owned_.clear();
    }

    void Step();

private:
    // Half the time no set, else any handle at all, which need not be an attribute set.
    TQ3AttributeSet SomeSet() { return in_.Bool() ? Handle() : 0; }
    void MakeGeometry();
    void MakeMore();
    void MakeReadyView();
    void GroupCall();
    void SetCall();
    void GeometryCall();
    void StyleOrTransformCall();
    void ShaderCall();
    void FileCall();
    void ViewCall();
    void PassCall();
    void CameraLightCall();
    void PickCall();

    // Held by reference: the Input must outlive the session, and each draw made here moves it
    // forward.
    Input& in_;
    // Handles once passed to Own(), at most kMaxKnown of them. They carry no reference and may be
    // stale.
    std::vector<TQ3Object> known_;
    // One entry for each reference the session must give back, so a handle may appear more than
    // once.
    std::vector<TQ3Object> owned_;
};

// Builds the data for one of 19 geometries and books the result. Points and vertices are drawn
// before the kind is chosen, so each kind starts from the same layout of input bytes. The counts
// given must stay within the local arrays, while the values inside them may be anything.
void Session::MakeGeometry() {
    std::array<TQ3Point3D, 8> points;
    for (auto& p : points) p = in_.Point();
    std::array<TQ3Vertex3D, 8> vertices;
    // The vertex's attribute set is any handle or none, as with SomeSet().
    for (size_t i = 0; i < vertices.size(); ++i) vertices[i] = {points[i], in_.Bool() ? Handle() : 0};
    switch (in_.U8() % 19) {
    case 0: {
        std::array<TQ3TriMeshTriangleData, 4> triangles;
        // Indices run from 0 to 9 while there are at most 8 points, so some triangles refer to
        // points that do not exist.
        for (auto& t : triangles)
            for (auto& index : t.pointIndices) index = in_.Count(9);
        // Room for eight of the largest attribute (a tangent pair).
        std::array<TQ3Vector3D, 16> normals;
        for (auto& n : normals) n = in_.Vector();
        TQ3TriMeshAttributeData vertexAttributes{kQ3AttributeTypeNormal, normals.data(), nullptr};
        // The braces zero the rest, so the edge and attribute counts stay 0 unless they are set
        // below.
        TQ3TriMeshData data{};
        data.triMeshAttributeSet = SomeSet();
        data.numTriangles = in_.Count(4);
        data.triangles = triangles.data();
        data.numPoints = in_.Count(8);
        data.points = points.data();
        if (in_.Bool()) {
            // The type is changed but the data stays the normals array, whose bytes are then read
            // as that type. Its 16 vectors of 12 bytes are 192 bytes, or 24 for each of 8
            // vertices.
            vertexAttributes.attributeType = in_.Enum<TQ3AttributeType>(kQ3AttributeTypeNumTypes);
            data.numVertexAttributeTypes = 1;
            data.vertexAttributeTypes = &vertexAttributes;
        }
        // The box's corners stay zero from the initialisation, whatever is said here about it
        // being empty.
        data.bBox.isEmpty = in_.Enum<TQ3Boolean>(1);
        Own(Q3TriMesh_New(&data));
        break;
    }
    case 1: {
        std::array<TQ3AttributeSet, 6> faces;
        for (auto& f : faces) f = SomeSet();
        TQ3BoxData data{points[0], in_.Vector(), in_.Vector(), in_.Vector(), in_.Bool() ? faces.data() : nullptr,
                        SomeSet()};
        Own(Q3Box_New(&data));
        break;
    }
    case 2: {
        // The U32 among the limits takes any bits, unlike the enumerated arguments, which mostly
        // stay near their range.
        TQ3ConeData data{points[0], in_.Vector(), in_.Vector(), in_.Vector(), in_.F32(), in_.F32(), in_.F32(),
                         in_.F32(), in_.U32(), SomeSet(), SomeSet(), SomeSet(), SomeSet()};
        Own(Q3Cone_New(&data));
        break;
    }
    case 3: {
        TQ3CylinderData data{points[0], in_.Vector(), in_.Vector(), in_.Vector(), in_.F32(), in_.F32(), in_.F32(),
                             in_.F32(), in_.U32(), SomeSet(), SomeSet(), SomeSet(), SomeSet(), SomeSet()};
        Own(Q3Cylinder_New(&data));
        break;
    }
    case 4: {
        TQ3DiskData data{points[0], in_.Vector(), in_.Vector(), in_.F32(), in_.F32(), in_.F32(), in_.F32(), SomeSet()};
        Own(Q3Disk_New(&data));
        break;
    }
    case 5: {
        TQ3EllipseData data{points[0], in_.Vector(), in_.Vector(), in_.F32(), in_.F32(), SomeSet()};
        Own(Q3Ellipse_New(&data));
        break;
    }
    case 6: {
        TQ3EllipsoidData data{points[0], in_.Vector(), in_.Vector(), in_.Vector(), in_.F32(), in_.F32(),
                              in_.F32(), in_.F32(), in_.U32(), SomeSet(), SomeSet()};
        Own(Q3Ellipsoid_New(&data));
        break;
    }
    case 7: {
        TQ3TorusData data{points[0], in_.Vector(), in_.Vector(), in_.Vector(), in_.F32(), in_.F32(), in_.F32(),
                          in_.F32(), in_.F32(), in_.U32(), SomeSet(), SomeSet()};
        Own(Q3Torus_New(&data));
        break;
    }
    case 8: {
        TQ3TriangleData data{{vertices[0], vertices[1], vertices[2]}, SomeSet()};
        Own(Q3Triangle_New(&data));
        break;
    }
    case 9: {
        // The count must not exceed the eight vertices made above; 0, 1 and 2 are also passed, too
        // few for a polygon.
        TQ3PolygonData data{in_.Count(8), vertices.data(), SomeSet()};
        Own(Q3Polygon_New(&data));
        break;
    }
    case 10: {
        // The eight vertices are split between the contours: the first uses up to five from index
        // 0, the second up to three from index 5. The contour count drawn next is 0 to 2, so it
        // stays within this array.
        TQ3GeneralPolygonContourData contours[2] = {{in_.Count(5), vertices.data()}, {in_.Count(3), vertices.data() + 5}};
        TQ3GeneralPolygonData data{in_.Count(2), contours, in_.Enum<TQ3GeneralPolygonShapeHint>(2), SomeSet()};
        Own(Q3GeneralPolygon_New(&data));
        break;
    }
    case 11: {
        TQ3LineData data{{vertices[0], vertices[1]}, SomeSet()};
        Own(Q3Line_New(&data));
        break;
    }
    case 12: {
        // Eight vertices make at most seven segments, so seven sets are enough for the largest
        // count drawn below.
        std::array<TQ3AttributeSet, 7> segments;
        for (auto& s : segments) s = SomeSet();
        TQ3PolyLineData data{in_.Count(8), vertices.data(), in_.Bool() ? segments.data() : nullptr, SomeSet()};
        Own(Q3PolyLine_New(&data));
        break;
    }
    case 13: {
        TQ3PointData data{points[0], SomeSet()};
        Own(Q3Point_New(&data));
        break;
    }
    case 14: {
        // The bitmap has at most 64 rows of 8 bytes, 512 bytes in all, which fits in gBuffer.
        // Width and row length are drawn separately, so a row may be too short for its width. The
        // two offsets take any bits.
        TQ3MarkerData data{points[0], static_cast<TQ3Int32>(in_.U32()), static_cast<TQ3Int32>(in_.U32()),
                           {gBuffer, in_.Count(64), in_.Count(64), in_.Count(8), in_.Enum<TQ3Endian>(1)}, SomeSet()};
        Own(Q3Marker_New(&data));
        break;
    }
    case 15: {
        // The image is a handle here, not a pointer, so it may be no storage at all or one too
        // small for the size stated.
        TQ3PixmapMarkerData data{points[0], static_cast<TQ3Int32>(in_.U32()), static_cast<TQ3Int32>(in_.U32()),
                                 {Handle(), in_.Count(16), in_.Count(16), in_.Count(64), in_.Count(32),
                                  in_.Enum<TQ3PixelType>(kQ3PixelTypeRGB24), in_.Enum<TQ3Endian>(1),
                                  in_.Enum<TQ3Endian>(1)},
                                 SomeSet()};
        Own(Q3PixmapMarker_New(&data));
        break;
    }
    case 16: {
        std::array<TQ3RationalPoint4D, 6> control;
        for (auto& c : control) c = {in_.F32(), in_.F32(), in_.F32(), in_.F32()};
        std::array<float, 12> knots;
        for (auto& k : knots) k = in_.F32();
        TQ3NURBCurveData data{in_.Count(5), in_.Count(6), control.data(), knots.data(), SomeSet()};
        // A curve reads order + numPoints knots, at most 5 + 6 = 11 with these counts. Raising a
        // count calls for a larger array and a new limit here, or the engine would be told to read
        // past the knots.
        if (data.order + data.numPoints > 12) break;
        Own(Q3NURBCurve_New(&data));
        break;
    }
    case 17: {
        std::array<TQ3RationalPoint4D, 9> control;
        for (auto& c : control) c = {in_.F32(), in_.F32(), in_.F32(), in_.F32()};
        std::array<float, 8> uKnots, vKnots;
        for (auto& k : uKnots) k = in_.F32();
        for (auto& k : vKnots) k = in_.F32();
        TQ3NURBPatchData data{in_.Count(4), in_.Count(4), in_.Count(3), in_.Count(3), control.data(),
                              uKnots.data(), vKnots.data(), 0, nullptr, SomeSet()};
        // The u knots number uOrder + numColumns and the v knots vOrder + numRows, at most 4 + 3 =
        // 7 of the 8 in each array; the control points are at most 3 * 3 = 9. Leaving here needs
        // no clean-up, as no reference has been taken.
        if (data.numRows * data.numColumns > 9 || data.uOrder + data.numColumns > 8 ||
            data.vOrder + data.numRows > 8)
            break;
        Own(Q3NURBPatch_New(&data));
        break;
    }
    default: {
        std::array<TQ3Uns32, 8> outline, hole;
        // As with the triangle mesh, indices of up to 9 can point past the at most eight vertices.
        for (auto& i : outline) i = in_.Count(9);
        for (auto& i : hole) i = in_.Count(9);
        TQ3MeshContourData contours[2] = {{in_.Count(8), outline.data()}, {in_.Count(8), hole.data()}};
        // The first face has none, one or both of the contours; the second reuses the hole contour
        // as its only one, so two faces can share an outline.
        TQ3MeshFaceData faces[2] = {{in_.Count(2), contours, SomeSet()}, {1, contours + 1, SomeSet()}};
        TQ3MeshData data{in_.Count(8), vertices.data(), in_.Count(2), faces, SomeSet()};
        Own(Q3Mesh_New(&data));
        break;
    }
    }
}

// Makes one object that is not tied to a pass and books it. The last two of the 30 choices go on
// to a complete view or to a geometry; the rest are single objects. A creation that fails returns
// 0, which Own() ignores.
void Session::MakeMore() {
    switch (in_.U8() % 30) {
    case 0: Own(Q3Group_New()); break;
    case 1: Own(Q3DisplayGroup_New()); break;
    case 2: Own(Q3OrderedDisplayGroup_New()); break;
    case 3: Own(Q3LightGroup_New()); break;
    case 4: Own(Q3View_New()); break;
    case 5: Own(Q3AttributeSet_New()); break;
    case 6: Own(Q3InterpolationStyle_New(in_.Enum<TQ3InterpolationStyle>(2))); break;
    case 7: Own(Q3BackfacingStyle_New(in_.Enum<TQ3BackfacingStyle>(2))); break;
    case 8: Own(Q3FillStyle_New(in_.Enum<TQ3FillStyle>(2))); break;
    case 9: Own(Q3OrientationStyle_New(in_.Enum<TQ3OrientationStyle>(1))); break;
    case 10: {
        TQ3FogStyleData fog{in_.Enum<TQ3Switch>(1), in_.Enum<TQ3FogMode>(3), in_.F32(), in_.F32(), in_.F32(),
                            {in_.F32(), in_.F32(), in_.F32(), in_.F32()}};
        Own(Q3FogStyle_New(&fog));
        break;
    }
    case 11: Own(Q3PickIDStyle_New(in_.U32())); break;
    case 12: {
        TQ3Vector3D v = in_.Vector();
        // Either transform takes the same vector, so a scale can be zero, negative or not finite.
        Own(in_.Bool() ? Q3TranslateTransform_New(&v) : Q3ScaleTransform_New(&v));
        break;
    }
    case 13: {
        TQ3Quaternion q{in_.F32(), in_.F32(), in_.F32(), in_.F32()};
        Own(Q3QuaternionTransform_New(&q));
        break;
    }
    case 14: {
        TQ3Matrix4x4 m;
        for (auto& row : m.value)
            for (float& f : row) f = in_.F32();
        Own(Q3MatrixTransform_New(&m));
        break;
    }
    case 15: {
        TQ3RotateTransformData r{in_.Enum<TQ3Axis>(2), in_.F32()};
        Own(Q3RotateTransform_New(&r));
        break;
    }
    case 16: {
        TQ3RotateAboutAxisTransformData r{in_.Point(), in_.Vector(), in_.F32()};
        Own(Q3RotateAboutAxisTransform_New(&r));
        break;
    }
    case 17: Own(Q3ResetTransform_New()); break;
    case 18: {
        switch (in_.U8() % 4) {
        case 0: Own(Q3PhongIllumination_New()); break;
        case 1: Own(Q3LambertIllumination_New()); break;
        case 2: Own(Q3NULLIllumination_New()); break;
        // Any handle may be given as the texture, so the shader's creation also meets wrong types
        // and stale objects.
        default: Own(Q3TextureShader_New(Handle())); break;
        }
        break;
    }
    case 19: {
        // Width, height, row length, pixel size and format are drawn separately and rarely agree
        // with each other or with the size of the storage behind the handle.
        TQ3StoragePixmap pixmap{Handle(),
                                in_.Count(16),
                                in_.Count(16),
                                in_.Count(64),
                                in_.Count(32),
                                in_.Enum<TQ3PixelType>(kQ3PixelTypeRGB24),
                                in_.Enum<TQ3Endian>(1),
                                in_.Enum<TQ3Endian>(1)};
        Own(Q3PixmapTexture_New(&pixmap));
        break;
    }
    case 20: {
        TQ3Mipmap mipmap{};
        mipmap.image = Handle();
        mipmap.useMipmapping = in_.Enum<TQ3Boolean>(1);
        mipmap.pixelType = in_.Enum<TQ3PixelType>(kQ3PixelTypeRGB24);
        mipmap.bitOrder = in_.Enum<TQ3Endian>(1);
        mipmap.byteOrder = in_.Enum<TQ3Endian>(1);
        // At most four levels are filled in and the others stay zero. The count is drawn once,
        // before the levels, and each level's offset and row length are drawn without regard to
        // the image.
        for (uint32_t i = 0, n = in_.Count(4); i < n; ++i)
            mipmap.mipmaps[i] = {in_.Count(16), in_.Count(16), in_.Count(64), in_.Count(64)};
        Own(Q3MipmapTexture_New(&mipmap));
        break;
    }
    case 21: {
        // Count() draws a single byte, so the size is at most 255 although the buffer is larger.
        TQ3Uns32 size = in_.Count(sizeof gBuffer - 1);
        if (size >= sizeof gBuffer) size = sizeof gBuffer;
        // At most 64 bytes come from the input; the rest keep what earlier steps left in the
        // buffer.
        for (TQ3Uns32 i = 0; i < 64 && i < size; ++i) gBuffer[i] = in_.U8();
        // The buffer's capacity is drawn apart from the size, so it can be the smaller one, for
        // example a size of 200 with a capacity of 10.
        Own(in_.Bool() ? Q3MemoryStorage_New(gBuffer, size)
                       : Q3MemoryStorage_NewBuffer(gBuffer, size, in_.Count(sizeof gBuffer)));
        break;
    }
    case 22: Own(Q3File_New()); break;
    case 23: {
        TQ3ViewAngleAspectCameraData data{};
        data.cameraData.placement = {in_.Point(), in_.Point(), in_.Vector()};
        data.cameraData.range = {in_.F32(), in_.F32()};
        // The full view port is set first and replaced only half the time, so that many cameras
        // stay usable while others get odd ports.
        data.cameraData.viewPort = {{-1, 1}, 2, 2};
        if (in_.Bool()) data.cameraData.viewPort = {{in_.F32(), in_.F32()}, in_.F32(), in_.F32()};
        data.fov = in_.F32();
        data.aspectRatioXToY = in_.F32();
        Own(Q3ViewAngleAspectCamera_New(&data));
        break;
    }
    case 24: {
        // The common part is drawn once and copied into whichever kind of light is made.
        TQ3LightData light{in_.Enum<TQ3Boolean>(1), in_.F32(), in_.Color()};
        switch (in_.U8() % 3) {
        case 0: Own(Q3AmbientLight_New(&light)); break;
        case 1: {
            TQ3DirectionalLightData d{light, in_.Enum<TQ3Boolean>(1), in_.Vector()};
            Own(Q3DirectionalLight_New(&d));
            break;
        }
        default: {
            TQ3PointLightData p{light, in_.Enum<TQ3Boolean>(1), in_.Enum<TQ3AttenuationType>(2), in_.Point()};
            Own(Q3PointLight_New(&p));
            break;
        }
        }
        break;
    }
    case 25: {
        TQ3PixmapDrawContextData data{};
        data.drawContextData.clearImageMethod = in_.Enum<TQ3DrawContextClearImageMethod>(1);
        data.drawContextData.clearImageColor = {in_.F32(), in_.F32(), in_.F32(), in_.F32()};
        data.drawContextData.paneState = in_.Enum<TQ3Boolean>(1);
        data.drawContextData.pane = {{in_.F32(), in_.F32()}, {in_.F32(), in_.F32()}};
        data.drawContextData.doubleBufferState = in_.Enum<TQ3Boolean>(1);
        TQ3Uns32 width = in_.Count(kSide), height = in_.Count(kSide);
        if (width > kSide) width = kSide;
        if (height > kSide) height = kSide;
        // This context is given a bare pointer, not a storage that knows its size, so the size
        // stated must keep within gPixels.
        data.pixmap = {gPixels, width, height, in_.Bool() ? width * 4 : in_.Count(80), in_.Count(32),
                       in_.Enum<TQ3PixelType>(kQ3PixelTypeRGB24), in_.Enum<TQ3Endian>(1), in_.Enum<TQ3Endian>(1)};
        // gPixels is 1024 bytes. A row length of 80 with 16 rows would need 1280, so it becomes
        // width * 4, at most 64 * 16 = 1024. With 12 rows it needs 960 and is kept.
        if (data.pixmap.rowBytes * height > sizeof gPixels) data.pixmap.rowBytes = width * 4;
        Own(Q3PixmapDrawContext_New(&data));
        break;
    }
    case 26: {
        // The third type takes four bytes from the input even when one of the first two is then
        // chosen.
        TQ3ObjectType types[] = {kQ3RendererTypeInteractive, kQ3RendererTypeWireFrame,
                                 static_cast<TQ3ObjectType>(in_.U32())};
        Own(Q3Renderer_NewFromType(types[in_.U8() % 3]));
        break;
    }
    case 27: {
        TQ3WindowPointPickData data{};
        data.data.sort = in_.Enum<TQ3PickSort>(2);
        data.data.mask = in_.Bool() ? 0x3FFu : in_.U32();
        data.data.numHitsToReturn = in_.Count(3);
        // Half the picture's side is added, so numbers from the plain range of F32() land between
        // 1.375 and 14.9375, inside the 16 by 16 picture. Table values such as 100 still fall
        // outside it.
        data.point = {in_.F32() + kSide / 2.0f, in_.F32() + kSide / 2.0f};
        data.vertexTolerance = in_.F32();
        data.edgeTolerance = in_.F32();
        Own(Q3WindowPointPick_New(&data));
        break;
    }
    case 28: MakeReadyView(); break;
    default: MakeGeometry(); break;
    }
}

// A view with all its parts, so that passes get past their set-up and draw,
// pick and bound whatever follows.
void Session::MakeReadyView() {
    // The view and its parts are all booked like any other object, so later steps can swap, change
    // or dispose each of them while the view is in use. The only thing drawn from the input is the
    // choice of renderer.
    TQ3ViewObject view = Own(Q3View_New());
    TQ3ViewAngleAspectCameraData camera{};
    // The camera stands 10 units from the origin and looks at it. With an opening of 1 radian it
    // sees about 10 * tan(0.5) = 5.5 units to each side there, so geometry with small coordinates
    // is mostly in sight.
    camera.cameraData.placement = {{0, 0, 10}, {0, 0, 0}, {0, 1, 0}};
    camera.cameraData.range = {1, 100};
    camera.cameraData.viewPort = {{-1, 1}, 2, 2};
    camera.fov = 1.0f;
    camera.aspectRatioXToY = 1.0f;
    TQ3PixmapDrawContextData context{};
    context.drawContextData.clearImageMethod = kQ3ClearMethodWithColor;
    // Sixteen rows of 64 bytes cover gPixels exactly. Contexts made this way all draw into the
    // same pixels.
    context.pixmap = {gPixels, kSide, kSide, kSide * 4, 32, kQ3PixelTypeARGB32, kQ3EndianBig, kQ3EndianLittle};
    TQ3LightData light{kQ3True, 1.0f, {1, 1, 1}};
    // The light shines along the camera's own direction, so surfaces that face the camera are lit.
    TQ3DirectionalLightData directional{light, kQ3False, {0, 0, -1}};
    TQ3GroupObject lights = Own(Q3LightGroup_New());
    // Own() keeps the light's reference on the session's books; adding the light to the group does
    // not take it off, and ReleaseAll() still gives it back.
    Q3Group_AddObject(lights, Own(Q3DirectionalLight_New(&directional)));
    Q3View_SetCamera(view, Own(Q3ViewAngleAspectCamera_New(&camera)));
    Q3View_SetDrawContext(view, Own(Q3PixmapDrawContext_New(&context)));
    Q3View_SetRenderer(view, Own(Q3Renderer_NewFromType(in_.Bool() ? kQ3RendererTypeInteractive
                                                                    : kQ3RendererTypeWireFrame)));
    Q3View_SetLightGroup(view, lights);
}

// Makes one call on a group, or on whatever object the handle names. The position is either made
// up or asked for, so the calls below meet both valid and meaningless ones.
void Session::GroupCall() {
    TQ3GroupObject group = Handle();
    TQ3GroupPosition position = in_.Bool() ? in_.U32() : 0;
    // Without this a position would be a guess and would seldom match a member, so the calls that
    // take one would rarely get past looking it up.
    if (in_.Bool()) Q3Group_GetFirstPosition(group, &position);
    switch (in_.U8() % 13) {
    // The member may be the group itself or a group that contains it. A cycle that got through
    // would keep its objects alive and show in the final count.
    case 0: Q3Group_AddObject(group, Handle()); break;
    case 1: {
        TQ3Uns32 count;
        Q3Group_CountObjects(group, &count);
        break;
    }
    case 2: Q3Group_EmptyObjects(group); break;
    case 3: Q3Group_GetLastPosition(group, &position); break;
    case 4: Q3Group_GetNextPosition(group, &position); break;
    case 5: Q3Group_GetPreviousPosition(group, &position); break;
    case 6: {
        TQ3Object object = 0;
        // The object comes with a reference of its own, which must be booked or it would count as
        // a leak. It is booked only on success, when the call has filled it in.
        if (Q3Group_GetPositionObject(group, position, &object) == kQ3Success) Own(object);
        break;
    }
    case 7: Q3Group_SetPositionObject(group, position, Handle()); break;
    case 8: Own(Q3Group_RemovePosition(group, position)); break;
    case 9: Q3DisplayGroup_Submit(group, Handle()); break;
    // The removed member is handed to the caller together with a reference, so it is booked like a
    // new object.
    case 10: {
        TQ3DisplayGroupState state;
        Q3DisplayGroup_GetState(group, &state);
        break;
    }
    case 11: Q3DisplayGroup_SetState(group, in_.U32()); break;
    default: Q3Group_GetType(group); break;
    }
}

void Session::SetCall() {
    TQ3AttributeSet set = Handle();
    TQ3AttributeType type = in_.Enum<TQ3AttributeType>(kQ3AttributeTypeNumTypes);
    switch (in_.U8() % 8) {
    case 0: {
        // Six floats are 24 bytes, the size of a tangent pair, so an attribute of any type can be
        // read from here without passing the end. A shader handle replaces just the first bytes.
        union {
            TQ3Tangent2D tangent;
            TQ3Object shader;
            float values[6];
        } value;
        for (float& f : value.values) f = in_.F32();
        // For a surface shader the value is always a handle, since random bits would seldom name
        // an object. The Bool() is drawn only for the other types.
        if (type == kQ3AttributeTypeSurfaceShader || in_.Bool()) value.shader = Handle();
        // A zero byte passes null in place of the value, and so does an exhausted input.
        Q3AttributeSet_Add(set, type, in_.U8() == 0 ? nullptr : &value);
        break;
    }
    case 1: Q3AttributeSet_Contains(set, type); break;
    case 2: {
        alignas(8) unsigned char out[64];
        // Of the attribute types only the surface shader is an object, so only then does the
        // buffer hold a reference to book. The type is tested after the call, so the others are
        // still fetched.
        if (Q3AttributeSet_Get(set, type, out) == kQ3Success && type == kQ3AttributeTypeSurfaceShader) {
            TQ3Object shader;
            std::memcpy(&shader, out, sizeof shader);
            Own(shader);
        }
        break;
    }
    case 3: Q3AttributeSet_Clear(set, type); break;
    case 4: Q3AttributeSet_Empty(set); break;
    case 5: {
        TQ3AttributeType next = in_.Bool() ? kQ3AttributeTypeNone : static_cast<TQ3AttributeType>(in_.U32());
        // The walk may start from an arbitrary type, so it is cut off after 16 steps and does not
        // rely on the set to end it.
        for (int i = 0; i < 16 && Q3AttributeSet_GetNextAttributeType(set, &next) == kQ3Success &&
                        next != kQ3AttributeTypeNone;
             ++i) {
        }
        break;
    }
    case 6: Q3AttributeSet_Submit(set, Handle()); break;
    default: Q3Attribute_GetSize(type); break;
    }
}

// Makes one call on a geometry, or submits one straight from data. Where data is fetched, the
// matching EmptyData call must follow a successful fetch, to release the arrays and references
// that came with it.
void Session::GeometryCall() {
    TQ3GeometryObject geometry = Handle();
    switch (in_.U8() % 12) {
    case 0: Q3Geometry_GetType(geometry); break;
    case 1: {
        TQ3AttributeSet set = 0;
        if (Q3Geometry_GetAttributeSet(geometry, &set) == kQ3Success) Own(set);
        break;
    }
    case 2: Q3Geometry_SetAttributeSet(geometry, Handle()); break;
    case 3: Q3Geometry_Submit(geometry, Handle()); break;
    case 4: {
        TQ3TriMeshData data;
        if (Q3TriMesh_GetData(geometry, &data) == kQ3Success) {
            // Writing the data back does not hand it over: the copy is still the caller's and is
            // emptied afterwards in either case.
            if (in_.Bool()) Q3TriMesh_SetData(geometry, &data);
            Q3TriMesh_EmptyData(&data);
        }
        break;
    }
    case 5: {
        TQ3BoxData data;
        if (Q3Box_GetData(geometry, &data) == kQ3Success) {
            if (in_.Bool()) Q3Box_Submit(&data, Handle());
            Q3Box_EmptyData(&data);
        }
        break;
    }
    case 6: {
        TQ3AttributeSet set = 0;
        // The six faces are 0 to 5, so 6 is one past the last and a byte of 0xFF gives any index.
        TQ3Uns32 face = in_.Index(6);
        if (in_.Bool()) Q3Box_SetFaceAttributeSet(geometry, face, Handle());
        else if (Q3Box_GetFaceAttributeSet(geometry, face, &set) == kQ3Success) Own(set);
        break;
    }
    case 7: {
        TQ3ConeData data;
        // The data is fetched and emptied before the setters run, so a set replaced below is no
        // longer held through this copy.
        if (Q3Cone_GetData(geometry, &data) == kQ3Success) Q3Cone_EmptyData(&data);
        TQ3AttributeSet set = 0;
        if (in_.Bool()) Q3Cone_SetFaceAttributeSet(geometry, Handle());
        else if (in_.Bool()) Q3Cone_SetBottomAttributeSet(geometry, Handle());
        else if (Q3Cone_GetBottomAttributeSet(geometry, &set) == kQ3Success) Own(set);
        break;
    }
    case 8: {
        TQ3CylinderData data;
        if (Q3Cylinder_GetData(geometry, &data) == kQ3Success) Q3Cylinder_EmptyData(&data);
        TQ3AttributeSet set = 0;
        switch (in_.U8() % 4) {
        case 0: Q3Cylinder_SetTopAttributeSet(geometry, Handle()); break;
        case 1: Q3Cylinder_SetBottomAttributeSet(geometry, Handle()); break;
        case 2: Q3Cylinder_SetFaceAttributeSet(geometry, Handle()); break;
        default:
            if (Q3Cylinder_GetTopAttributeSet(geometry, &set) == kQ3Success) Own(set);
            break;
        }
        break;
    }
    case 9: {
        TQ3Point3D points[3] = {in_.Point(), in_.Point(), in_.Point()};
        // With three points, index 3 is one past the end, which tests the check made for data
        // submitted without an object.
        TQ3TriMeshTriangleData triangle{{in_.Count(3), in_.Count(3), in_.Count(3)}};
        TQ3TriMeshData data{};
        data.numPoints = 3;
        data.points = points;
        data.numTriangles = 1;
        data.triangles = &triangle;
        data.bBox.isEmpty = kQ3True;
        // Perhaps one per-triangle attribute of any type and any bits (room
        // for the largest, a tangent pair), perhaps given through a use array.
        const uint8_t arrays = in_.U8();
        // 32 bytes, of which the largest attribute needs 24. Zeroed, so that the array is defined
        // even when no attribute is given.
        std::array<uint32_t, 8> values{};
        char use[1] = {0};
        TQ3TriMeshAttributeData attribute{kQ3AttributeTypeNone, values.data(), nullptr};
        // Bit 0 adds the attribute and bit 1 adds the use array to it: 1 gives the attribute
        // alone, 3 gives both, and 2 gives neither. One entry is enough for each, as there is a
        // single triangle.
        if (arrays & 1) {
            attribute.attributeType = in_.Enum<TQ3AttributeType>(kQ3AttributeTypeNumTypes);
            for (uint32_t& v : values) v = in_.U32();
            if (arrays & 2) {
                use[0] = static_cast<char>(in_.U8());
                attribute.attributeUseArray = use;
            }
            data.numTriangleAttributeTypes = 1;
            data.triangleAttributeTypes = &attribute;
        }
        Q3TriMesh_Submit(&data, Handle());
        break;
    }
    case 10: {
        TQ3BoxData data{in_.Point(), in_.Vector(), in_.Vector(), in_.Vector(), nullptr, SomeSet()};
        Q3Box_Submit(&data, Handle());
        break;
    }
    default: {
        // Zeroed because EmptyData below also runs when the fetch failed and would otherwise work
        // on undefined pointers.
        TQ3TriMeshData data{};
        if (Q3TriMesh_GetData(geometry, &data) == kQ3Success) Q3TriMesh_EmptyData(&data);
        // After a successful fetch this empties the same data a second time, so emptying must
        // leave it in a state that can be emptied again. Null is passed half the time.
        Q3TriMesh_EmptyData(in_.Bool() ? &data : nullptr);
        break;
    }
    }
}

// Submits a style or transform, as an object or straight from its data, to any handle used as a
// view. No pass need be open, and pushes and pops are separate steps, so they can be unbalanced.
void Session::StyleOrTransformCall() {
    TQ3ViewObject view = Handle();
    switch (in_.U8() % 18) {
    case 0: Q3Style_Submit(Handle(), view); break;
    case 1: Q3Style_GetType(Handle()); break;
    case 2: Q3InterpolationStyle_Submit(in_.Enum<TQ3InterpolationStyle>(2), view); break;
    case 3: Q3BackfacingStyle_Submit(in_.Enum<TQ3BackfacingStyle>(2), view); break;
    case 4: Q3FillStyle_Submit(in_.Enum<TQ3FillStyle>(2), view); break;
    case 5: Q3OrientationStyle_Submit(in_.Enum<TQ3OrientationStyle>(1), view); break;
    case 6: {
        TQ3FogStyleData fog{in_.Enum<TQ3Switch>(1), in_.Enum<TQ3FogMode>(3), in_.F32(), in_.F32(), in_.F32(),
                            {in_.F32(), in_.F32(), in_.F32(), in_.F32()}};
        Q3FogStyle_Submit(&fog, view);
        break;
    }
    case 7: Q3PickIDStyle_Submit(in_.U32(), view); break;
    case 8: Q3Transform_Submit(Handle(), view); break;
    case 9: {
        TQ3Matrix4x4 m;
        Q3Transform_GetMatrix(Handle(), &m);
        Q3Transform_GetType(Handle());
        break;
    }
    case 10: Q3Push_Submit(view); break;
    case 11: Q3Pop_Submit(view); break;
    case 12: {
        TQ3Vector3D v = in_.Vector();
        if (in_.Bool()) Q3TranslateTransform_Submit(&v, view);
        else Q3ScaleTransform_Submit(&v, view);
        break;
    }
    case 13: {
        TQ3Quaternion q{in_.F32(), in_.F32(), in_.F32(), in_.F32()};
        Q3QuaternionTransform_Submit(&q, view);
        break;
    }
    case 14: {
        TQ3Matrix4x4 m;
        for (auto& row : m.value)
            for (float& f : row) f = in_.F32();
        Q3MatrixTransform_Submit(&m, view);
        break;
    }
    case 15: {
        TQ3RotateTransformData r{in_.Enum<TQ3Axis>(2), in_.F32()};
        Q3RotateTransform_Submit(&r, view);
        break;
    }
    case 16: Q3ResetTransform_Submit(view); break;
    default: Q3Object_Submit(Handle(), view); break;
    }
}

// Despite the variable's name, the same handle is also used as a texture and as a storage, so
// these calls reach real objects of each kind and wrong ones too.
void Session::ShaderCall() {
    TQ3ShaderObject shader = Handle();
    switch (in_.U8() % 11) {
    case 0: Q3Shader_Submit(shader, Handle()); break;
    case 1: Q3Shader_SetUBoundary(shader, in_.Enum<TQ3ShaderUVBoundary>(1)); break;
    case 2: Q3Shader_SetVBoundary(shader, in_.Enum<TQ3ShaderUVBoundary>(1)); break;
    case 3: {
        TQ3Matrix3x3 m;
        for (auto& row : m.value)
            for (float& f : row) f = in_.F32();
        Q3Shader_SetUVTransform(shader, &m);
        break;
    }
    case 4: {
        TQ3TextureObject texture = 0;
        // A getter that hands out an object adds a reference for the caller; booking it here keeps
        // the final count at zero.
        if (Q3TextureShader_GetTexture(shader, &texture) == kQ3Success) Own(texture);
        break;
    }
    case 5: Q3TextureShader_SetTexture(shader, Handle()); break;
    case 6: {
        TQ3Uns32 size;
        Q3Texture_GetWidth(shader, &size);
        Q3Texture_GetHeight(shader, &size);
        Q3Texture_GetType(shader);
        break;
    }
    case 7: {
        TQ3StoragePixmap pixmap;
        // The pixmap is a plain structure, but its image is an object that comes with a reference,
        // and that reference must be given back.
        if (Q3PixmapTexture_GetPixmap(shader, &pixmap) == kQ3Success) Own(pixmap.image);
        break;
    }
    case 8: {
        TQ3Mipmap mipmap;
        if (Q3MipmapTexture_GetMipmap(shader, &mipmap) == kQ3Success) Own(mipmap.image);
        break;
    }
    case 9: Q3Shader_GetType(shader); Q3IlluminationShader_GetType(shader); break;
    default: {
        TQ3Uns32 size = 0, read = 0;
        unsigned char out[32];
        Q3Storage_GetSize(shader, &size);
        // The count is at most 32, the size of out, and must stay so. The offset may lie past the
        // end of the data, and half the time the target is null.
        Q3Storage_GetData(shader, in_.Index(64), in_.Count(32), in_.Bool() ? out : nullptr, &read);
        break;
    }
    }
}

// A whole read takes several steps on the same file: make it, make a storage, attach that, open,
// read, close. The input may put these in any order, so the file is also read while closed, opened
// twice or given a new storage part-way.
void Session::FileCall() {
    TQ3FileObject file = Handle();
    switch (in_.U8() % 8) {
    case 0: Q3File_SetStorage(file, Handle()); break;
    case 1: {
        TQ3StorageObject storage = 0;
        if (Q3File_GetStorage(file, &storage) == kQ3Success) Own(storage);
        break;
    }
    case 2: {
        TQ3FileMode mode;
        Q3File_OpenRead(file, in_.Bool() ? &mode : nullptr);
        break;
    }
    // Own() ignores the 0 returned when nothing was read, so no check is needed here.
    case 3: Own(Q3File_ReadObject(file)); break;
    case 4: Q3File_SkipObject(file); break;
    case 5: Q3File_IsEndOfFile(file); Q3File_IsOpen(file); break;
    case 6: Q3File_Close(file); break;
    default: {
        // A small text model in the shared buffer, for a storage to read.
        static const char kModel[] =
            "3DMetafile ( 1 6 Normal tableofcontents0> )\nBeginGroup ( DisplayGroup ( ) )\n"
            "Container ( Box ( 0 0 0 0 1 0 0 0 1 1 0 0 ) AttributeSet ( ) DiffuseColor ( 1 0 0 ) )\n"
            "Point ( 1 2 3 ) EndGroup ( )\nTriangle ( 0 0 0 1 0 0 0 1 0 )\n";
        if (in_.Bool()) {
            // One is subtracted to leave out the string's terminating zero, which is not part of
            // the model.
            Own(Q3MemoryStorage_New(reinterpret_cast<const unsigned char*>(kModel), sizeof kModel - 1));
        } else {
            // This overwrites the start of the shared buffer, and with it whatever earlier
            // storages or markers find there.
            std::memcpy(gBuffer, kModel, sizeof kModel - 1);
            Own(Q3MemoryStorage_NewBuffer(gBuffer, sizeof kModel - 1, sizeof gBuffer));
        }
        break;
    }
    }
}

// Swaps or fetches the parts of a view, which can happen in the middle of a pass. The last two
// cases use the same handle as a draw context or renderer instead.
void Session::ViewCall() {
    TQ3ViewObject view = Handle();
    TQ3Object part = 0;
    switch (in_.U8() % 10) {
    case 0: Q3View_SetCamera(view, Handle()); break;
    case 1: Q3View_SetLightGroup(view, Handle()); break;
    case 2: Q3View_SetRenderer(view, Handle()); break;
    case 3: Q3View_SetDrawContext(view, Handle()); break;
    case 4:
        // The fetched part is booked only after success. With part starting at 0, a getter that
        // succeeds without a part to give does no harm either, as Own() ignores 0.
        if (Q3View_GetCamera(view, &part) == kQ3Success) Own(part);
        break;
    case 5:
        if (Q3View_GetLightGroup(view, &part) == kQ3Success) Own(part);
        break;
    case 6:
        if (Q3View_GetRenderer(view, &part) == kQ3Success) Own(part);
        break;
    case 7:
        if (Q3View_GetDrawContext(view, &part) == kQ3Success) Own(part);
        break;
    case 8: {
        TQ3DrawContextData data;
        TQ3ColorARGB color{in_.F32(), in_.F32(), in_.F32(), in_.F32()};
        TQ3Area pane{{in_.F32(), in_.F32()}, {in_.F32(), in_.F32()}};
        Q3DrawContext_GetData(view, &data);
        Q3DrawContext_SetClearImageColor(view, &color);
        Q3DrawContext_GetClearImageColor(view, &color);
        if (in_.Bool()) Q3DrawContext_SetPane(view, &pane);
        Q3DrawContext_GetPane(view, &pane);
        Q3DrawContext_GetType(view);
        break;
    }
    default: Q3Renderer_GetType(view); break;
    }
}

// Starts and ends are separate steps, so what other steps submit falls between them. The same
// freedom lets a pass end without a start, start twice, or be ended as another kind.
void Session::PassCall() {
    TQ3ViewObject view = Handle();
    TQ3BoundingBox box;
    TQ3BoundingSphere sphere;
    switch (in_.U8() % 10) {
    case 0: Q3View_StartRendering(view); break;
    case 1: Q3View_EndRendering(view); break;
    case 2: Q3View_StartBoundingBox(view, in_.Enum<TQ3ComputeBounds>(1)); break;
    // Null is passed for a zero byte, about once in 256, and whenever the input has run out.
    case 3: Q3View_EndBoundingBox(view, in_.U8() ? &box : nullptr); break;
    case 4: Q3View_StartBoundingSphere(view, in_.Enum<TQ3ComputeBounds>(1)); break;
    case 5: Q3View_EndBoundingSphere(view, in_.U8() ? &sphere : nullptr); break;
    // The pick may be any handle. With a real one, this pass is what gives PickCall() hits to ask
    // about.
    case 6: Q3View_StartPicking(view, Handle()); break;
    case 7: Q3View_EndPicking(view); break;
    case 8: Q3View_SetRetraverseRequests(view, in_.Index(3)); break;
    default: {
        TQ3Matrix4x4 m;
        Q3View_GetLocalToWorldMatrixState(view, &m);
        break;
    }
    }
}

// Calls on cameras, lights and, in the last cases, any object. Setters are followed by the getter
// into the same variable, so both sides run on one handle whether or not it has the right type.
void Session::CameraLightCall() {
    TQ3Object object = Handle();
    switch (in_.U8() % 16) {
    case 0: {
        TQ3CameraData data;
        if (Q3Camera_GetData(object, &data) == kQ3Success && in_.Bool()) {
            // Only the range is changed and the rest goes back as fetched, so an otherwise valid
            // camera gets past the other checks with an odd range.
            data.range = {in_.F32(), in_.F32()};
            Q3Camera_SetData(object, &data);
        }
        break;
    }
    case 1: {
        TQ3CameraPlacement placement{in_.Point(), in_.Point(), in_.Vector()};
        Q3Camera_SetPlacement(object, &placement);
        Q3Camera_GetPlacement(object, &placement);
        break;
    }
    case 2: {
        TQ3CameraRange range{in_.F32(), in_.F32()};
        Q3Camera_SetRange(object, &range);
        Q3Camera_GetRange(object, &range);
        break;
    }
    case 3: {
        TQ3CameraViewPort port{{in_.F32(), in_.F32()}, in_.F32(), in_.F32()};
        Q3Camera_SetViewPort(object, &port);
        Q3Camera_GetViewPort(object, &port);
        break;
    }
    case 4: {
        TQ3Matrix4x4 m;
        Q3Camera_GetWorldToView(object, &m);
        Q3Camera_GetViewToFrustum(object, &m);
        Q3Camera_GetWorldToFrustum(object, &m);
        Q3Camera_GetType(object);
        break;
    }
    case 5: {
        TQ3ViewAngleAspectCameraData data;
        // Drawn before the calls, so the number of input bytes used does not depend on what the
        // engine returns.
        float f = in_.F32();
        if (Q3ViewAngleAspectCamera_GetData(object, &data) == kQ3Success) Q3ViewAngleAspectCamera_SetData(object, &data);
        if (in_.Bool()) Q3ViewAngleAspectCamera_SetFOV(object, f);
        else Q3ViewAngleAspectCamera_SetAspectRatio(object, f);
        Q3ViewAngleAspectCamera_GetFOV(object, &f);
        Q3ViewAngleAspectCamera_GetAspectRatio(object, &f);
        break;
    }
    case 6: Q3Light_SetState(object, in_.Enum<TQ3Boolean>(1)); break;
    case 7: Q3Light_SetBrightness(object, in_.F32()); break;
    case 8: {
        TQ3ColorRGB color = in_.Color();
        Q3Light_SetColor(object, &color);
        Q3Light_GetColor(object, &color);
        break;
    }
    case 9: {
        TQ3LightData data;
        TQ3Boolean on;
        float brightness;
        Q3Light_GetData(object, &data);
        Q3Light_GetState(object, &on);
        Q3Light_GetBrightness(object, &brightness);
        Q3Light_GetType(object);
        break;
    }
    case 10: {
        TQ3Vector3D v = in_.Vector();
        Q3DirectionalLight_SetDirection(object, &v);
        Q3DirectionalLight_GetDirection(object, &v);
        break;
    }
    case 11: {
        TQ3Point3D p = in_.Point();
        Q3PointLight_SetLocation(object, &p);
        Q3PointLight_GetLocation(object, &p);
        break;
    }
    case 12: {
        TQ3AttenuationType attenuation;
        Q3PointLight_SetAttenuation(object, in_.Enum<TQ3AttenuationType>(2));
        Q3PointLight_GetAttenuation(object, &attenuation);
        break;
    }
    case 13: Q3Shared_GetReferenceCount(object); Q3Object_IsType(object, static_cast<TQ3ObjectType>(in_.U32())); break;
    case 14: Q3Object_GetLeafType(object); Q3Object_IsValid(object); break;
    // Adds a reference to an object that may be booked already. It then has two entries in owned_,
    // each disposed once.
    default: Own(Q3Shared_GetReference(object)); break;
    }
}

// Asks a pick about its hits. A pick asks for at most 3 hits, so valid indices end at 2 and index
// 3 is past the end.
void Session::PickCall() {
    TQ3PickObject pick = Handle();
    TQ3Uns32 index = in_.Index(3);
    switch (in_.U8() % 6) {
    case 0: {
        TQ3Uns32 hits;
        Q3Pick_GetNumHits(pick, &hits);
        break;
    }
    case 1: {
        TQ3PickDetail mask;
        Q3Pick_GetPickDetailValidMask(pick, index, &mask);
        break;
    }
    case 2: {
        static const TQ3PickDetail kDetails[] = {
            kQ3PickDetailMaskPickID, kQ3PickDetailMaskPath,     kQ3PickDetailMaskObject,
            kQ3PickDetailMaskLocalToWorldMatrix, kQ3PickDetailMaskXYZ, kQ3PickDetailMaskDistance,
            kQ3PickDetailMaskNormal, kQ3PickDetailMaskShapePart, kQ3PickDetailMaskPickPart,
            kQ3PickDetailMaskUV};
        uint8_t b = in_.U8();
        // Mostly one of the ten single details, but bytes from 0xF0 pass any bits: several details
        // at once, none, or unknown ones.
        TQ3PickDetail detail = b < 0xF0 ? kDetails[b % 10] : in_.U32();
        // Large enough for the biggest plain value among the details, a 4 by 4 matrix of 64 bytes,
        // and aligned so that any of them can be written in place.
        alignas(16) unsigned char out[128];
        // Only the object detail hands out a reference. For the other details the bytes are plain
        // data and booking them would dispose something never received.
        if (Q3Pick_GetPickDetailData(pick, index, detail, out) == kQ3Success && detail == kQ3PickDetailMaskObject) {
            TQ3Object object;
            std::memcpy(&object, out, sizeof object);
            Own(object);
        }
        break;
    }
    case 3: Q3Pick_EmptyHitList(pick); break;
    case 4: {
        TQ3PickTreeBuilding building;
        Q3Pick_SetTreeBuilding(pick, in_.Enum<TQ3PickTreeBuilding>(1));
        Q3Pick_GetTreeBuilding(pick, &building);
        break;
    }
    default: Q3Pick_GetType(pick); break;
    }
}

// Runs one family of calls, chosen by a byte. Making objects and running passes have two of the 16
// places each, since the other families need objects and open passes to get far.
void Session::Step() {
    switch (in_.U8() % 16) {
    case 0:
    case 1: MakeMore(); break;
    case 2: MakeGeometry(); break;
    case 3: DisposeOwned(); break;
    case 4: Q3Object_Dispose(Handle()); break;  // perhaps a reference someone else holds
    case 5: GroupCall(); break;
    case 6: SetCall(); break;
    case 7: GeometryCall(); break;
    case 8: StyleOrTransformCall(); break;
    case 9: ShaderCall(); break;
    case 10: FileCall(); break;
    case 11: ViewCall(); break;
    case 12:
    case 13: PassCall(); break;
    case 14: CameraLightCall(); break;
    default:
        // An exact byte is required, which makes a restart rare: it leaves the session with
        // nothing live, and most inputs should get to build on what they made.
        if (in_.U8() == 0xA5) {
            // Stopping disposes everything; every handle goes stale.
            Q3Exit();
            // The start-up in the entry point runs once per process, so the engine must be brought
            // back here for the steps and inputs that follow. Both lists are kept, so later steps
            // and ReleaseAll() go on passing handles from before the restart.
            Q3Initialize();
        } else {
            PickCall();
        }
        break;
    }
    Q3Error_Get(nullptr);
}

}  // namespace

// Runs one input through a new session, releases what it still owns and aborts if an object
// survives, which the fuzzer reports as a crash. The engine stays up between inputs, so an object
// left over would otherwise be counted against the next one.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // Initialised on the first call only; if that fails, each input is skipped.
    static bool started = Q3Initialize() == kQ3Success;
    if (!started || size > 4096) return 0;
    Input in(data, size);
    Session session(in);
    // A step uses at least one byte, so the loop ends with the input; the limit of 400 keeps long
    // inputs from running slowly.
    for (int steps = 0; !in.Done() && steps < 400; ++steps) session.Step();
    // Must come before the count, as objects the session still holds would look like leaks.
    session.ReleaseAll();
    if (Q3Object_GetLiveCount() != 0) std::abort();  // a leak, a cycle or an extra reference
    Q3Error_Get(nullptr);
    return 0;
}
