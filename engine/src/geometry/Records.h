// What a geometry holds, in the terms of its creation record, for the code
// that writes geometries out (the 3DMF writer): views into the geometry's
// own data, no new references, valid while the geometry lives unchanged.
// Each answers false when the object is not of its kinds.
#pragma once

#include <vector>

#include "Q3Engine.h"
#include "geometry/Point2.h"

namespace q3 {

// Boxes; faces is null when the box has no face sets.
bool BoxRecord(TQ3Object box, TQ3BoxData& data, const TQ3AttributeSet*& faces);

// Triangles, polygons, general polygons and meshes: faces over a vertex list.
struct FaceRecord {
    const std::vector<Contour>* contours;
    TQ3AttributeSet set;
};
bool FacedRecord(TQ3Object geometry, const std::vector<TQ3Vertex3D>*& vertices, std::vector<FaceRecord>& faces);

// Lines, polylines, points, markers and pixmap markers.
struct LinearRecord {
    const std::vector<TQ3Vertex3D>* vertices = nullptr;
    const std::vector<TQ3AttributeSet>* segmentSets = nullptr;  // polylines; empty when none
    const TQ3MarkerData* marker = nullptr;  // location, offsets, bitmap sizes (no image, no set)
    const std::vector<unsigned char>* bitmap = nullptr;         // markers' image
    TQ3TextureObject pixmap = 0;                                // pixmap markers' image
};
bool LinearRecordOf(TQ3Object geometry, LinearRecord& record);

// NURB curves (only u) and patches.
struct NurbRecord {
    TQ3Uns32 uOrder = 0, uCount = 0, vOrder = 0, vCount = 0;
    const float* uKnots = nullptr;
    const float* vKnots = nullptr;
    const TQ3RationalPoint4D* points = nullptr;  // vCount rows of uCount
};
bool NurbRecordOf(TQ3Object geometry, NurbRecord& record);

}  // namespace q3
