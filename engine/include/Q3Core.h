/*
 * Engine core: basic types, type codes, status, errors, object lifetime and
 * the allocator. The engine's public API is C: Q3Noun_Verb calls on TQ3 records.
 *
 * Every object reference (TQ3Object and its subtypes) is a 32-bit handle into
 * the engine's object table (index + generation). A stale, forged or zero
 * handle makes a call fail with an engine error instead of touching memory.
 * Enumerated arguments are checked as the integers a caller passes: a value
 * outside its enumeration fails the call with an engine error.
 */
#ifndef Q3_CORE_H
#define Q3_CORE_H

#include <stddef.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

#if defined(ORVEX_ENGINE_BUILD)
/* With ORVEX_ENGINE_BUILD defined, the attribute keeps each marked function visible outside the
   shared library even when the build hides symbols by default. Without it the macro is empty and
   the prototypes are plain declarations. A new public function needs the prefix, or a build with
   hidden symbols would not export it. */
#define Q3_EXTERN __attribute__((visibility("default")))
#else
#define Q3_EXTERN
#endif

/* The integer widths are fixed so that a record field or argument has the same size on each
   platform, which plain int or long would not promise. */
typedef uint8_t TQ3Uns8;
typedef int8_t TQ3Int8;
typedef uint16_t TQ3Uns16;
typedef int16_t TQ3Int16;
typedef uint32_t TQ3Uns32;
typedef int32_t TQ3Int32;
typedef uint64_t TQ3Uns64;
typedef float TQ3Float32;
typedef double TQ3Float64;
/* Sizes are 32 bits even where size_t is 64. A size_t above 4294967295 silently loses its high
   bits when passed as one, so range-check it before converting. */
typedef uint32_t TQ3Size;
/* Type codes are signed 32-bit values, and element and attribute types are aliases of the same
   integer. The compiler therefore accepts one kind where another is meant. */
typedef int32_t TQ3ObjectType;
typedef TQ3ObjectType TQ3ElementType;
typedef TQ3ElementType TQ3AttributeType;

/* Zero is the negative answer, so a result can be tested directly in a condition. C lets other
   integers into an enum variable, and a value such as 2 is true in a condition yet unequal to
   kQ3True. */
typedef enum TQ3Boolean { kQ3False = 0, kQ3True = 1 } TQ3Boolean;
typedef enum TQ3Switch { kQ3Off = 0, kQ3On = 1 } TQ3Switch;
/* Success is 1 and failure is 0, the reverse of the C habit of returning 0 for success. Test a
   call with !result, not with result != 0, to catch a failure. */
typedef enum TQ3Status { kQ3Failure = 0, kQ3Success = 1 } TQ3Status;
typedef enum TQ3Axis { kQ3AxisX = 0, kQ3AxisY = 1, kQ3AxisZ = 2 } TQ3Axis;
typedef enum TQ3ComputeBounds { kQ3ComputeBoundsExact = 0, kQ3ComputeBoundsApproximate = 1 } TQ3ComputeBounds;
typedef enum TQ3Endian { kQ3EndianBig = 0, kQ3EndianLittle = 1 } TQ3Endian;

/* Handles. 0 is none. */
typedef uint32_t TQ3Object;
/* These names document intent only. All are the same uint32_t, so passing a light where a camera
   is expected compiles without a warning, and a mix-up can only be found at run time from the
   object behind the handle. */
typedef TQ3Object TQ3SharedObject;
typedef TQ3Object TQ3ShapeObject;
typedef TQ3Object TQ3GeometryObject;
typedef TQ3Object TQ3GroupObject;
typedef TQ3Object TQ3AttributeSet;
typedef TQ3Object TQ3SetObject;
typedef TQ3Object TQ3ShaderObject;
typedef TQ3Object TQ3SurfaceShaderObject;
typedef TQ3Object TQ3IlluminationShaderObject;
typedef TQ3Object TQ3TextureObject;
typedef TQ3Object TQ3StorageObject;
typedef TQ3Object TQ3FileObject;
typedef TQ3Object TQ3ViewObject;
typedef TQ3Object TQ3CameraObject;
typedef TQ3Object TQ3LightObject;
typedef TQ3Object TQ3DrawContextObject;
typedef TQ3Object TQ3RendererObject;
typedef TQ3Object TQ3PickObject;
typedef TQ3Object TQ3StyleObject;
typedef TQ3Object TQ3TransformObject;
typedef TQ3Object TQ3StringObject;
typedef TQ3Object TQ3UnknownObject;

