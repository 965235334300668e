/*
 * Models in today's formats (glTF 2.0, OBJ with its materials, PLY, STL, 3DS,
 * FBX, Collada and the others the Open Asset Import Library reads), turned
 * into engine objects: a display group per node (its transform first), a
 * triangle mesh per mesh with its points, normals, UVs and vertex colours,
 * the mesh's material as the mesh's attribute set (diffuse colour, specular
 * colour and control, transparency, the base-colour texture as a texture
 * shader). What the engine cannot show is left out and named in the report.
 *
 * A model reads only its own files: the ones the library opens relative to
 * the model (its buffers, materials and textures), each a regular file of
 * bounded size. A read that fails answers 0, with one line saying why in the
 * report and kQ3ErrorInvalidMetafile as the engine error.
 */
#ifndef Q3_IMPORT_H
#define Q3_IMPORT_H

#include "Q3Geometry.h"
#include "Q3Group.h"

#ifdef __cplusplus
extern "C" {
#endif

/* What a model held that the import left out. */
typedef enum TQ3ImportLeftOutMasks {
    kQ3ImportLeftOutNone = 0,
    kQ3ImportLeftOutAnimation = 1 << 0,
    kQ3ImportLeftOutSkins = 1 << 1,
    kQ3ImportLeftOutMorphTargets = 1 << 2,
    kQ3ImportLeftOutMaterialMaps = 1 << 3,   /* texture maps beyond base colour (PBR, normal, ...) */
    kQ3ImportLeftOutCameras = 1 << 4,
    kQ3ImportLeftOutLights = 1 << 5,
    kQ3ImportLeftOutPoints = 1 << 6,
    kQ3ImportLeftOutLines = 1 << 7,
    kQ3ImportLeftOutExtraUVSets = 1 << 8,    /* UV sets beyond the first */
    kQ3ImportLeftOutExtraColorSets = 1 << 9, /* vertex colour sets beyond the first */
    kQ3ImportLeftOutMissingTextures = 1 << 10, /* textures that could not be found or decoded */
    kQ3ImportLeftOutInvalidValues = 1 << 11, /* non-finite values and what they touched */
    kQ3ImportLeftOutTextureTransforms = 1 << 12
} TQ3ImportLeftOutMasks;
#define kQ3ImportLeftOutCount 13

typedef struct TQ3ImportReport {
    char format[64];        /* the reader that took the file, e.g. "glTF2 Importer" */
    TQ3Uns32 leftOut;       /* TQ3ImportLeftOutMasks */
    TQ3Uns32 numMeshes;     /* triangle meshes made */
    TQ3Uns32 numTriangles;
    TQ3Uns32 numPoints;
    TQ3Uns32 numMaterials;  /* materials some mesh uses */
    TQ3Uns32 numTextures;   /* texture shaders made */
    char message[256];      /* why a read failed (empty on success) */
} TQ3ImportReport;

/* Reads the model at path into a new display group (0 on failure). report may be 0. */
Q3_EXTERN TQ3GroupObject Q3Import_ReadFile(const char *path, TQ3ImportReport *report);
/* Whether the model at path reads, as Q3Import_ReadFile reads it, building
 * nothing: kQ3Success with the counts a read would make in report, else as
 * that read fails. The model read is kept (as plain memory, across Q3Exit) for
 * the next Q3Import_ReadFile, which takes it when that read is of the same
 * file, unchanged, instead of reading it again; any other read lets it go. */
Q3_EXTERN TQ3Status Q3Import_CheckFile(const char *path, TQ3ImportReport *report);
/* Reads a model held in memory; extension ("glb", "obj", ...) hints the format
 * and may be 0. A model in memory opens no other file: what it refers to
 * outside itself is left out. */
Q3_EXTERN TQ3GroupObject Q3Import_ReadMemory(const unsigned char *data, TQ3Uns32 size, const char *extension,
                                            TQ3ImportReport *report);

/* Reads a model file of any format the engine reads: a file whose first bytes
 * are a 3DMF header through the 3DMF reader (its top-level objects in order,
 * format "3DMF binary big-endian", "3DMF binary little-endian" or "3DMF
 * text"), any other through the importer. */
Q3_EXTERN TQ3GroupObject Q3Model_ReadFile(const char *path, TQ3ImportReport *report);

/* The word for one left-out bit ("animation", "skins", ...), 0 for none. */
Q3_EXTERN const char *Q3Import_GetLeftOutName(TQ3Uns32 mask);

/* The formats the importer reads: name and extensions ("gltf glb"). */
typedef struct TQ3ImportFormat {
    const char *name;
    const char *extensions;
} TQ3ImportFormat;
Q3_EXTERN TQ3Uns32 Q3Import_CountFormats(void);
Q3_EXTERN TQ3Status Q3Import_GetFormat(TQ3Uns32 index, TQ3ImportFormat *format);

/* What a model (any object: a group read from 3DMF or imported) holds, by
 * the same measures whatever it was read from: geometries by kind, the
 * triangles and points of their tessellation, distinct attribute sets that
 * carry a material, distinct textures, and the bounding box. */
#define kQ3ModelSummaryKinds 32
typedef struct TQ3ModelSummary {
    TQ3Uns32 numKinds;
    TQ3ObjectType kinds[kQ3ModelSummaryKinds]; /* leaf types of the shapes met, in order first met */
    TQ3Uns32 kindCounts[kQ3ModelSummaryKinds];
    TQ3Uns64 numTriangles;
    TQ3Uns64 numPoints;
    TQ3Uns32 numMaterials;
    TQ3Uns32 numTextures;
    TQ3BoundingBox bounds;
} TQ3ModelSummary;
Q3_EXTERN TQ3Status Q3Model_GetSummary(TQ3Object model, TQ3ModelSummary *summary);

#ifdef __cplusplus
}
#endif

#endif
