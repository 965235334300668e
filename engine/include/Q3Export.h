/*
 * Writing models out: 3DMF through the engine's own writer, and glTF 2.0
 * (.glb, .gltf), OBJ, PLY and STL through the Open Asset Import Library's
 * exporter. Those formats hold triangles only: every geometry goes out as
 * the triangles the engine draws it with (quadrics, NURB patches, polygons
 * and meshes tessellated), with its transforms applied, its material as
 * diffuse colour, specular colour and exponent and opacity, and (into .glb
 * and .gltf) its texture as a PNG image.
 */
#ifndef Q3_EXPORT_H
#define Q3_EXPORT_H

#include "Q3Import.h"

#ifdef __cplusplus
extern "C" {
#endif

typedef enum TQ3ExportOptionMasks {
    kQ3ExportOptionNone = 0,
    kQ3ExportOptionText = 1 << 0,          /* .3dmf: the text form */
    kQ3ExportOptionLittleEndian = 1 << 1   /* .3dmf: binary little-endian (big-endian otherwise) */
} TQ3ExportOptionMasks;

/* What a written model left out (words from Q3Export_GetLeftOutName). */
typedef enum TQ3ExportLeftOutMasks {
    kQ3ExportLeftOutNone = 0,
    kQ3ExportLeftOutLines = 1 << 0,         /* lines, polylines, NURB curves */
    kQ3ExportLeftOutPoints = 1 << 1,        /* points and markers */
    kQ3ExportLeftOutTextures = 1 << 2,      /* the format holds no embedded picture */
    kQ3ExportLeftOutVertexColors = 1 << 3,  /* the format holds no vertex colours */
    kQ3ExportLeftOutMaterials = 1 << 4,     /* the format holds no material */
    kQ3ExportLeftOutFaceTextures = 1 << 5,  /* textures that vary from triangle to triangle */
    kQ3ExportLeftOutStyles = 1 << 6,        /* fill, backfacing, fog and the other styles */
    kQ3ExportLeftOutLights = 1 << 7         /* lights, cameras and the rest the 3DMF reader steps over */
} TQ3ExportLeftOutMasks;
#define kQ3ExportLeftOutCount 8

typedef struct TQ3ExportReport {
    char format[64];        /* "3DMF binary big-endian", "glTF 2.0 binary", ... */
    TQ3Uns32 leftOut;       /* TQ3ExportLeftOutMasks */
    TQ3Uns32 numMeshes;     /* meshes written (triangle formats) */
    TQ3Uns64 numTriangles;
    TQ3Uns32 numTextures;   /* pictures embedded */
    char message[256];      /* why a write failed (empty on success) */
} TQ3ExportReport;

/* Writes the objects (a model's top-level objects) to path, in the format
 * its extension names: .3dmf, .glb, .gltf, .obj, .ply or .stl. */
Q3_EXTERN TQ3Status Q3Model_WriteFile(const TQ3Object *objects, TQ3Uns32 count, const char *path, TQ3Uns32 options,
                                      TQ3ExportReport *report);

/* Reads a model of any format the engine reads and writes it as Q3Model_WriteFile does. */
Q3_EXTERN TQ3Status Q3Model_Convert(const char *inPath, const char *outPath, TQ3Uns32 options,
                                    TQ3ExportReport *report);

/* The formats the engine writes: name and extension ("glb"). */
typedef struct TQ3ExportFormat {
    const char *name;
    const char *extension;
} TQ3ExportFormat;
Q3_EXTERN TQ3Uns32 Q3Export_CountFormats(void);
Q3_EXTERN TQ3Status Q3Export_GetFormat(TQ3Uns32 index, TQ3ExportFormat *format);

/* The word for one left-out bit ("lines", "points", ...), 0 for none. */
Q3_EXTERN const char *Q3Export_GetLeftOutName(TQ3Uns32 mask);

#ifdef __cplusplus
}
#endif

#endif
