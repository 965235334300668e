// Pictures as shapes of an Object3D: a rectangle centred on the object's
// origin in its XY plane, facing +Z, as large as the picture times a scale,
// textured with the picture sized up to powers of two. Without a mask pure
// white is transparent; a mask decides instead.
#include <bit>

#include "Q3Engine.h"
#include "mesh/PicturePixels.h"
#include "mesh/PictureTextures.h"
#include "plugin/HostServices.h"
#include "scene/Object3D.h"
#include "values/SinglePrecision.h"

namespace orvex {
namespace {

// The largest side a picture shape takes, as it always has; larger
// pictures are refused rather than sized by a wider power of two.
constexpr int32_t kMaxPictureShapeSide = 32768;

// A set holding the shader as surface shader, taking over the caller's
// reference to it; none without a shader.
TQ3AttributeSet SurfaceSetOf(TQ3ShaderObject shader) {
    if (shader == 0) return 0;
    TQ3AttributeSet set = Q3AttributeSet_New();
    if (set != 0) Q3AttributeSet_Add(set, kQ3AttributeTypeSurfaceShader, &shader);
    Q3Object_Dispose(shader);
    return set;
}

void AddPictureShape(NIMBObject self, NIMBObject image, NIMBObject mask, double scale, int32_t insertPos) {
    if (image == nullptr) return;
    Object3DData* object = ObjectRecord(self);
    if (object == nullptr || !CheckInsertPosition(*object, insertPos)) return;

    const PictureSize size = PictureSizeOf(image);
    // The powers of two are found in 32-bit arithmetic, so no size loops for ever.
    if (size.width <= 0 || size.height <= 0 || size.width > kMaxPictureShapeSide ||
        size.height > kMaxPictureShapeSide) {
        RaiseException("OutOfBoundsException");
        return;
    }
    const int32_t pw = static_cast<int32_t>(std::bit_ceil(static_cast<uint32_t>(size.width)));
    const int32_t ph = static_cast<int32_t>(std::bit_ceil(static_cast<uint32_t>(size.height)));
    const float halfX = Round(size.width * scale) * 0.5f;
    const float halfY = Round(size.height * scale) * 0.5f;
    const float u = Round(static_cast<double>(size.width) / pw);
    const float v = Round(1.0 - static_cast<double>(size.height) / ph);

    // Vertex 0 carries the picture's top-left corner; both triangles turn
    // counter-clockwise seen from +Z.
    TQ3Point3D points[4] = {{-halfX, halfY, 0}, {halfX, halfY, 0}, {halfX, -halfY, 0}, {-halfX, -halfY, 0}};
    TQ3Param2D uvs[4] = {{0, 1}, {u, 1}, {u, v}, {0, v}};
    TQ3TriMeshTriangleData triangles[2] = {{{2, 1, 0}}, {{0, 3, 2}}};
    TQ3TriMeshAttributeData vertexAttributes[1] = {{kQ3AttributeTypeSurfaceUV, uvs, nullptr}};

    TQ3TriMeshData data{};
    data.triMeshAttributeSet = SurfaceSetOf(PictureToTextureShader(image, mask, true, pw, ph));
    data.numTriangles = 2;
    data.triangles = triangles;
    data.numPoints = 4;
    data.points = points;
    data.numVertexAttributeTypes = 1;
    data.vertexAttributeTypes = vertexAttributes;
    Q3BoundingBox_SetFromPoints3D(&data.bBox, points, 4, sizeof(TQ3Point3D));

    TQ3GeometryObject mesh = Q3TriMesh_New(&data);
    if (data.triMeshAttributeSet != 0) Q3Object_Dispose(data.triMeshAttributeSet);
    if (mesh != 0) InsertShape(*object, mesh, insertPos);
}

}  // namespace

void AddShapePicture(NIMBObject self, NIMBObject image, double scale, int32_t insertPos) {
    AddPictureShape(self, image, nullptr, scale, insertPos);
}

// A nil mask behaves as none.
void AddShapePictureWithMask(NIMBObject self, NIMBObject image, NIMBObject mask, double scale, int32_t insertPos) {
    AddPictureShape(self, image, mask, scale, insertPos);
}

namespace {

// Object3D's picture rows.
const MethodRow kPictureMethods[] = {
    Method(&AddShapePicture, "AddShapePicture(image as Picture, scale as Double, insertPos as Integer=-1)").At(2),
    Method(&AddShapePictureWithMask,
           "AddShapePictureWithMask(image as Picture, mask as Picture, scale as Double, insertPos as Integer=-1)")
        .At(3),
};

const MemberRows gPictureRows(gObject3DMembers, kPictureMethods);

}  // namespace

}  // namespace orvex
