// Boxes, quadrics, polygons, lines, points, markers and polygonal meshes.
#include <utility>
#include <vector>

#include "core/Object.h"
#include "io/Keywords.h"
#include "io/Reader.h"

namespace q3::io {
namespace {

// Posts the error and yields the null object, so a maker can give up in a single return statement.
TQ3Object Invalid() {
    PostError(kQ3ErrorInvalidMetafile);
    return 0;
}

// Vertices of a polygon or line, with the sets the vertex list gave them.
std::vector<TQ3Vertex3D> Vertices(const std::vector<TQ3Point3D>& points, const GeometryParts& parts) {
    // Call this after ReadParts, since the sets come from what it put into parts. They are used as
    // plain handles, so parts has to stay in scope until the geometry is made.
    std::vector<TQ3Vertex3D> vertices(points.size());
    for (size_t i = 0; i < points.size(); ++i) vertices[i] = {points[i], parts.VertexSet(i)};
    return vertices;
}

// A count followed by that many points, appended.
bool AppendPoints(Fields& fields, std::vector<TQ3Point3D>& points, uint32_t minimum, uint32_t* read = nullptr) {
    // The count is tested against the data left before the list grows: a count of 0xFFFFFFFF in a
    // short file is refused instead of asking for some 51 GB. Each point is 12 binary bytes or 3
    // text values. After a failed read the list may already be longer, so callers must drop it.
    uint32_t count;
    if (!fields.U32(count) || count < minimum || !fields.Fits(count, 12, 3)) return false;
    const size_t at = points.size();
    points.resize(at + count);
    if (read) *read = count;
    return fields.Vectors(points.data() + at, count);
}

bool ReadPoints(Fields& fields, std::vector<TQ3Point3D>& points, uint32_t minimum) {
    points.clear();
    return AppendPoints(fields, points, minimum);
}

}  // namespace

// Follows the pattern of all the makers here: read the object's own data, let ReadParts gather the
// attribute sets from the members, then pass both to the matching New function.
TQ3Object Reader::MakeBox(const Node& root, Members members, int depth) {
    auto fields = form_->Data(root);
    TQ3BoxData data{};
    // No data is the default box, a unit cube at the origin.
    data.orientation = {0, 1, 0};
    data.majorAxis = {0, 0, 1};
    data.minorAxis = {1, 0, 0};
    if (!fields->AtEnd()) {
        // The order in the file is orientation, major axis, minor axis, origin; a box that has
        // data must have all four.
        TQ3Vector3D v[4];
        if (!fields->Vectors(v, 4)) return Invalid();
        data.orientation = v[0];
        data.majorAxis = v[1];
        data.minorAxis = v[2];
        data.origin = {v[3].x, v[3].y, v[3].z};
    }
    GeometryParts parts;
    parts.faceCount = 6;
    ReadParts(members, parts, depth);
    TQ3AttributeSet faces[6] = {0, 0, 0, 0, 0, 0};
    bool anyFace = false;
    // The file's face order differs from the engine's, so each set is moved through
    // kBoxEngineFace. A list shorter than six leaves the remaining faces without a set.
    for (size_t i = 0; i < 6 && i < parts.faceSets.size(); ++i) {
        faces[kBoxEngineFace[i]] = parts.faceSets[i].Get();
        anyFace = anyFace || faces[kBoxEngineFace[i]];
    }
    // When no face has a set the pointer is null rather than an array of zeros. Otherwise it
    // points at the local array, which lasts only until this function returns.
    data.faceAttributeSet = anyFace ? faces : nullptr;
    data.boxAttributeSet = parts.set.Get();
    return Q3Box_New(&data);
}

TQ3Object Reader::MakeQuadric(const Node& root, Members members, int depth) {
    auto fields = form_->Data(root);
    // Disks and ellipses are flat and store no orientation, so their data starts with three
    // vectors instead of four.
    bool hasOrientation = root.type != cls::kDisk && root.type != cls::kEllipse;
    // No data is the class default, as the files that use one state it:
    // along +x with major radius +y and minor radius +z (a disk or an ellipse
    // lies in the yz plane), at the origin, over the full u and v range. Data
    // that stops after the axes and origin keeps the full range.
    TQ3Vector3D orientation{1, 0, 0}, major{0, 1, 0}, minor{0, 0, 1};
    TQ3Point3D origin{0, 0, 0};
    float ratio = 1, range[4] = {0, 1, 0, 1};
    if (!fields->AtEnd()) {
        TQ3Vector3D v[4];
        size_t count = hasOrientation ? 4 : 3;
        if (!fields->Vectors(v, count)) return Invalid();
        // The index absorbs the missing orientation: a cone takes major, minor and origin from
        // v[1], v[2] and v[3], a disk from v[0], v[1] and v[2].
        size_t i = 0;
        if (hasOrientation) orientation = v[i++];
        major = v[i++];
        minor = v[i++];
        origin = {v[i].x, v[i].y, v[i].z};
        // Only a torus has a ratio, and it comes before the ranges. Reading it after them, or for
        // another class, would shift every later value. Data ending at the origin leaves it at 1.
        if (root.type == cls::kTorus && !fields->AtEnd() && !fields->F32(ratio)) return Invalid();
        size_t ranges = root.type == cls::kEllipse ? 2 : 4;
        // The ranges are optional as a block: an ellipse has just the u pair, the others u and
        // then v, each as minimum and maximum.
        if (!fields->AtEnd() && !fields->Floats(range, ranges)) return Invalid();
    }
    GeometryParts parts;
    ReadParts(members, parts, depth);
    // The initializers are positional, and the cap sets differ by class: a cone has no top cap, a
    // cylinder has one ahead of its face cap, ellipsoids and tori take just the interior one, and
    // disks and ellipses none.
    switch (root.type) {
        case cls::kCone: {
            TQ3ConeData d{origin, orientation, major, minor, range[0], range[1], range[2], range[3], parts.caps,
                          parts.interiorCap.Get(), parts.faceCap.Get(), parts.bottomCap.Get(), parts.set.Get()};
            return Q3Cone_New(&d);
        }
        case cls::kCylinder: {
            TQ3CylinderData d{origin, orientation, major, minor, range[0], range[1], range[2], range[3], parts.caps,
                              parts.interiorCap.Get(), parts.topCap.Get(), parts.faceCap.Get(),
                              parts.bottomCap.Get(), parts.set.Get()};
            return Q3Cylinder_New(&d);
        }
        case cls::kDisk: {
            TQ3DiskData d{origin, major, minor, range[0], range[1], range[2], range[3], parts.set.Get()};
            return Q3Disk_New(&d);
        }
        case cls::kEllipse: {
            TQ3EllipseData d{origin, major, minor, range[0], range[1], parts.set.Get()};
            return Q3Ellipse_New(&d);
        }
        case cls::kEllipsoid: {
            TQ3EllipsoidData d{origin, orientation, major, minor, range[0], range[1], range[2], range[3],
                               parts.caps, parts.interiorCap.Get(), parts.set.Get()};
            return Q3Ellipsoid_New(&d);
        }
        // Every type not named above ends up as a torus, so callers must pass only quadric
        // classes.
        default: {
            TQ3TorusData d{origin, orientation, major, minor, ratio, range[0], range[1], range[2], range[3],
                           parts.caps, parts.interiorCap.Get(), parts.set.Get()};
            return Q3Torus_New(&d);
        }
    }
}

// The data is exactly three points with no count before them; the count given to parts is
// therefore fixed too.
TQ3Object Reader::MakeTriangle(const Node& root, Members members, int depth) {
    std::vector<TQ3Point3D> points(3);
    if (!form_->Data(root)->Vectors(points.data(), 3)) return Invalid();
    GeometryParts parts;
    parts.vertexCount = 3;
    ReadParts(members, parts, depth);
    TQ3TriangleData data{};
    for (int i = 0; i < 3; ++i) data.vertices[i] = {points[i], parts.VertexSet(i)};
    data.triangleAttributeSet = parts.set.Get();
    return Q3Triangle_New(&data);
}

TQ3Object Reader::MakeLine(const Node& root, Members members, int depth) {
    std::vector<TQ3Point3D> points(2);
    if (!form_->Data(root)->Vectors(points.data(), 2)) return Invalid();
    GeometryParts parts;
    parts.vertexCount = 2;
    ReadParts(members, parts, depth);
    TQ3LineData data{};
    for (int i = 0; i < 2; ++i) data.vertices[i] = {points[i], parts.VertexSet(i)};
    data.lineAttributeSet = parts.set.Get();
    return Q3Line_New(&data);
}

TQ3Object Reader::MakePolyLine(const Node& root, Members members, int depth) {
    std::vector<TQ3Point3D> points;
    if (!ReadPoints(*form_->Data(root), points, 2)) return Invalid();
    GeometryParts parts;
    parts.vertexCount = static_cast<uint32_t>(points.size());
    // Segments lie between neighbouring points, so 5 points give 4. The minimum of 2 points keeps
    // this from wrapping below zero.
    parts.segmentCount = parts.vertexCount - 1;
    ReadParts(members, parts, depth);
    std::vector<TQ3Vertex3D> vertices = Vertices(points, parts);
    std::vector<TQ3AttributeSet> segments;
    // The engine's structure wants a plain array of handles, while parts keeps them in owners; the
    // copy has to live until the New call.
    for (const Owned& set : parts.segmentSets) segments.push_back(set.Get());
    TQ3PolyLineData data{};
    data.numVertices = parts.vertexCount;
    data.vertices = vertices.data();
    data.segmentAttributeSet = segments.empty() ? nullptr : segments.data();
    data.polyLineAttributeSet = parts.set.Get();
    return Q3PolyLine_New(&data);
}

// Fewer than three points are rejected as invalid.
TQ3Object Reader::MakePolygon(const Node& root, Members members, int depth) {
    std::vector<TQ3Point3D> points;
    if (!ReadPoints(*form_->Data(root), points, 3)) return Invalid();
    GeometryParts parts;
    parts.vertexCount = static_cast<uint32_t>(points.size());
    ReadParts(members, parts, depth);
    std::vector<TQ3Vertex3D> vertices = Vertices(points, parts);
    TQ3PolygonData data{parts.vertexCount, vertices.data(), parts.set.Get()};
    return Q3Polygon_New(&data);
}

TQ3Object Reader::MakeGeneralPolygon(const Node& root, Members members, int depth) {
    auto fields = form_->Data(root);
    uint32_t numContours;
    // Each contour needs at least its own 4-byte count, so this bounds numContours before the
    // vector of counts is allocated.
    if (!fields->U32(numContours) || numContours == 0 || !fields->Fits(numContours, 4, 1)) return Invalid();
    // All contours' points in one list (the vertex list runs over them in
    // order), each contour a stretch of it.
    std::vector<TQ3Point3D> points;
    std::vector<uint32_t> counts(numContours);
    for (uint32_t& count : counts)
        if (!AppendPoints(*fields, points, 1, &count)) return Invalid();
    GeometryParts parts;
    parts.vertexCount = static_cast<uint32_t>(points.size());
    ReadParts(members, parts, depth);
    std::vector<TQ3Vertex3D> vertices = Vertices(points, parts);
    std::vector<TQ3GeneralPolygonContourData> records(numContours);
    // Pointers into vertices are taken only now that it has its final size. With contours of 4 and
    // 3 points, the first starts at vertex 0 and the second at vertex 4.
    size_t next = 0;
    for (uint32_t c = 0; c < numContours; ++c) {
        records[c] = {counts[c], vertices.data() + next};
        next += counts[c];
    }
    // A shape hint above 2 is replaced by 0 instead of failing the whole polygon.
    TQ3GeneralPolygonData data{numContours, records.data(),
                               static_cast<TQ3GeneralPolygonShapeHint>(parts.shapeHint <= 2 ? parts.shapeHint : 0),
                               parts.set.Get()};
    return Q3GeneralPolygon_New(&data);
}

// Works in two passes: first the records are read into flat lists by offset, then, once these
// lists have stopped growing, the contour and face records are built with pointers into them.
TQ3Object Reader::MakeMesh(const Node& root, Members members, int depth) {
    auto fields = form_->Data(root);
    std::vector<TQ3Point3D> points;
    uint32_t numFaces, numContours;
    if (!ReadPoints(*fields, points, 1) || !fields->U32(numFaces) || !fields->U32(numContours) ||
        !fields->Fits(uint64_t(numFaces) + numContours, 4, 1))
        return Invalid();
    uint32_t numVertices = static_cast<uint32_t>(points.size());
    // Each record is a face (positive count) or a hole in the latest face.
    // Every contour's indices go into one list, each contour a stretch of it.
    std::vector<TQ3Uns32> indices;
    // Offsets rather than pointers, because indices may move each time a record is appended.
    std::vector<std::pair<size_t, uint32_t>> stretches;  // first index, count
    std::vector<size_t> faceStarts;                      // each face's first contour
    // The sum is taken in 64 bits here and in the check above, as two large 32-bit counts could
    // wrap to a small one.
    for (uint64_t r = 0; r < uint64_t(numFaces) + numContours; ++r) {
        int32_t n;
        // Zero would be neither face nor hole, and INT32_MIN has no positive counterpart, so
        // negating it below would overflow.
        if (!fields->I32(n) || n == 0 || n == INT32_MIN) return Invalid();
        uint32_t count = static_cast<uint32_t>(n < 0 ? -n : n);
        if (!fields->Fits(count, 4, 1)) return Invalid();
        const size_t at = indices.size();
        indices.resize(at + count);
        // The full 32-bit range asks for four-byte indices, whatever the number of vertices, which
        // matches the 4 bytes each assumed by the check above.
        if (!fields->Indices(indices.data() + at, count, 0xFFFFFFFFu)) return Invalid();
        // Later code uses the indices without checking. This test also turns away the null index
        // 0xFFFFFFFF, which is never below numVertices.
        for (size_t k = at; k < indices.size(); ++k)
            if (indices[k] >= numVertices) return Invalid();
        // Counts of 4, -3 and 3 make three contours and face starts 0 and 2: a square with a
        // triangular hole, then a triangle. A hole before the first face belongs to nothing and is
        // an error.
        if (n > 0) faceStarts.push_back(stretches.size());
        else if (faceStarts.empty()) return Invalid();
        stretches.push_back({at, count});
    }
    GeometryParts parts;
    parts.vertexCount = numVertices;
    // Counted from the signs of the records; numFaces from the file serves only to give the total
    // number of records.
    parts.faceCount = static_cast<uint32_t>(faceStarts.size());
    ReadParts(members, parts, depth);
    std::vector<TQ3Vertex3D> vertices = Vertices(points, parts);
    std::vector<TQ3MeshContourData> contours(stretches.size());
    for (size_t c = 0; c < stretches.size(); ++c) contours[c] = {stretches[c].second, indices.data() + stretches[c].first};
    std::vector<TQ3MeshFaceData> faceRecords(faceStarts.size());
    for (size_t f = 0; f < faceStarts.size(); ++f) {
        // A face owns the contours up to the next face's start, and the last face those up to the
        // end of the list. With starts 0 and 2 and three contours, the faces get 2 and 1.
        const size_t end = f + 1 < faceStarts.size() ? faceStarts[f + 1] : stretches.size();
        // Faces past the end of the attribute list simply have no set.
        TQ3AttributeSet set = f < parts.faceSets.size() ? parts.faceSets[f].Get() : 0;
        faceRecords[f] = {static_cast<TQ3Uns32>(end - faceStarts[f]), contours.data() + faceStarts[f], set};
    }
    TQ3MeshData data{numVertices, vertices.data(), static_cast<TQ3Uns32>(faceRecords.size()), faceRecords.data(),
                     parts.set.Get()};
    return Q3Mesh_New(&data);
}

TQ3Object Reader::MakePoint(const Node& root, Members members, int depth) {
    auto fields = form_->Data(root);
    // Zeroed, so a point object without data lies at the origin.
    TQ3PointData data{};
    if (!fields->AtEnd() && !fields->Vectors(&data.point, 1)) return Invalid();
    GeometryParts parts;
    ReadParts(members, parts, depth);
    data.pointAttributeSet = parts.set.Get();
    return Q3Point_New(&data);
}

TQ3Object Reader::MakeMarker(const Node& root, Members members, int depth) {
    auto fields = form_->Data(root);
    TQ3MarkerData data{};
    uint32_t width, height, rowBytes, bitOrder;
    if (!fields->Vectors(&data.location, 1) || !fields->I32(data.xOffset) || !fields->I32(data.yOffset) ||
        !fields->U32(width) || !fields->U32(height) || !fields->U32(rowBytes) ||
        !fields->Enum(names::kEndian, bitOrder))
        return Invalid();
    // A one-bit image: each row holds at least width bits.
    if (width == 0 || height == 0 || rowBytes < (uint64_t(width) + 7) / 8 ||
        !fields->Fits(uint64_t(rowBytes) * height, 1, 1))
        return Invalid();
    // The size was checked in 64 bits against the data left, so neither a wrapped product nor a
    // huge claimed image gets this far. A width of 9 needs rows of at least 2 bytes; longer rows
    // are kept as they are.
    std::vector<TQ3Uns8> image(size_t(rowBytes) * height);
    if (!fields->Bytes(image.data(), image.size())) return Invalid();
    GeometryParts parts;
    ReadParts(members, parts, depth);
    // Any nonzero bit order counts as little-endian. The bitmap points into the local image, so
    // the marker must be made before this function returns.
    data.bitmap = {image.data(), width, height, rowBytes, bitOrder ? kQ3EndianLittle : kQ3EndianBig};
    data.markerAttributeSet = parts.set.Get();
    return Q3Marker_New(&data);
}

TQ3Object Reader::MakePixmapMarker(const Node& root, Members members, int depth) {
    auto fields = form_->Data(root);
    TQ3PixmapMarkerData data{};
    // Declared out here so that what ReadStoragePixmap hands over is held until the marker has
    // been made.
    Owned image;
    if (!fields->Vectors(&data.position, 1) || !fields->I32(data.xOffset) || !fields->I32(data.yOffset) ||
        !ReadStoragePixmap(*fields, data.pixmap, image))
        return Invalid();
    GeometryParts parts;
    ReadParts(members, parts, depth);
    data.pixmapMarkerAttributeSet = parts.set.Get();
    return Q3PixmapMarker_New(&data);
}

}  // namespace q3::io
