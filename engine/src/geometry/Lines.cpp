// Lines, polylines, points and markers: drawn as segments and lone points.
#include <new>

#include "core/Engine.h"
#include "geometry/Records.h"
#include "core/Memory.h"
#include "geometry/MeshBuilder.h"

namespace q3 {
namespace {

class LinearGeometry : public VertexGeometry {
public:
    using VertexGeometry::VertexGeometry;
    ~LinearGeometry() override {
        for (TQ3AttributeSet& s : segmentSets) ReleaseAndClear(s);
        ReleaseAndClear(pixmap);
    }

    std::vector<TQ3AttributeSet> segmentSets;  // polylines: held, kept for their owner
    bool segments = true;                  // false: every vertex is a lone point
    std::vector<unsigned char> bitmap;     // markers: the image, copied
    TQ3MarkerData marker{};                // markers: the record without its image and set
    TQ3TextureObject pixmap = 0;           // pixmap markers: their image as a texture (held)

protected:
    void Build(MeshData& mesh) override {
        if (segments && SegmentsColored()) BuildColoredSegments(mesh);
        else BuildShared(mesh);
        MarkerImage image;
        image.xOffset = marker.xOffset;
        image.yOffset = marker.yOffset;
        if (pixmap) {
            image.pixmap = pixmap;
        } else if (!bitmap.empty()) {
            image.width = marker.bitmap.width;
            image.height = marker.bitmap.height;
            image.rowBytes = marker.bitmap.rowBytes;
            image.bits = bitmap.data();
            // The caller's record may hold any bits: anything but little is big.
            image.bitOrder = RawEnum(marker.bitmap.bitOrder) == kQ3EndianLittle ? kQ3EndianLittle : kQ3EndianBig;
        }
        if (image.pixmap || image.bits) mesh.markerImages.assign(mesh.markers.size(), image);
    }

private:
    // Whether a segment of a polyline has a colour of its own.
    bool SegmentsColored() const {
        TQ3ColorRGB color;
        for (TQ3AttributeSet set : segmentSets)
            if (ReadDiffuse(set, &color)) return true;
        return false;
    }

    // Every vertex once; segments (or lone points) index them.
    void BuildShared(MeshData& mesh) {
        const TQ3ColorRGB whole = FallbackColor(attributeSet);
        VertexCollector collector;
        bool anyNormal = false;
        for (const TQ3Vertex3D& v : vertices) {
            const VertexAttributes attributes = ReadVertexAttributes(v.attributeSet);
            anyNormal |= attributes.hasNormal;
            collector.Add(v.point, attributes, {0, 0, 0}, whole);
        }
        collector.Emit(mesh);
        // Lines and points carry no surface normal.
        if (!anyNormal) mesh.normals.clear();
        const TQ3Uns32 n = static_cast<TQ3Uns32>(vertices.size());
        if (segments) {
            for (TQ3Uns32 i = 0; i + 1 < n; ++i) {
                mesh.lines.push_back(i);
                mesh.lines.push_back(i + 1);
            }
        } else {
            for (TQ3Uns32 i = 0; i < n; ++i) mesh.markers.push_back(i);
        }
    }

    // Each segment with ends of its own, so that its colour stays its own: a
    // vertex's colour wins over its segment's, which wins over the geometry's.
    void BuildColoredSegments(MeshData& mesh) {
        const TQ3ColorRGB whole = FallbackColor(attributeSet);
        VertexCollector collector;
        bool anyNormal = false;
        for (size_t s = 0; s + 1 < vertices.size(); ++s) {
            TQ3ColorRGB segment = whole;
            const bool colored = s < segmentSets.size() && ReadDiffuse(segmentSets[s], &segment);
            for (size_t end = s; end <= s + 1; ++end) {
                VertexAttributes attributes = ReadVertexAttributes(vertices[end].attributeSet);
                anyNormal |= attributes.hasNormal;
                if (!attributes.hasColor && colored) {
                    attributes.hasColor = true;
                    attributes.color = segment;
                }
                mesh.lines.push_back(collector.Add(vertices[end].point, attributes, {0, 0, 0}, whole));
            }
        }
        collector.Emit(mesh);
        if (!anyNormal) mesh.normals.clear();
    }
};

}  // namespace

bool LinearRecordOf(TQ3Object geometry, LinearRecord& record) {
    Object* object = Peek(geometry);
    if (!object) return false;
    const TQ3ObjectType kind = object->LeafType();
    if (kind != kQ3GeometryTypeLine && kind != kQ3GeometryTypePolyLine && kind != kQ3GeometryTypePoint &&
        kind != kQ3GeometryTypeMarker && kind != kQ3GeometryTypePixmapMarker)
        return false;
    const LinearGeometry& g = *static_cast<const LinearGeometry*>(object);
    record.vertices = &g.vertices;
    record.segmentSets = &g.segmentSets;
    record.marker = &g.marker;
    record.bitmap = &g.bitmap;
    record.pixmap = g.pixmap;
    return true;
}

}  // namespace q3