/* Packs four characters into one integer, the first in the highest byte: 'b', 'o', 'x', ' ' gives
   0x626F7820. Each character is cast to unsigned before its shift, as shifting a promoted signed
   int could overflow. Use 7-bit ASCII only: where char is signed, a negative character would
   sign-extend and set all the bits above its own byte. The result is a constant expression, so it
   works in enumerators and case labels. */
#define Q3_OBJECT_TYPE(a, b, c, d) \
    ((TQ3ObjectType)(((TQ3Uns32)(a) << 24) | ((TQ3Uns32)(b) << 16) | ((TQ3Uns32)(c) << 8) | (TQ3Uns32)(d)))

/* Each code has to be unique across the whole list, not just within its group, because a bare code
   carries nothing else to say which group it belongs to. The compiler accepts two enumerators with
   equal values without complaint, so check a new code against all of them. */
enum {
    /* Zero cannot clash with a real code, since a code packed from printable characters has no
       zero byte. */
    kQ3ObjectTypeInvalid = 0,
    kQ3ObjectTypeShared = Q3_OBJECT_TYPE('s', 'h', 'r', 'd'),
    kQ3ObjectTypeElement = Q3_OBJECT_TYPE('e', 'l', 'm', 'n'),
    kQ3ObjectTypeView = Q3_OBJECT_TYPE('v', 'i', 'e', 'w'),
    kQ3ObjectTypePick = Q3_OBJECT_TYPE('p', 'i', 'c', 'k'),

    kQ3SharedTypeShape = Q3_OBJECT_TYPE('s', 'h', 'a', 'p'),
    /* The trailing space is part of the code: this is 0x73657420. Names shorter than four letters
       are padded this way, and comparing against an unpadded or zero-padded form fails. */
    kQ3SharedTypeSet = Q3_OBJECT_TYPE('s', 'e', 't', ' '),
    kQ3SharedTypeDrawContext = Q3_OBJECT_TYPE('d', 'c', 't', 'x'),
    kQ3SharedTypeRenderer = Q3_OBJECT_TYPE('r', 'd', 'd', 'r'),
    kQ3SharedTypeStorage = Q3_OBJECT_TYPE('s', 't', 'r', 'g'),
    kQ3SharedTypeFile = Q3_OBJECT_TYPE('f', 'i', 'l', 'e'),
    kQ3SharedTypeTexture = Q3_OBJECT_TYPE('t', 'x', 't', 'r'),
    kQ3SharedTypeString = Q3_OBJECT_TYPE('s', 't', 'r', 'n'),
    kQ3SharedTypeShapePart = Q3_OBJECT_TYPE('s', 'p', 'r', 't'),

    kQ3ShapeTypeGeometry = Q3_OBJECT_TYPE('g', 'm', 't', 'r'),
    kQ3ShapeTypeGroup = Q3_OBJECT_TYPE('g', 'r', 'u', 'p'),
    kQ3ShapeTypeShader = Q3_OBJECT_TYPE('s', 'h', 'd', 'r'),
    kQ3ShapeTypeStyle = Q3_OBJECT_TYPE('s', 't', 'y', 'l'),
    kQ3ShapeTypeTransform = Q3_OBJECT_TYPE('x', 'f', 'r', 'm'),
    kQ3ShapeTypeLight = Q3_OBJECT_TYPE('l', 'g', 'h', 't'),
    kQ3ShapeTypeCamera = Q3_OBJECT_TYPE('c', 'm', 'r', 'a'),
    kQ3ShapeTypeUnknown = Q3_OBJECT_TYPE('u', 'n', 'k', 'n'),

    kQ3SetTypeAttribute = Q3_OBJECT_TYPE('a', 't', 't', 'r'),

