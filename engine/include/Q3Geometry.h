/*
 * Geometries. Creation calls copy the caller's record (arrays included) and
 * take their own references to attribute sets; GetData hands out an
 * engine-allocated copy that EmptyData frees.
 */
#ifndef Q3_GEOMETRY_H
#define Q3_GEOMETRY_H

#include "Q3Set.h"
#include "Q3Shader.h"

#ifdef __cplusplus
extern "C" {
#endif

/* Plain records describe shapes, and the matching New calls turn them into geometry objects that
   Q3Geometry_Submit sends to a view. A caller fills a record, creates the object, and still owns
   its own arrays and set references afterwards. Trimeshes, boxes, cones and cylinders can be read
   back with GetData, and each such copy must end in the matching EmptyData. Trimesh and box
   records can also be submitted directly, without an object. Attribute sets sit at several levels
   of a record: the whole shape, its faces or parts, and its vertices. */
typedef enum TQ3EndCapMasks {
    kQ3EndCapNone = 0,
    kQ3EndCapMaskTop = 1 << 0,
    kQ3EndCapMaskBottom = 1 << 1,
    kQ3EndCapMaskInterior = 1 << 2
} TQ3EndCapMasks;
/* Caps are kept as an integer rather than as the enum because the masks are combined: top and
   bottom together give 1 | 2 = 3, which no enumerator names. */
typedef TQ3Uns32 TQ3EndCap;

/* A zero-filled record carries the complex hint, so concave or convex has to be stated explicitly. */
typedef enum TQ3GeneralPolygonShapeHint {
    kQ3GeneralPolygonShapeHintComplex = 0,
    kQ3GeneralPolygonShapeHintConcave = 1,
    kQ3GeneralPolygonShapeHintConvex = 2
} TQ3GeneralPolygonShapeHint;

/* The point comes first but the set follows it, so a vertex array cannot be read as a packed
   TQ3Point3D array. Bounding calls need sizeof(TQ3Vertex3D) as their structSize. */
typedef struct TQ3Vertex3D { TQ3Point3D point; TQ3AttributeSet attributeSet; } TQ3Vertex3D;

/* Rows start rowBytes apart whatever the width, so the image spans height * rowBytes bytes: 16
   rows of 4 bytes need 64. */
typedef struct TQ3Bitmap {
    TQ3Uns8* image;
    TQ3Uns32 width, height, rowBytes;
    TQ3Endian bitOrder;
} TQ3Bitmap;

/* ---- triangle mesh ---- */
typedef struct TQ3TriMeshTriangleData { TQ3Uns32 pointIndices[3]; } TQ3TriMeshTriangleData;
/* Both index pairs refer to the enclosing mesh's arrays, so reordering its points or triangles
   means renumbering the edges too. */
typedef struct TQ3TriMeshEdgeData { TQ3Uns32 pointIndices[2]; TQ3Uns32 triangleIndices[2]; } TQ3TriMeshEdgeData;
/* The data pointer is untyped, so attributeType alone fixes the element size. Normals on 100
   points need 100 * sizeof(TQ3Vector3D) = 1200 bytes, and a wrong type would make the array be
   read at the wrong stride. */
typedef struct TQ3TriMeshAttributeData {
    TQ3AttributeType attributeType;
    void* data;                 /* one element per vertex (triangle, edge) */
    char* attributeUseArray;    /* 0: every element carries the attribute */
} TQ3TriMeshAttributeData;
/* Each count belongs to the array pointer after it and must change with it. The box is stored
   separately from the points, so moving points in a record leaves bBox stale until it is computed
   again. */
typedef struct TQ3TriMeshData {
    TQ3AttributeSet triMeshAttributeSet;
    TQ3Uns32 numTriangles;
    TQ3TriMeshTriangleData* triangles;
    TQ3Uns32 numTriangleAttributeTypes;
    TQ3TriMeshAttributeData* triangleAttributeTypes;
    TQ3Uns32 numEdges;
    TQ3TriMeshEdgeData* edges;
    TQ3Uns32 numEdgeAttributeTypes;
    TQ3TriMeshAttributeData* edgeAttributeTypes;
    TQ3Uns32 numPoints;
    TQ3Point3D* points;
    TQ3Uns32 numVertexAttributeTypes;
    TQ3TriMeshAttributeData* vertexAttributeTypes;
    TQ3BoundingBox bBox;
} TQ3TriMeshData;

/* ---- quadrics and boxes ---- */
typedef struct TQ3BoxData {
    TQ3Point3D origin;
    /* There are no separate size fields, so these vectors carry length as well as direction.
       Lengths 2, 3 and 1 along perpendicular axes describe a 3 by 2 by 1 box. */
    TQ3Vector3D orientation, majorAxis, minorAxis;
    TQ3AttributeSet* faceAttributeSet;  /* 0, or 6 sets (each may be 0) */
    TQ3AttributeSet boxAttributeSet;
} TQ3BoxData;

/* Unlike the cylinder there is no top set, since a cone ends in a point. The u and v limits have
   no built-in defaults, so a record on the stack needs all four set. */
typedef struct TQ3ConeData {
    TQ3Point3D origin;
    TQ3Vector3D orientation, majorRadius, minorRadius;
    float uMin, uMax, vMin, vMax;
    /* Filling bottomAttributeSet does not set the bottom mask here; the cap bits and the sets are
       independent fields. */
    TQ3EndCap caps;
    TQ3AttributeSet interiorAttributeSet, faceAttributeSet, bottomAttributeSet, coneAttributeSet;
} TQ3ConeData;

typedef struct TQ3CylinderData {
    TQ3Point3D origin;
    TQ3Vector3D orientation, majorRadius, minorRadius;
    float uMin, uMax, vMin, vMax;
    TQ3EndCap caps;
    /* The top set sits between the interior and face sets. A positional initialiser copied from a
       cone would still compile but put the sets on the wrong parts, as they all have the same
       type. */
    TQ3AttributeSet interiorAttributeSet, topAttributeSet, faceAttributeSet, bottomAttributeSet,
        cylinderAttributeSet;
} TQ3CylinderData;

/* With no orientation field, the disk's plane comes from the two radii alone. Their cross product
   is perpendicular to it, and swapping them reverses that product. */
typedef struct TQ3DiskData {
    TQ3Point3D origin;
    TQ3Vector3D majorRadius, minorRadius;
    float uMin, uMax, vMin, vMax;
    TQ3AttributeSet diskAttributeSet;
} TQ3DiskData;

/* A curve rather than a surface, hence u limits but no v limits. */
typedef struct TQ3EllipseData {
    TQ3Point3D origin;
    TQ3Vector3D majorRadius, minorRadius;
    float uMin, uMax;
    TQ3AttributeSet ellipseAttributeSet;
} TQ3EllipseData;

/* Three vectors of equal length at right angles give a sphere; for radius 2 they could be (0, 0,
   2), (2, 0, 0) and (0, 2, 0). */
typedef struct TQ3EllipsoidData {
    TQ3Point3D origin;
    TQ3Vector3D orientation, majorRadius, minorRadius;
    float uMin, uMax, vMin, vMax;
    TQ3EndCap caps;
    TQ3AttributeSet interiorAttributeSet, ellipsoidAttributeSet;
} TQ3EllipsoidData;

typedef struct TQ3TorusData {
    TQ3Point3D origin;
    TQ3Vector3D orientation, majorRadius, minorRadius;
    float ratio;
    float uMin, uMax, vMin, vMax;
    TQ3EndCap caps;
    TQ3AttributeSet interiorAttributeSet, torusAttributeSet;
} TQ3TorusData;

/* ---- polygons, lines, points, markers ---- */
typedef struct TQ3TriangleData { TQ3Vertex3D vertices[3]; TQ3AttributeSet triangleAttributeSet; } TQ3TriangleData;
/* This is a single outline with no shape hint. Several contours, or a statement about convexity,
   need TQ3GeneralPolygonData. */
typedef struct TQ3PolygonData {
    TQ3Uns32 numVertices;
    TQ3Vertex3D* vertices;
    TQ3AttributeSet polygonAttributeSet;
} TQ3PolygonData;
typedef struct TQ3GeneralPolygonContourData { TQ3Uns32 numVertices; TQ3Vertex3D* vertices; } TQ3GeneralPolygonContourData;
/* Contours hold whole vertices rather than indices, so nothing is shared between them: a square
   with a triangular hole takes two arrays, of 4 and 3 vertices. */
typedef struct TQ3GeneralPolygonData {
    TQ3Uns32 numContours;
    TQ3GeneralPolygonContourData* contours;
    TQ3GeneralPolygonShapeHint shapeHint;
    TQ3AttributeSet generalPolygonAttributeSet;
} TQ3GeneralPolygonData;
typedef struct TQ3LineData { TQ3Vertex3D vertices[2]; TQ3AttributeSet lineAttributeSet; } TQ3LineData;
/* The line is not closed implicitly: 4 vertices make 3 segments and so 3 segment sets. The count
   is unsigned, so test for 0 before computing numVertices - 1, which would otherwise wrap to a
   huge value. */
typedef struct TQ3PolyLineData {
    TQ3Uns32 numVertices;
    TQ3Vertex3D* vertices;
    TQ3AttributeSet* segmentAttributeSet;  /* 0, or numVertices - 1 sets */
    TQ3AttributeSet polyLineAttributeSet;
} TQ3PolyLineData;
typedef struct TQ3PointData { TQ3Point3D point; TQ3AttributeSet pointAttributeSet; } TQ3PointData;
/* The offsets are signed so that the image can be shifted either way from its location. */
typedef struct TQ3MarkerData {
    TQ3Point3D location;
    TQ3Int32 xOffset, yOffset;
    TQ3Bitmap bitmap;
    TQ3AttributeSet markerAttributeSet;
} TQ3MarkerData;

/* ---- polygonal mesh (faces with holes), as 3DMF's Mesh holds it ---- */
typedef struct TQ3MeshContourData { TQ3Uns32 numVertexIndices; TQ3Uns32* vertexIndices; } TQ3MeshContourData;
/* Contours list indices, not vertices. A square face with a triangular hole has numContours 2,
   with 4 indices in the first contour and 3 in the second. */
typedef struct TQ3MeshFaceData {
    TQ3Uns32 numContours;           /* contour 0 is the outline, later ones holes */
    TQ3MeshContourData* contours;
    TQ3AttributeSet faceAttributeSet;
} TQ3MeshFaceData;
/* Faces share vertices by index, so each index must be below numVertices, and removing a vertex
   shifts the later ones. The arrays nest three deep: faces, their contours, then the indices. */
typedef struct TQ3MeshData {
    TQ3Uns32 numVertices;
    TQ3Vertex3D* vertices;
    TQ3Uns32 numFaces;
    TQ3MeshFaceData* faces;
    TQ3AttributeSet meshAttributeSet;
} TQ3MeshData;

Q3_EXTERN TQ3ObjectType Q3Geometry_GetType(TQ3GeometryObject geometry);
/* A new reference to the geometry's own set (0 when it has none). */
Q3_EXTERN TQ3Status Q3Geometry_GetAttributeSet(TQ3GeometryObject geometry, TQ3AttributeSet* set);
Q3_EXTERN TQ3Status Q3Geometry_SetAttributeSet(TQ3GeometryObject geometry, TQ3AttributeSet set);
Q3_EXTERN TQ3Status Q3Geometry_Submit(TQ3GeometryObject geometry, TQ3ViewObject view);

Q3_EXTERN TQ3GeometryObject Q3TriMesh_New(const TQ3TriMeshData* data);
/* Edits to the copy reach the mesh only through Q3TriMesh_SetData. An array swapped into the copy
   must come from the engine allocator, because EmptyData will free it. */
Q3_EXTERN TQ3Status Q3TriMesh_GetData(TQ3GeometryObject mesh, TQ3TriMeshData* data);
Q3_EXTERN TQ3Status Q3TriMesh_SetData(TQ3GeometryObject mesh, const TQ3TriMeshData* data);
/* Frees every array of a record from GetData (or built with the engine allocator) and its sets. */
Q3_EXTERN TQ3Status Q3TriMesh_EmptyData(TQ3TriMeshData* data);
/* Immediate mode: draws, picks or bounds the caller's record as it stands. */
Q3_EXTERN TQ3Status Q3TriMesh_Submit(const TQ3TriMeshData* data, TQ3ViewObject view);

Q3_EXTERN TQ3GeometryObject Q3Box_New(const TQ3BoxData* data);
Q3_EXTERN TQ3Status Q3Box_GetData(TQ3GeometryObject box, TQ3BoxData* data);
Q3_EXTERN TQ3Status Q3Box_EmptyData(TQ3BoxData* data);
Q3_EXTERN TQ3Status Q3Box_Submit(const TQ3BoxData* data, TQ3ViewObject view);
/* Faces are numbered 0 to 5, like the entries of faceAttributeSet. */
Q3_EXTERN TQ3Status Q3Box_GetFaceAttributeSet(TQ3GeometryObject box, TQ3Uns32 face, TQ3AttributeSet* set);
Q3_EXTERN TQ3Status Q3Box_SetFaceAttributeSet(TQ3GeometryObject box, TQ3Uns32 face, TQ3AttributeSet set);

Q3_EXTERN TQ3GeometryObject Q3Cone_New(const TQ3ConeData* data);
/* A cone record has no arrays, but its copy still refers to attribute sets, so skipping
   Q3Cone_EmptyData would leak them. */
Q3_EXTERN TQ3Status Q3Cone_GetData(TQ3GeometryObject cone, TQ3ConeData* data);
Q3_EXTERN TQ3Status Q3Cone_EmptyData(TQ3ConeData* data);
/* The part accessors reach one set without copying and emptying the whole record. */
Q3_EXTERN TQ3Status Q3Cone_GetFaceAttributeSet(TQ3GeometryObject cone, TQ3AttributeSet* set);
Q3_EXTERN TQ3Status Q3Cone_SetFaceAttributeSet(TQ3GeometryObject cone, TQ3AttributeSet set);
Q3_EXTERN TQ3Status Q3Cone_GetBottomAttributeSet(TQ3GeometryObject cone, TQ3AttributeSet* set);
Q3_EXTERN TQ3Status Q3Cone_SetBottomAttributeSet(TQ3GeometryObject cone, TQ3AttributeSet set);

Q3_EXTERN TQ3GeometryObject Q3Cylinder_New(const TQ3CylinderData* data);
Q3_EXTERN TQ3Status Q3Cylinder_GetData(TQ3GeometryObject cylinder, TQ3CylinderData* data);
Q3_EXTERN TQ3Status Q3Cylinder_EmptyData(TQ3CylinderData* data);
Q3_EXTERN TQ3Status Q3Cylinder_GetFaceAttributeSet(TQ3GeometryObject cylinder, TQ3AttributeSet* set);
Q3_EXTERN TQ3Status Q3Cylinder_SetFaceAttributeSet(TQ3GeometryObject cylinder, TQ3AttributeSet set);
Q3_EXTERN TQ3Status Q3Cylinder_GetBottomAttributeSet(TQ3GeometryObject cylinder, TQ3AttributeSet* set);
Q3_EXTERN TQ3Status Q3Cylinder_SetBottomAttributeSet(TQ3GeometryObject cylinder, TQ3AttributeSet set);
Q3_EXTERN TQ3Status Q3Cylinder_GetTopAttributeSet(TQ3GeometryObject cylinder, TQ3AttributeSet* set);
Q3_EXTERN TQ3Status Q3Cylinder_SetTopAttributeSet(TQ3GeometryObject cylinder, TQ3AttributeSet set);

/* The shapes from here on have no GetData or SetData. Keep the source record if its values are
   needed later, and create a new object to change the shape; the geometry's own set can still be
   replaced through Q3Geometry_SetAttributeSet. */
Q3_EXTERN TQ3GeometryObject Q3Disk_New(const TQ3DiskData* data);
Q3_EXTERN TQ3GeometryObject Q3Ellipse_New(const TQ3EllipseData* data);
Q3_EXTERN TQ3GeometryObject Q3Ellipsoid_New(const TQ3EllipsoidData* data);
Q3_EXTERN TQ3GeometryObject Q3Torus_New(const TQ3TorusData* data);
Q3_EXTERN TQ3GeometryObject Q3Triangle_New(const TQ3TriangleData* data);
Q3_EXTERN TQ3GeometryObject Q3Polygon_New(const TQ3PolygonData* data);
Q3_EXTERN TQ3GeometryObject Q3GeneralPolygon_New(const TQ3GeneralPolygonData* data);
Q3_EXTERN TQ3GeometryObject Q3Line_New(const TQ3LineData* data);
Q3_EXTERN TQ3GeometryObject Q3PolyLine_New(const TQ3PolyLineData* data);
Q3_EXTERN TQ3GeometryObject Q3Point_New(const TQ3PointData* data);
Q3_EXTERN TQ3GeometryObject Q3Marker_New(const TQ3MarkerData* data);
/* A marker whose image is a pixmap (checked as a pixmap texture would be). */
typedef struct TQ3PixmapMarkerData {
    TQ3Point3D position;
    TQ3Int32 xOffset, yOffset;
    /* The image here is a storage object, whereas TQ3MarkerData points at raw bytes. */
    TQ3StoragePixmap pixmap;
    TQ3AttributeSet pixmapMarkerAttributeSet;
} TQ3PixmapMarkerData;
Q3_EXTERN TQ3GeometryObject Q3PixmapMarker_New(const TQ3PixmapMarkerData* data);

/* ---- NURB curves and patches ---- */
/* Control points are homogeneous (x, y, z already weighted by w); knots are
 * order + numPoints non-decreasing values. Patches hold numRows x numColumns
 * points row by row (u along a row); trim loops are not applied. */
typedef struct TQ3NURBCurveData {
    /* The order is the degree plus one, so a cubic curve has order 4. */
    TQ3Uns32 order;
    TQ3Uns32 numPoints;
    /* A point (1, 2, 3) of weight 2 is stored as (2, 4, 6, 2); storing (1, 2, 3, 2) would place it
       at (0.5, 1, 1.5). */
    TQ3RationalPoint4D* controlPoints;
    /* A cubic with 4 points needs 8 knots, for example 0, 0, 0, 0, 1, 1, 1, 1, which makes the
       curve start and end on its outer points. */
    float* knots;
    TQ3AttributeSet curveAttributeSet;
} TQ3NURBCurveData;
/* The point at row r and column c is at index r * numColumns + c: with 3 rows of 4, row 2 column 1
   is entry 9 of 12. Since u runs along a row, uKnots is sized by the columns and vKnots by the
   rows; mixing them up goes unnoticed only on square patches of equal orders. */
typedef struct TQ3NURBPatchData {
    TQ3Uns32 uOrder, vOrder;
    TQ3Uns32 numRows, numColumns;
    TQ3RationalPoint4D* controlPoints;
    float* uKnots;                       /* numColumns + uOrder */
    float* vKnots;                       /* numRows + vOrder */
    TQ3Uns32 numTrimLoops;               /* ignored */
    void* trimLoops;                     /* ignored */
    TQ3AttributeSet patchAttributeSet;
} TQ3NURBPatchData;
Q3_EXTERN TQ3GeometryObject Q3NURBCurve_New(const TQ3NURBCurveData* data);
Q3_EXTERN TQ3GeometryObject Q3NURBPatch_New(const TQ3NURBPatchData* data);
Q3_EXTERN TQ3GeometryObject Q3Mesh_New(const TQ3MeshData* data);

#ifdef __cplusplus
}
#endif

#endif