using namespace q3;

extern "C" {

Q3_EXTERN TQ3GeometryObject Q3Line_New(const TQ3LineData* data) {
    if (!NotNull(data) || !ValidVertices(data->vertices, 2) || !ValidOptionalSet(data->lineAttributeSet)) return 0;
    return MakeGeometry<LinearGeometry>(kQ3GeometryTypeLine, data->lineAttributeSet,
                      [&](LinearGeometry& g) { g.TakeVertices(data->vertices, 2); });
}

Q3_EXTERN TQ3GeometryObject Q3PolyLine_New(const TQ3PolyLineData* data) {
    if (!NotNull(data)) return 0;
    if (data->numVertices < 2) {
        PostError(kQ3ErrorInvalidData);
        return 0;
    }
    if (!ValidVertices(data->vertices, data->numVertices) || !ValidOptionalSet(data->polyLineAttributeSet)) return 0;
    if (data->segmentAttributeSet)
        for (TQ3Uns32 i = 0; i + 1 < data->numVertices; ++i)
            if (!ValidOptionalSet(data->segmentAttributeSet[i])) return 0;
    return MakeGeometry<LinearGeometry>(kQ3GeometryTypePolyLine, data->polyLineAttributeSet, [&](LinearGeometry& g) {
        g.TakeVertices(data->vertices, data->numVertices);
        if (data->segmentAttributeSet)
            for (TQ3Uns32 i = 0; i + 1 < data->numVertices; ++i)
                g.segmentSets.push_back(g.Hold(data->segmentAttributeSet[i]));
    });
}

Q3_EXTERN TQ3GeometryObject Q3Point_New(const TQ3PointData* data) {
    if (!NotNull(data) || !ValidOptionalSet(data->pointAttributeSet)) return 0;
    return MakeGeometry<LinearGeometry>(kQ3GeometryTypePoint, data->pointAttributeSet, [&](LinearGeometry& g) {
        g.vertices.push_back({data->point, 0});
        g.segments = false;
    });
}

// The marker's bitmap is kept (rowBytes x height bytes); it is drawn on the
// screen at its location's projection (a lone pixel when it has no image).
Q3_EXTERN TQ3GeometryObject Q3Marker_New(const TQ3MarkerData* data) {
    if (!NotNull(data) || !ValidOptionalSet(data->markerAttributeSet)) return 0;
    const TQ3Bitmap& bitmap = data->bitmap;
    uint64_t bytes = uint64_t(bitmap.rowBytes) * bitmap.height;
    if (bytes > kMaxAllocation || (bitmap.width > 0 && uint64_t(bitmap.rowBytes) * 8 < bitmap.width)) {
        PostError(kQ3ErrorInvalidData);
        return 0;
    }
    if (bytes > 0 && !NotNull(bitmap.image)) return 0;
    return MakeGeometry<LinearGeometry>(kQ3GeometryTypeMarker, data->markerAttributeSet, [&](LinearGeometry& g) {
        g.vertices.push_back({data->location, 0});
        g.segments = false;
        g.marker = *data;
        g.marker.bitmap.image = nullptr;
        g.marker.markerAttributeSet = 0;
        if (bytes > 0) g.bitmap.assign(bitmap.image, bitmap.image + bytes);
    });
}

Q3_EXTERN TQ3GeometryObject Q3PixmapMarker_New(const TQ3PixmapMarkerData* data) {
    if (!NotNull(data) || !ValidOptionalSet(data->pixmapMarkerAttributeSet)) return 0;
    // The image is checked and kept the way a pixmap texture keeps it.
    TQ3TextureObject image = Q3PixmapTexture_New(&data->pixmap);
    if (!image) return 0;
    TQ3GeometryObject marker =
        MakeGeometry<LinearGeometry>(kQ3GeometryTypePixmapMarker, data->pixmapMarkerAttributeSet, [&](LinearGeometry& g) {
            g.vertices.push_back({data->position, 0});
            g.segments = false;
            g.marker.location = data->position;
            g.marker.xOffset = data->xOffset;
            g.marker.yOffset = data->yOffset;
            g.pixmap = image;
            image = 0;
        });
    if (image) Release(image);  // not taken: the marker was not made
    return marker;
}

}  // extern "C"