    kQ3GeometryTypeBox = Q3_OBJECT_TYPE('b', 'o', 'x', ' '),
    kQ3GeometryTypeCone = Q3_OBJECT_TYPE('c', 'o', 'n', 'e'),
    kQ3GeometryTypeCylinder = Q3_OBJECT_TYPE('c', 'y', 'l', 'n'),
    kQ3GeometryTypeDisk = Q3_OBJECT_TYPE('d', 'i', 's', 'k'),
    kQ3GeometryTypeEllipse = Q3_OBJECT_TYPE('e', 'l', 'p', 's'),
    kQ3GeometryTypeEllipsoid = Q3_OBJECT_TYPE('e', 'l', 'p', 'd'),
    kQ3GeometryTypeGeneralPolygon = Q3_OBJECT_TYPE('g', 'p', 'g', 'n'),
    kQ3GeometryTypeLine = Q3_OBJECT_TYPE('l', 'i', 'n', 'e'),
    kQ3GeometryTypeMarker = Q3_OBJECT_TYPE('m', 'r', 'k', 'r'),
    kQ3GeometryTypeMesh = Q3_OBJECT_TYPE('m', 'e', 's', 'h'),
    kQ3GeometryTypeNURBCurve = Q3_OBJECT_TYPE('n', 'r', 'b', 'c'),
    kQ3GeometryTypeNURBPatch = Q3_OBJECT_TYPE('n', 'r', 'b', 'p'),
    kQ3GeometryTypePixmapMarker = Q3_OBJECT_TYPE('m', 'r', 'k', 'p'),
    kQ3GeometryTypePoint = Q3_OBJECT_TYPE('p', 'n', 't', ' '),
    kQ3GeometryTypePolygon = Q3_OBJECT_TYPE('p', 'l', 'y', 'g'),
    kQ3GeometryTypePolyLine = Q3_OBJECT_TYPE('p', 'l', 'y', 'l'),
    kQ3GeometryTypePolyhedron = Q3_OBJECT_TYPE('p', 'l', 'h', 'd'),
    kQ3GeometryTypeTorus = Q3_OBJECT_TYPE('t', 'o', 'r', 's'),
    kQ3GeometryTypeTriangle = Q3_OBJECT_TYPE('t', 'r', 'n', 'g'),
    kQ3GeometryTypeTriGrid = Q3_OBJECT_TYPE('t', 'r', 'i', 'g'),
    kQ3GeometryTypeTriMesh = Q3_OBJECT_TYPE('t', 'm', 's', 'h'),

    kQ3GroupTypeDisplay = Q3_OBJECT_TYPE('d', 's', 'p', 'g'),
    kQ3DisplayGroupTypeOrdered = Q3_OBJECT_TYPE('o', 'r', 'd', 'g'),
    kQ3GroupTypeLight = Q3_OBJECT_TYPE('l', 'g', 'h', 'g'),
    kQ3GroupTypeInfo = Q3_OBJECT_TYPE('i', 'n', 'f', 'o'),

    kQ3ShaderTypeIllumination = Q3_OBJECT_TYPE('i', 'l', 'l', 'u'),
    kQ3IlluminationTypePhong = Q3_OBJECT_TYPE('p', 'h', 'i', 'l'),
    kQ3IlluminationTypeLambert = Q3_OBJECT_TYPE('l', 'm', 'i', 'l'),
    /* Despite the NULL in its name this is an ordinary nonzero code, 0x6E75696C. It is neither
       kQ3ObjectTypeInvalid nor a null handle. */
    kQ3IlluminationTypeNULL = Q3_OBJECT_TYPE('n', 'u', 'i', 'l'),
    kQ3ShaderTypeSurface = Q3_OBJECT_TYPE('s', 'u', 'r', 'f'),
    kQ3SurfaceShaderTypeTexture = Q3_OBJECT_TYPE('t', 'x', 's', 'u'),

    kQ3TextureTypePixmap = Q3_OBJECT_TYPE('t', 'x', 'p', 'm'),
    kQ3TextureTypeMipmap = Q3_OBJECT_TYPE('t', 'x', 'm', 'm'),

    kQ3CameraTypeViewAngleAspect = Q3_OBJECT_TYPE('v', 'a', 'n', 'a'),

    kQ3LightTypeAmbient = Q3_OBJECT_TYPE('a', 'm', 'b', 'n'),
    kQ3LightTypeDirectional = Q3_OBJECT_TYPE('d', 'r', 'c', 't'),
    /* Differs from kQ3GeometryTypePoint only in its last byte, 0x706E746C against 0x706E7420, so
       compare codes whole. */
    kQ3LightTypePoint = Q3_OBJECT_TYPE('p', 'n', 't', 'l'),
    kQ3LightTypeSpot = Q3_OBJECT_TYPE('s', 'p', 'o', 't'),

    kQ3StorageTypeMemory = Q3_OBJECT_TYPE('m', 'e', 'm', 's'),

