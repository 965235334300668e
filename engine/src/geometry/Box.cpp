// Boxes: the origin is a corner and orientation, majorAxis and minorAxis
// are the three edges meeting there. The six face sets are, in order:
// 0 left (through the origin, across minorAxis), 1 right (at minorAxis's
// tip), 2 front (at majorAxis's tip), 3 back (through the origin, across
// majorAxis), 4 top (at orientation's tip), 5 bottom (through the origin,
// across orientation) -- left, right, front, back, top, bottom for the
// default box with orientation +y, majorAxis +z and minorAxis +x.
#include <array>

#include "core/Engine.h"
#include "geometry/Records.h"
#include "core/Memory.h"
#include "geometry/MeshBuilder.h"

namespace q3 {
namespace {

// Keeps a copy of the caller's data with both attribute-set fields emptied: the box's set is held
// in attributeSet and the face sets in faces, so code that needs the sets must look there and not
// in data.
class Box : public Geometry {
public:
    explicit Box(const TQ3BoxData& d) : Geometry(kQ3GeometryTypeBox), data(d) {
        data.faceAttributeSet = nullptr;
        data.boxAttributeSet = 0;
        attributeSet = Hold(d.boxAttributeSet);
        hasFaces = d.faceAttributeSet != nullptr;
        if (hasFaces)
            for (int i = 0; i < 6; ++i) faces[i] = Hold(d.faceAttributeSet[i]);
    }
    ~Box() override {
        for (TQ3AttributeSet& set : faces) ReleaseAndClear(set);
    }

    TQ3Status Export(TQ3BoxData* out) const {
        TQ3BoxData d = data;
        d.boxAttributeSet = attributeSet ? AddReference(attributeSet) : 0;
        d.faceAttributeSet = nullptr;
        if (hasFaces) {
            d.faceAttributeSet = AllocateArrayOf<TQ3AttributeSet>(6);
            // Each set handed out carries a new reference, which Q3Box_EmptyData gives back. If
            // the array cannot be allocated, the one reference taken so far is returned and *out
            // stays as it was.
            if (!d.faceAttributeSet) {
                if (d.boxAttributeSet) Release(d.boxAttributeSet);
                return kQ3Failure;
            }
            for (int i = 0; i < 6; ++i) d.faceAttributeSet[i] = faces[i] ? AddReference(faces[i]) : 0;
        }
        *out = d;
        return kQ3Success;
    }

    TQ3BoxData data;
    std::array<TQ3AttributeSet, 6> faces{};
    bool hasFaces = false;

protected:
    void ListSets(std::vector<TQ3AttributeSet>& sets) const override {
        for (TQ3AttributeSet set : faces) sets.push_back(set);
    }

