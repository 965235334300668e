// Class codes of the objects a 3DMF file holds, their text keywords, and the
// keywords of enumerated fields.
#pragma once

#include <cstddef>
#include <cstdint>

#include "io/Form.h"

namespace q3::io {

// Packs four characters into a class code with the first in the highest byte, so "box " becomes
// 0x626F7820. The parameter is a reference to an array of five, four characters and the closing
// zero, so a literal of another length does not compile; that is why shorter codes are padded with
// a space. The space and the letter case are part of the code. Being constexpr, the results can
// serve as case labels, as in MakeQuadric, where two equal codes would be a compile error.
constexpr TQ3ObjectType Code(const char (&c)[5]) {
    // Each character passes through uint8_t first, since a plain char may be signed and a negative
    // one would spread ones over the higher bytes. Widening to uint32_t before the shift keeps the
    // top byte from being shifted into the sign bit of an int.
    return static_cast<TQ3ObjectType>((uint32_t(uint8_t(c[0])) << 24) | (uint32_t(uint8_t(c[1])) << 16) |
                                      (uint32_t(uint8_t(c[2])) << 8) | uint32_t(uint8_t(c[3])));
}

namespace cls {
// Structure.
constexpr TQ3ObjectType kMetafile = Code("3DMF"), kTableOfContents = Code("toc "), kReference = Code("rfrn"),
                        kExternalReference = Code("rfex"), kType = Code("type"), kContainer = Code("cntr"),
                        kBeginGroup = Code("bgng"), kEndGroup = Code("endg"), kCString = Code("strc");
// Geometry and its parts.
constexpr TQ3ObjectType kPoint = Code("pnt "), kLine = Code("line"), kPolyLine = Code("plyl"),
                        kTriangle = Code("trng"), kPolygon = Code("plyg"), kGeneralPolygon = Code("gpgn"),
                        kGeneralPolygonHint = Code("gplh"), kBox = Code("box "), kCone = Code("cone"),
                        kCylinder = Code("cyln"), kDisk = Code("disk"), kEllipse = Code("elps"),
                        kEllipsoid = Code("elpd"), kTorus = Code("tors"), kCaps = Code("caps"),
                        kTopCap = Code("tcas"), kBottomCap = Code("bcas"), kFaceCap = Code("fcas"),
                        kInteriorCap = Code("icas"), kMesh = Code("mesh"), kTriGrid = Code("trig"),
                        kTriMesh = Code("tmsh"), kAttributeArray = Code("atar"), kMarker = Code("mrkr"),
                        kNURBCurve = Code("nrbc"), kNURBPatch = Code("nrbp"),
                        kPixmapMarker = Code("mrkp");
// Attribute sets and attributes.
constexpr TQ3ObjectType kAttributeSet = Code("attr"), kGeometryList = Code("gasl"), kFaceList = Code("fasl"),
                        kVertexList = Code("vasl"), kSurfaceUV = Code("sruv"), kShadingUV = Code("shuv"),
                        kNormal = Code("nrml"), kAmbient = Code("camb"), kDiffuse = Code("kdif"),
                        kSpecular = Code("kspc"), kSpecularControl = Code("cspc"), kTransparency = Code("kxpr"),
                        kTangent = Code("srtn"), kHighlightState = Code("hlst"), kSurfaceShader = Code("ssat");
// Shaders and textures.
constexpr TQ3ObjectType kTextureShader = Code("txsu"), kPixmap = Code("txpm"), kMipmap = Code("txmm"),
                        kShaderData = Code("shdr"), kUVTransform = Code("sduv"), kPhong = Code("phil"),
                        kLambert = Code("lmil"), kNullIllumination = Code("nuil");
// Transforms.
constexpr TQ3ObjectType kTranslate = Code("trns"), kScale = Code("scal"), kMatrix = Code("mtrx"),
                        kRotate = Code("rott"), kRotateAboutPoint = Code("rtap"), kRotateAboutAxis = Code("rtaa"),
                        kQuaternion = Code("qtrn"), kReset = Code("rset");
// Styles.
constexpr TQ3ObjectType kBackfacing = Code("bckf"), kInterpolation = Code("intp"), kFill = Code("fist"),
                        kOrientation = Code("ofdr"), kFog = Code("fogg"), kPickID = Code("pkid"),
                        kHighlight = Code("high"), kDepthRange = Code("dprg"), kWriteSwitch = Code("wrsw");
// Groups.
constexpr TQ3ObjectType kGroup = Code("grup"), kDisplayGroup = Code("dspg"), kOrderedGroup = Code("ordg"),
                        kProxyGroup = Code("iopx"), kLightGroup = Code("lghg"), kInfoGroup = Code("info"),
                        kGroupState = Code("dgst");
// Lights and cameras.
constexpr TQ3ObjectType kLightData = Code("lght"), kAmbientLight = Code("ambn"), kDirectionalLight = Code("drct"),
                        kPointLight = Code("pntl"), kViewAngleCamera = Code("vana"), kCameraPlacement = Code("cmpl"),
                        kCameraRange = Code("cmrg"), kCameraViewPort = Code("cmvp");
}  // namespace cls

// The class code of a text keyword (case-insensitive); 0 when unknown, as
// for the names of custom classes.
TQ3ObjectType ClassOfKeyword(const char* keyword, size_t length);

// The text keyword of a class code (the first name the table gives it);
// null when the class has none.
const char* KeywordOfClass(TQ3ObjectType type);

// Case-insensitive match of a keyword against a table; false when absent.
bool LookUp(const EnumName* names, const char* word, size_t length, uint32_t& value);

// The keyword a table gives a value (its first); null when it has none.
const char* NameOf(const EnumName* names, uint32_t value);

// The class of each attribute a set holds in files, and the engine's
// attribute type for it (the surface shader stands as the shader itself).
struct AttributeClass {
    TQ3ObjectType type;
    TQ3AttributeType attribute;
};
extern const AttributeClass kAttributeClasses[];
extern const size_t kAttributeClassCount;
// 0 when the class is no attribute, or the attribute has no class of its own.
TQ3AttributeType AttributeOfClass(TQ3ObjectType type);
TQ3ObjectType ClassOfAttribute(TQ3AttributeType attribute);

namespace names {
// A const array at namespace scope is private to its source file unless it is declared extern, so
// a new table needs a declaration here as well as its definition, and the defining file must
// include this header. The bounds are left open, so code that sees only these declarations cannot
// take sizeof or use a range-based loop; it has to walk to the entry whose name is null. Each
// definition must therefore end in that entry, even when it is the only one after a single
// keyword.
extern const EnumName kBoolean[], kEndian[], kAxis[], kFileMode[], kPacking[], kShapeHint[], kCaps[],
    kBoundary[], kPixelType[], kBackfacing[], kInterpolation[], kFill[], kOrientation[], kFogMode[],
    kGroupState[], kAttenuation[];
}

}  // namespace q3::io