    kQ3DrawContextTypePixmap = Q3_OBJECT_TYPE('d', 'p', 'x', 'p'),
    kQ3DrawContextTypeWin32DC = Q3_OBJECT_TYPE('d', 'w', '3', 'd'),

    kQ3RendererTypeInteractive = Q3_OBJECT_TYPE('c', 't', 'w', 'n'),
    kQ3RendererTypeWireFrame = Q3_OBJECT_TYPE('w', 'r', 'f', 'r'),

    kQ3PickTypeWindowPoint = Q3_OBJECT_TYPE('p', 'k', 'w', 'p'),

    kQ3StyleTypeBackfacing = Q3_OBJECT_TYPE('b', 'c', 'k', 'f'),
    kQ3StyleTypeInterpolation = Q3_OBJECT_TYPE('i', 'n', 't', 'p'),
    kQ3StyleTypeFill = Q3_OBJECT_TYPE('f', 'i', 's', 't'),
    kQ3StyleTypePickID = Q3_OBJECT_TYPE('p', 'k', 'i', 'd'),
    kQ3StyleTypeFog = Q3_OBJECT_TYPE('f', 'o', 'g', 'g'),
    kQ3StyleTypeSubdivision = Q3_OBJECT_TYPE('s', 'b', 'd', 'v'),
    kQ3StyleTypeOrientation = Q3_OBJECT_TYPE('o', 'f', 'd', 'r'),
    kQ3StyleTypeReceiveShadows = Q3_OBJECT_TYPE('r', 'c', 's', 'h'),
    kQ3StyleTypeHighlight = Q3_OBJECT_TYPE('h', 'i', 'g', 'h'),
    kQ3StyleTypeAntiAlias = Q3_OBJECT_TYPE('a', 'n', 't', 'i'),
    kQ3StyleTypeCastShadows = Q3_OBJECT_TYPE('c', 'a', 's', 'h'),
    kQ3StyleTypeDepthRange = Q3_OBJECT_TYPE('d', 'p', 'r', 'g'),
    kQ3StyleTypeWriteSwitch = Q3_OBJECT_TYPE('w', 'r', 's', 'w'),

    kQ3TransformTypeMatrix = Q3_OBJECT_TYPE('m', 't', 'r', 'x'),
    kQ3TransformTypeScale = Q3_OBJECT_TYPE('s', 'c', 'a', 'l'),
    kQ3TransformTypeTranslate = Q3_OBJECT_TYPE('t', 'r', 'n', 's'),
    kQ3TransformTypeRotate = Q3_OBJECT_TYPE('r', 'o', 't', 't'),
    kQ3TransformTypeRotateAboutPoint = Q3_OBJECT_TYPE('r', 't', 'a', 'p'),
    kQ3TransformTypeRotateAboutAxis = Q3_OBJECT_TYPE('r', 't', 'a', 'a'),
    kQ3TransformTypeQuaternion = Q3_OBJECT_TYPE('q', 't', 'r', 'n'),
    kQ3TransformTypeReset = Q3_OBJECT_TYPE('r', 's', 'e', 't'),

    kQ3StringTypeCString = Q3_OBJECT_TYPE('s', 't', 'r', 'c'),
    kQ3UnknownTypeBinary = Q3_OBJECT_TYPE('u', 'k', 'b', 'n'),
    kQ3UnknownTypeText = Q3_OBJECT_TYPE('u', 'k', 't', 'x')
};

/* Errors (Q3Error_Get). */
typedef enum TQ3Error {
    /* Every other code is negative, so a nonzero test detects an error. The values have gaps
       between groups; a new code must take an unused number. */
    kQ3ErrorNone = 0,
    kQ3ErrorInternalError = -28500,
    kQ3ErrorNoRecovery = -28499,
    kQ3ErrorNotInitialized = -28497,
    kQ3ErrorAlreadyInitialized = -28496,
    kQ3ErrorUnimplemented = -28495,
    kQ3ErrorOutOfMemory = -28490,
    kQ3ErrorInvalidObject = -28480,
    kQ3ErrorInvalidObjectType = -28479,
    kQ3ErrorInvalidParameter = -28478,
    kQ3ErrorNULLParameter = -28477,
    kQ3ErrorParameterOutOfRange = -28476,
    kQ3ErrorInvalidData = -28475,
    kQ3ErrorAccessRestricted = -28474,
    kQ3ErrorFileNotOpen = -28470,
    kQ3ErrorFileAlreadyOpen = -28469,
    kQ3ErrorFileVersionExists = -28468,
    kQ3ErrorNoStorageSetForFile = -28467,
    kQ3ErrorReadLessThanSize = -28466,
    kQ3ErrorEndOfFile = -28465,
    kQ3ErrorInvalidMetafile = -28464,
    kQ3ErrorViewNotStarted = -28460,
    kQ3ErrorViewIsStarted = -28459,
    kQ3ErrorRendererNotSet = -28458,
    kQ3ErrorStackUnderflow = -28457,
    kQ3ErrorNoDrawContext = -28456,
    kQ3ErrorNoCamera = -28455,
    kQ3ErrorNoGraphicsDevice = -28450,
    kQ3ErrorDegenerateGeometry = -28440,
    kQ3ErrorPickNotStarted = -28430,
    kQ3ErrorNonInvertibleMatrix = -28420
} TQ3Error;

