/*
 * Translates between text keywords and numeric codes in both directions by searching constant
 * tables from the top. One table pairs class keywords with class codes, another pairs attribute
 * classes with engine attribute types, and a group of small tables holds the words of enumerated
 * fields. Text is matched as a whole word without regard to case, while codes are matched by value
 * and yield the first entry that fits, so the order of aliases decides which word comes out. A
 * miss is reported as 0, null or false. The tables never change, so the functions can be called in
 * any order.
 */
#include "io/Keywords.h"

namespace q3::io {
namespace {

// Two names may share a code, and then the first is the one KeywordOfClass returns: "LightData"
// and "Light" both read as cls::kLightData, but that code gives back "LightData". New aliases
// therefore go after the name that should be written.
struct ClassName {
    const char* name;
    TQ3ObjectType type;
};

// Every class this reader knows by name; the rest is skipped as unknown.
const ClassName kClasses[] = {
    {"3DMetafile", cls::kMetafile}, {"TableOfContents", cls::kTableOfContents}, {"Reference", cls::kReference},
    {"ExternalReference", cls::kExternalReference}, {"Type", cls::kType}, {"Container", cls::kContainer},
    {"BeginGroup", cls::kBeginGroup}, {"EndGroup", cls::kEndGroup}, {"CString", cls::kCString},
    {"Point", cls::kPoint}, {"Line", cls::kLine}, {"PolyLine", cls::kPolyLine}, {"Triangle", cls::kTriangle},
    {"Polygon", cls::kPolygon}, {"GeneralPolygon", cls::kGeneralPolygon},
    {"GeneralPolygonHint", cls::kGeneralPolygonHint}, {"Box", cls::kBox}, {"Cone", cls::kCone},
    {"Cylinder", cls::kCylinder}, {"Disk", cls::kDisk}, {"Ellipse", cls::kEllipse},
    {"Ellipsoid", cls::kEllipsoid}, {"Torus", cls::kTorus}, {"Caps", cls::kCaps},
    {"TopCapAttributeSet", cls::kTopCap}, {"BottomCapAttributeSet", cls::kBottomCap},
    {"FaceCapAttributeSet", cls::kFaceCap}, {"InteriorCapAttributeSet", cls::kInteriorCap},
    {"Mesh", cls::kMesh}, {"TriGrid", cls::kTriGrid}, {"TriMesh", cls::kTriMesh},
    {"AttributeArray", cls::kAttributeArray}, {"Marker", cls::kMarker}, {"AttributeSet", cls::kAttributeSet},
    {"NURBCurve", cls::kNURBCurve}, {"NURBPatch", cls::kNURBPatch},
    {"PixmapMarker", cls::kPixmapMarker},
    {"GeometryAttributeSetList", cls::kGeometryList}, {"FaceAttributeSetList", cls::kFaceList},
    {"VertexAttributeSetList", cls::kVertexList}, {"SurfaceUV", cls::kSurfaceUV},
    {"ShadingUV", cls::kShadingUV}, {"Normal", cls::kNormal}, {"AmbientCoefficient", cls::kAmbient},
    {"DiffuseColor", cls::kDiffuse}, {"SpecularColor", cls::kSpecular},
    {"SpecularControl", cls::kSpecularControl}, {"TransparencyColor", cls::kTransparency},
    {"SurfaceTangent", cls::kTangent}, {"HighlightState", cls::kHighlightState},
    {"TextureShader", cls::kTextureShader}, {"PixmapTexture", cls::kPixmap}, {"MipmapTexture", cls::kMipmap},
    {"Shader", cls::kShaderData}, {"ShaderUVTransform", cls::kUVTransform},
    {"PhongIllumination", cls::kPhong}, {"LambertIllumination", cls::kLambert},
    {"NULLIllumination", cls::kNullIllumination}, {"Translate", cls::kTranslate}, {"Scale", cls::kScale},
    {"Matrix", cls::kMatrix}, {"Rotate", cls::kRotate}, {"RotateAboutPoint", cls::kRotateAboutPoint},
    {"RotateAboutAxis", cls::kRotateAboutAxis}, {"Quaternion", cls::kQuaternion}, {"Reset", cls::kReset},
    {"BackfacingStyle", cls::kBackfacing}, {"InterpolationStyle", cls::kInterpolation},
    {"FillStyle", cls::kFill}, {"OrientationStyle", cls::kOrientation}, {"FogStyle", cls::kFog},
    {"PickIDStyle", cls::kPickID}, {"HighlightStyle", cls::kHighlight}, {"DepthRangeStyle", cls::kDepthRange},
    {"WriteSwitchStyle", cls::kWriteSwitch}, {"Group", cls::kGroup}, {"DisplayGroup", cls::kDisplayGroup},
    {"OrderedDisplayGroup", cls::kOrderedGroup}, {"IOProxyDisplayGroup", cls::kProxyGroup},
    {"LightGroup", cls::kLightGroup}, {"InfoGroup", cls::kInfoGroup}, {"DisplayGroupState", cls::kGroupState},
    {"LightData", cls::kLightData}, {"Light", cls::kLightData}, {"AmbientLight", cls::kAmbientLight},
    {"DirectionalLight", cls::kDirectionalLight}, {"PointLight", cls::kPointLight},
    {"ViewAngleAspectCamera", cls::kViewAngleCamera}, {"CameraPlacement", cls::kCameraPlacement},
    {"CameraRange", cls::kCameraRange}, {"CameraViewPort", cls::kCameraViewPort},
};

// Folds ASCII letters only and ignores the locale, so other bytes must match exactly.
char Lower(char c) { return (c >= 'A' && c <= 'Z') ? char(c - 'A' + 'a') : c; }

// The word need not end in a null, as length bounds it; the name must. The test for '\0' in the
// loop keeps a long word from reading past a short name, and the last test rejects a mere prefix:
// "Light" with length 5 fails against "LightData" because name[5] is 'D'. A length of 0 matches no
// entry in these tables.
bool SameWord(const char* name, const char* word, size_t length) {
    for (size_t i = 0; i < length; ++i)
        if (name[i] == '\0' || Lower(name[i]) != Lower(word[i])) return false;
    return name[length] == '\0';
}

}  // namespace

TQ3ObjectType ClassOfKeyword(const char* keyword, size_t length) {
    for (const ClassName& entry : kClasses)
        if (SameWord(entry.name, keyword, length)) return entry.type;
    return 0;
}

const char* KeywordOfClass(TQ3ObjectType type) {
    for (const ClassName& entry : kClasses)
        if (entry.type == type) return entry.name;
    return nullptr;
}

// Compares whole values and does not split flags: in names::kCaps, 1 gives "Top", but 3, which is
// Top and Bottom together, gives null.
const char* NameOf(const EnumName* names, uint32_t value) {
    for (; names->name; ++names)
        if (names->value == value) return names->name;
    return nullptr;
}

// Searched in both directions, so each class and each attribute should appear once; a second entry
// would be hidden behind the first. The surface shader has no row, so ClassOfAttribute returns 0
// for it.
const AttributeClass kAttributeClasses[] = {
    {cls::kSurfaceUV, kQ3AttributeTypeSurfaceUV},
    {cls::kShadingUV, kQ3AttributeTypeShadingUV},
    {cls::kNormal, kQ3AttributeTypeNormal},
    {cls::kAmbient, kQ3AttributeTypeAmbientCoefficient},
    {cls::kDiffuse, kQ3AttributeTypeDiffuseColor},
    {cls::kSpecular, kQ3AttributeTypeSpecularColor},
    {cls::kSpecularControl, kQ3AttributeTypeSpecularControl},
    {cls::kTransparency, kQ3AttributeTypeTransparencyColor},
    {cls::kTangent, kQ3AttributeTypeSurfaceTangent},
    {cls::kHighlightState, kQ3AttributeTypeHighlightState},
};
// Computed here because the header declares the array without a size, so sizeof cannot be applied
// to it elsewhere.
const size_t kAttributeClassCount = sizeof kAttributeClasses / sizeof kAttributeClasses[0];

TQ3AttributeType AttributeOfClass(TQ3ObjectType type) {
    for (const AttributeClass& entry : kAttributeClasses)
        if (entry.type == type) return entry.attribute;
    return 0;
}

TQ3ObjectType ClassOfAttribute(TQ3AttributeType attribute) {
    for (const AttributeClass& entry : kAttributeClasses)
        if (entry.attribute == attribute) return entry.type;
    return 0;
}

// On a miss value is left as it was, so callers must look at the result before using it.
bool LookUp(const EnumName* names, const char* word, size_t length, uint32_t& value) {
    for (; names->name; ++names) {
        if (SameWord(names->name, word, length)) {
            value = names->value;
            return true;
        }
    }
    return false;
}

namespace names {
// The null name ends each of these tables; without it LookUp and NameOf would run past the array.
// Aliases work as in the class table: "On" reads as 1, but 1 is named "True".
const EnumName kBoolean[] = {{"False", 0}, {"True", 1}, {"Off", 0}, {"On", 1}, {nullptr, 0}};
const EnumName kEndian[] = {{"BigEndian", 0}, {"LittleEndian", 1}, {"Big", 0}, {"Little", 1}, {nullptr, 0}};
const EnumName kAxis[] = {{"X", 0}, {"Y", 1}, {"Z", 2}, {nullptr, 0}};
const EnumName kFileMode[] = {{"Normal", 0}, {"Stream", 1}, {"Database", 2}, {nullptr, 0}};
// PutSetList writes 0 from this table, so its indices name the elements that have sets.
const EnumName kPacking[] = {{"Include", 0}, {"Exclude", 1}, {nullptr, 0}};
const EnumName kShapeHint[] = {{"Complex", 0}, {"Concave", 1}, {"Convex", 2}, {nullptr, 0}};
// These are bits that add up, so Top with Interior is 5. The geometry writer passes a quadric's
// caps field on unchanged, so the values must agree with the engine's flags.
const EnumName kCaps[] = {{"None", 0}, {"Top", 1}, {"Bottom", 2}, {"Interior", 4}, {nullptr, 0}};
const EnumName kBoundary[] = {{"Wrap", 0}, {"Clamp", 1}, {"Mirror", 2}, {nullptr, 0}};
const EnumName kPixelType[] = {{"RGB32", 0}, {"ARGB32", 1}, {"RGB16", 2},    {"ARGB16", 3},
                               {"RGB16_565", 4}, {"RGB24", 5}, {nullptr, 0}};
// "Culled" and "Remove" both read as 1, and "Flipped" and "Flip" as 2; the first of each pair is
// the name given back.
const EnumName kBackfacing[] = {{"Both", 0}, {"Culled", 1}, {"Remove", 1}, {"Flipped", 2},
                                {"Flip", 2}, {"CullFront", 3}, {nullptr, 0}};
const EnumName kInterpolation[] = {{"None", 0}, {"Vertex", 1}, {"Pixel", 2}, {nullptr, 0}};
const EnumName kFill[] = {{"Filled", 0}, {"Edges", 1}, {"Points", 2}, {nullptr, 0}};
const EnumName kOrientation[] = {{"CounterClockwise", 0}, {"Clockwise", 1}, {nullptr, 0}};
const EnumName kFogMode[] = {{"Linear", 0}, {"Exponential", 1}, {"ExponentialSquared", 2}, {"Alpha", 3},
                             {nullptr, 0}};
// Bits again, so the values after "None" must stay distinct powers of two, except for the alias
// "IsInline". Inline with DoNotPick is 0x11.
const EnumName kGroupState[] = {{"None", 0}, {"Inline", 1}, {"IsInline", 1}, {"DoNotDraw", 2},
                                {"NoBoundingBox", 4}, {"NoBoundingSphere", 8}, {"DoNotPick", 0x10},
                                {"DoNotBound", 0x20}, {nullptr, 0}};
// The shorter words are accepted as aliases, while NameOf gives the longer ones.
const EnumName kAttenuation[] = {{"None", 0}, {"InverseDistance", 1}, {"Inverse", 1},
                                 {"InverseDistanceSquared", 2}, {"InverseSquared", 2}, {nullptr, 0}};
}  // namespace names

}  // namespace q3::io