    void Build(MeshData& mesh) override {
        const TQ3Point3D o = data.origin;
        const TQ3Vector3D h = data.orientation, j = data.majorAxis, n = data.minorAxis;
        // a, b and c run from 0 to 1 along orientation, majorAxis and minorAxis, so corner(1, 1,
        // 1) is the corner opposite the origin.
        auto corner = [&](float a, float b, float c) { return Add(o, Add(Add(Scale(h, a), Scale(j, b)), Scale(n, c))); };
        const TQ3Point3D centre = corner(0.5f, 0.5f, 0.5f);
        // Each face: the fixed coordinate (axis 0 orientation, 1 major, 2 minor) and its value.
        const int axis[6] = {2, 2, 1, 1, 0, 0};
        const float side[6] = {0, 1, 1, 0, 1, 0};
        bool anyColor = false;
        std::array<TQ3ColorRGB, 6> colors;
        const TQ3ColorRGB fill = FallbackColor(attributeSet);
        // Colours are gathered before the faces are built because one coloured face means all six
        // get triangle colours, the others with the box's own fill. The |= does not short-circuit,
        // so each face is read.
        for (int f = 0; f < 6; ++f) {
            colors[f] = fill;
            anyColor |= ReadDiffuse(faces[f], &colors[f]);
        }
        for (int f = 0; f < 6; ++f) {
            TQ3Point3D q[4];
            const float s = side[f];
            const float uv[4][2] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
            for (int k = 0; k < 4; ++k) {
                float c[3];
                c[axis[f]] = s;
                // The two free axes follow uv in cyclic order. Front (f = 2) fixes axis 1 at 1, so
                // k = 1 with uv (1, 0) gives c = {0, 1, 1}, the point origin + majorAxis +
                // minorAxis.
                int other1 = (axis[f] + 1) % 3, other2 = (axis[f] + 2) % 3;
                c[other1] = uv[k][0];
                c[other2] = uv[k][1];
                q[k] = corner(c[0], c[1], c[2]);
            }
            TQ3Point3D faceCentre = Add(q[0], Scale(Sub(q[2], q[0]), 0.5f));
            TQ3Vector3D outward = Normalized(Sub(faceCentre, centre));
            const TQ3Uns32 base = static_cast<TQ3Uns32>(mesh.points.size());
            for (int k = 0; k < 4; ++k) {
                mesh.points.push_back(q[k]);
                mesh.normals.push_back(outward);
                mesh.uvs.push_back({uv[k][0], uv[k][1]});
            }
            size_t first = mesh.triangles.size();
            // Opposite faces list their corners in the same sense, so outward has to decide the
            // winding. Faces share no corners, as each has its own normal and uvs: 24 points and
            // 12 triangles in all.
            AddTriangleFacing(mesh, base, base + 1, base + 2, outward);
            AddTriangleFacing(mesh, base, base + 2, base + 3, outward);
            if (anyColor) ColorTriangles(mesh, first, colors[f], fill);
        }
        ComputeTriangleNormals(mesh);
    }
};

bool ValidBoxData(const TQ3BoxData& d) {
    if (!ValidOptionalSet(d.boxAttributeSet)) return false;
    if (d.faceAttributeSet)
        for (int i = 0; i < 6; ++i)
            if (!ValidOptionalSet(d.faceAttributeSet[i])) return false;
    return true;
}

Box* BoxOf(TQ3GeometryObject box) { return Get<Box>(box, kQ3GeometryTypeBox); }

bool ValidFace(TQ3Uns32 face) {
    if (face < 6) return true;
    PostError(kQ3ErrorParameterOutOfRange);
    return false;
}

}  // namespace

// Lends without taking references: the sets and the faces pointer belong to the box and hold only
// while it lives and keeps them. faces is null for a box without face sets, and a false answer
// leaves the outputs untouched.
bool BoxRecord(TQ3Object box, TQ3BoxData& data, const TQ3AttributeSet*& faces) {
    Object* object = Peek(box);
    if (!object || object->LeafType() != kQ3GeometryTypeBox) return false;
    const Box& b = *static_cast<const Box*>(object);
    data = b.data;
    data.boxAttributeSet = b.attributeSet;
    faces = b.hasFaces ? b.faces.data() : nullptr;
    return true;
}

}  // namespace q3

using namespace q3;

extern "C" {

Q3_EXTERN TQ3GeometryObject Q3Box_New(const TQ3BoxData* data) {
    if (!NotNull(data) || !ValidBoxData(*data)) return 0;
    if (!RequireRunning()) return 0;
    return RegisterGeometry(std::make_unique<Box>(*data));
}

Q3_EXTERN TQ3Status Q3Box_GetData(TQ3GeometryObject box, TQ3BoxData* data) {
    Box* b = BoxOf(box);
    if (!b || !NotNull(data)) return kQ3Failure;
    return b->Export(data);
}

Q3_EXTERN TQ3Status Q3Box_EmptyData(TQ3BoxData* data) {
    if (!NotNull(data)) return kQ3Failure;
    if (data->faceAttributeSet) {
        // The sets are released while the array can still be read, then the array goes. Clearing
        // the pointer lets a second call pass over it.
        ReleaseSets(data->faceAttributeSet, 6);
        void* block = data->faceAttributeSet;
        Q3Memory_Free_(&block);
        data->faceAttributeSet = nullptr;
    }
    ReleaseAndClear(data->boxAttributeSet);
    return kQ3Success;
}

Q3_EXTERN TQ3Status Q3Box_Submit(const TQ3BoxData* data, TQ3ViewObject view) {
    if (!NotNull(data) || !ValidBoxData(*data)) return kQ3Failure;
    // A temporary box holds the sets for the length of the call and gives up its face sets on
    // return.
    Box box(*data);
    return SubmitImmediate(box, view);
}

// The caller owns the reference it gets; a face without a set gives 0 and still succeeds.
Q3_EXTERN TQ3Status Q3Box_GetFaceAttributeSet(TQ3GeometryObject box, TQ3Uns32 face, TQ3AttributeSet* set) {
    Box* b = BoxOf(box);
    if (!b || !NotNull(set) || !ValidFace(face)) return kQ3Failure;
    *set = b->faces[face] ? AddReference(b->faces[face]) : 0;
    return kQ3Success;
}

Q3_EXTERN TQ3Status Q3Box_SetFaceAttributeSet(TQ3GeometryObject box, TQ3Uns32 face, TQ3AttributeSet set) {
    Box* b = BoxOf(box);
    if (!b || !ValidFace(face) || !ValidOptionalSet(set)) return kQ3Failure;
    b->SetHeld(b->faces[face], set);
    // Set even when set is 0, so from here on Q3Box_GetData answers an array of six, with 0 for
    // bare faces.
    b->hasFaces = true;
    return kQ3Success;
}

}  // extern "C"