/* Start and stop. Q3Initialize on a running engine only counts; Q3Exit
 * stops it and disposes whatever objects are still alive. */
Q3_EXTERN TQ3Boolean Q3IsInitialized(void);
Q3_EXTERN TQ3Status Q3Initialize(void);
/* Starts are counted, so a nested Q3Initialize needs its own Q3Exit. The exit that really stops
   the engine also ends the life of every object, and handles kept from before it must not be used
   afterwards. */
Q3_EXTERN TQ3Status Q3Exit(void);
/* The latest error since the last call, and the first one when asked. Reading clears it. */
Q3_EXTERN TQ3Error Q3Error_Get(TQ3Error* firstError);

/* Lifetime: counted references. */
Q3_EXTERN TQ3Status Q3Object_Dispose(TQ3Object object);
Q3_EXTERN TQ3Object Q3Shared_GetReference(TQ3SharedObject object);
Q3_EXTERN TQ3Uns32 Q3Shared_GetReferenceCount(TQ3SharedObject object);
Q3_EXTERN TQ3Status Q3Shared_Edited(TQ3SharedObject object);
Q3_EXTERN TQ3Uns32 Q3Shared_GetEditIndex(TQ3SharedObject object);
/* The newest edit index handed out to any object: while it stays the same,
 * nothing has been edited anywhere (caches built from shared objects hold). */
Q3_EXTERN TQ3Uns32 Q3Shared_GetLatestEditIndex(void);
Q3_EXTERN TQ3Boolean Q3Object_IsType(TQ3Object object, TQ3ObjectType type);
/* The leaf type of an object (e.g. kQ3GeometryTypeBox); kQ3ObjectTypeInvalid for a bad handle. */
Q3_EXTERN TQ3ObjectType Q3Object_GetType(TQ3Object object);
Q3_EXTERN TQ3ObjectType Q3Object_GetLeafType(TQ3Object object);
Q3_EXTERN TQ3Boolean Q3Object_IsValid(TQ3Object object);
/* Submits any submittable object (geometry, group, style, transform, shader, attribute set). */
Q3_EXTERN TQ3Status Q3Object_Submit(TQ3Object object, TQ3ViewObject view);
/* Objects currently alive in the table (for leak checks). */
Q3_EXTERN TQ3Uns32 Q3Object_GetLiveCount(void);
/* How many objects the last stopping Q3Exit found alive and disposed. */
Q3_EXTERN TQ3Uns32 Q3Object_GetExitDisposedCount(void);

/* The engine allocator: arrays the engine may free come from here. */
Q3_EXTERN void* Q3Memory_Allocate(TQ3Uns32 size);
/* The size is a 32-bit byte count, so check count times element size for overflow first:
   1073741825 elements of 4 bytes wrap to a request for just 4 bytes. */
Q3_EXTERN void* Q3Memory_AllocateClear(TQ3Uns32 size);
/* Takes the address of the pointer, not the pointer itself. In C and C++ the address of a typed
   pointer, such as a float**, does not convert to void** without a cast. Pass only memory from
   this allocator, not from malloc or new. */
Q3_EXTERN void Q3Memory_Free_(void** pointer);
/* Resizes *pointer (0 allocates, size 0 frees); on failure *pointer is unchanged. */
Q3_EXTERN TQ3Status Q3Memory_Reallocate_(void** pointer, TQ3Uns32 newSize);

#ifdef __cplusplus
}
#endif

#endif
