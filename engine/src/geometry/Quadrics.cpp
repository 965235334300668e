// Cones, cylinders, disks, ellipses, ellipsoids and tori, tessellated from
// their parametric form. u runs around (in turns, uMin > uMax wraps through
// 0), v along the axis from the base (0) to the top (1), and out from the
// centre (0) to the rim (1) on a disk.
#include <algorithm>
#include <cmath>

#include "geometry/MeshBuilder.h"
#include "geometry/Quadric.h"

namespace q3 {
namespace {

// The offset from the centre at turn u: 0 gives major, 0.25 gives minor and 0.5 gives major
// reversed. Values of u past 1 land on the same ellipse again, so a sweep that wraps through 0
// needs no special handling here.
TQ3Vector3D Around(const TQ3Vector3D& major, const TQ3Vector3D& minor, float u) {
    float angle = 2.0f * kQ3Pi * u;
    return Add(Scale(major, std::cos(angle)), Scale(minor, std::sin(angle)));
}

// The normal of an end cap spanned by the radii: square to them, on the side
// the axis leaves the solid there (along away); the axis itself when the
// radii span no plane.
TQ3Vector3D CapNormal(const TQ3Vector3D& major, const TQ3Vector3D& minor, const TQ3Vector3D& away) {
    // The sign of this product depends on the order in which the radii were given, so it is only a
    // candidate until the dot with away picks its side.
    const TQ3Vector3D square = Cross(major, minor);
    const float side = Dot(square, away);
    // The negated test sends a NaN to the fallback as well as a zero. Zero also comes from an axis
    // that lies in the plane of the radii, where neither side could be chosen.
    if (!(std::fabs(side) > 0.0f)) return away;
    return side > 0.0f ? square : Scale(square, -1.0f);
}

// Clamps both ends to 0..1 and falls back to the full range when nothing is left between them, so
// vMin = vMax = 0 means the whole shape. For example, 0.25 to 2 becomes 0.25 to 1, while 0.75 to
// 0.25 becomes 0 to 1: unlike u, v does not wrap.
void VRange(float vMin, float vMax, float* v0, float* v1) {
    *v0 = std::clamp(vMin, 0.0f, 1.0f);
    *v1 = std::clamp(vMax, 0.0f, 1.0f);
    if (!(*v1 > *v0)) *v0 = 0.0f, *v1 = 1.0f;
}

// Colours the triangles added since first with a part's set colour (earlier
// triangles take the geometry's colour when this is the first coloured
// part); a part without a colour takes the geometry's once any part has one.
void ColorPart(MeshData& mesh, size_t first, TQ3AttributeSet part, TQ3AttributeSet whole) {
    // Only the start of the part is known here, not its end, so a builder has to call this right
    // after adding the part's triangles and before it adds those of the next part.
    TQ3ColorRGB color;
    const TQ3ColorRGB fill = FallbackColor(whole);
    if (ReadDiffuse(part, &color)) ColorTriangles(mesh, first, color, fill);
    else if (!mesh.triangleColors.empty()) ColorTriangles(mesh, first, fill, fill);
}

// The faces where a sweep short of a full turn is cut open (the interior
// caps): at u0 and at u1 the strip between the inside of the solid (inner)
// and its surface (outer), across the v range, facing out of the cut. They
// take the interior set's colour.
template <typename Inner, typename Outer>
void AddCuts(MeshData& mesh, TQ3EndCap caps, float u0, float u1, float v0, float v1, int nv, Inner inner,
             Outer outer, TQ3AttributeSet interior, TQ3AttributeSet whole) {
    // A full turn has no cut to close, so the interior bit matters only for a shorter sweep.
    if (!(caps & kQ3EndCapMaskInterior) || !(u1 - u0 < 1.0f)) return;
    const size_t first = mesh.triangles.size();
    // The sweep's direction is measured on the surface a thousandth of a turn to each side,
    // halfway along v. That keeps off a cone's apex and an ellipsoid's poles, where the radius
    // vanishes and the difference would have no direction.
    const float e = 1e-3f, middle = 0.5f * (v0 + v1);
    for (const float u : {u0, u1}) {
        // Out of the cut is against the sweep at its start, with it at its end.
        const TQ3Vector3D along = Sub(outer(u + e, middle), outer(u - e, middle));
        // u is a copy of u0 on the first pass, so the exact comparison is sound.
        const TQ3Vector3D facing = u == u0 ? Scale(along, -1.0f) : along;
        const TQ3Vector3D normal = Normalized(facing);
        // The cut gets points of its own, even where they coincide with the surface's, because
        // they carry the flat normal of the cut and different uvs.
        const TQ3Uns32 base = static_cast<TQ3Uns32>(mesh.points.size());
        // Each row adds the inner point and then the outer one, so row j starts at base + 2j. With
        // nv = 2 a cut has three rows, six points and at most four triangles.
        for (int j = 0; j <= nv; ++j) {
            const float t = float(j) / float(nv), v = v0 + (v1 - v0) * t;
            mesh.points.push_back(inner(u, v));
            mesh.points.push_back(outer(u, v));
            mesh.normals.insert(mesh.normals.end(), 2, normal);
            mesh.uvs.push_back({0.0f, t});
            mesh.uvs.push_back({1.0f, t});
        }
        for (int j = 0; j < nv; ++j) {
            // With base = 10 and j = 1 these are 12, 13, 14 and 15: the two points of row 1, then
            // the two of row 2.
            const TQ3Uns32 in0 = base + 2 * j, out0 = in0 + 1, in1 = in0 + 2, out1 = in0 + 3;
            const auto& pts = mesh.points;
            // Cells that collapse (at an apex, or round a torus's centre line) are left out.
            if (Length(Cross(Sub(pts[out0], pts[in0]), Sub(pts[out1], pts[in0]))) > 0.0f)
                AddTriangleFacing(mesh, in0, out0, out1, facing);
            // The two halves of a cell are tested separately because one can vanish alone. At a
            // cone's apex in1 and out1 coincide, so this half goes and the other stays.
            if (Length(Cross(Sub(pts[out1], pts[in0]), Sub(pts[in1], pts[in0]))) > 0.0f)
                AddTriangleFacing(mesh, in0, out1, in1, facing);
        }
    }
    // first was taken before the loop, so one call colours both cuts.
    ColorPart(mesh, first, interior, whole);
}

// Adds the sides, the base and the cuts in turn, each coloured before the next is added. No bit
// for a top cap is read, since the sides narrow to the apex.
void BuildCone(const TQ3ConeData& d, TQ3AttributeSet whole, MeshData& mesh) {
    float u0, u1, v0, v1;
    SweepRange(d.uMin, d.uMax, &u0, &u1);
    VRange(d.vMin, d.vMax, &v0, &v1);
    const int nu = SegmentsFor(u1 - u0, kRoundSegments);
    // The radii shrink evenly as v climbs: v = 0.25 gives three quarters of them a quarter of the
    // way along the axis, and v = 1 gives the apex for every u.
    auto position = [&](float u, float v) {
        return Add(d.origin, Add(Scale(Around(d.majorRadius, d.minorRadius, u), 1.0f - v), Scale(d.orientation, v)));
    };
    // Taken from u alone, so it still has a direction at the apex, where the point itself lies on
    // the axis.
    auto outward = [&](float u, float, const TQ3Point3D&) { return Around(d.majorRadius, d.minorRadius, u); };
    AddSurface(mesh, nu, kRings / 2, u0, u1, v0, v1, position, outward);
    // Starting at triangle 0 assumes that the mesh was handed over without triangles.
    ColorPart(mesh, 0, d.faceAttributeSet, whole);
    if (d.caps & kQ3EndCapMaskBottom) {
        // The base ellipse where the sides end: centred on the axis, its
        // radii narrowed as the sides are at v0.
        size_t first = mesh.triangles.size();
        // With v0 = 0.25, for instance, both radii are multiplied by 0.75 and the centre moves a
        // quarter of the way along the axis.
        const TQ3Vector3D major = Scale(d.majorRadius, 1.0f - v0), minor = Scale(d.minorRadius, 1.0f - v0);
        AddCap(mesh, Add(d.origin, Scale(d.orientation, v0)), major, minor,
               CapNormal(major, minor, Scale(d.orientation, -1.0f)), u0, u1, nu);
        ColorPart(mesh, first, d.bottomAttributeSet, whole);
    }
    // The inner edge of a cut is the axis at the same v as the surface point, so the strip covers
    // the solid from its middle to its side.
    auto axis = [&](float, float v) { return Add(d.origin, Scale(d.orientation, v)); };
    AddCuts(mesh, d.caps, u0, u1, v0, v1, kRings / 2, axis, position, d.interiorAttributeSet, whole);
    // Left until the sides, cap and cuts are all in, so that it sees the complete triangle list.
    ComputeTriangleNormals(mesh);
}

// Works as the cone does, except that the radii stay the same along v and there can be a cap at
// both ends.
void BuildCylinder(const TQ3CylinderData& d, TQ3AttributeSet whole, MeshData& mesh) {
    float u0, u1, v0, v1;
    SweepRange(d.uMin, d.uMax, &u0, &u1);
    VRange(d.vMin, d.vMax, &v0, &v1);
    const int nu = SegmentsFor(u1 - u0, kRoundSegments);
    auto position = [&](float u, float v) {
        return Add(d.origin, Add(Around(d.majorRadius, d.minorRadius, u), Scale(d.orientation, v)));
    };
    auto outward = [&](float u, float, const TQ3Point3D&) { return Around(d.majorRadius, d.minorRadius, u); };
    // A single row of cells is enough, since the sides are straight along the axis. The cuts
    // further down use one row for the same reason.
    AddSurface(mesh, nu, 1, u0, u1, v0, v1, position, outward);
    ColorPart(mesh, 0, d.faceAttributeSet, whole);
    // The cap sits at v0 and not at the origin, so a cylinder with a shortened v range is closed
    // where its sides end.
    if (d.caps & kQ3EndCapMaskBottom) {
        size_t first = mesh.triangles.size();
        AddCap(mesh, Add(d.origin, Scale(d.orientation, v0)), d.majorRadius, d.minorRadius,
               CapNormal(d.majorRadius, d.minorRadius, Scale(d.orientation, -1.0f)), u0, u1, nu);
        ColorPart(mesh, first, d.bottomAttributeSet, whole);
    }
    // Here the axis leaves the solid along orientation, while at the bottom it leaves against it;
    // that is the only difference in how the two caps face.
    if (d.caps & kQ3EndCapMaskTop) {
        size_t first = mesh.triangles.size();
        AddCap(mesh, Add(d.origin, Scale(d.orientation, v1)), d.majorRadius, d.minorRadius,
               CapNormal(d.majorRadius, d.minorRadius, d.orientation), u0, u1, nu);
        ColorPart(mesh, first, d.topAttributeSet, whole);
    }
    auto axis = [&](float, float v) { return Add(d.origin, Scale(d.orientation, v)); };
    AddCuts(mesh, d.caps, u0, u1, v0, v1, 1, axis, position, d.interiorAttributeSet, whole);
    ComputeTriangleNormals(mesh);
}

// v runs out from the centre (0) to the rim (1): a range from above 0 leaves
// a hole in the middle.
void BuildDisk(const TQ3DiskData& d, TQ3AttributeSet, MeshData& mesh) {
    float u0, u1, v0, v1;
    SweepRange(d.uMin, d.uMax, &u0, &u1);
    VRange(d.vMin, d.vMax, &v0, &v1);
    // A disk has no axis to choose a side by, so it faces along major cross minor, and swapping
    // the two radii turns it over. As it has no parts, the whole set is not consulted for triangle
    // colours.
    AddCap(mesh, d.origin, d.majorRadius, d.minorRadius, Cross(d.majorRadius, d.minorRadius), u0, u1,
           SegmentsFor(u1 - u0, kRoundSegments), v0, v1);
    ComputeTriangleNormals(mesh);
}

// Produces an outline only: points and index pairs in lines, with no triangles and therefore no
// normals to compute.
void BuildEllipse(const TQ3EllipseData& d, TQ3AttributeSet, MeshData& mesh) {
    float u0, u1;
    SweepRange(d.uMin, d.uMax, &u0, &u1);
    const int n = SegmentsFor(u1 - u0, kRoundSegments);
    const bool closed = u1 - u0 >= 1.0f;
    // An open arc of n segments needs one point more than it has segments, a closed outline does
    // not. With n = 4 the closed pairs are 0-1, 1-2, 2-3 and 3-0.
    const int count = closed ? n : n + 1;
    for (int i = 0; i < count; ++i)
        mesh.points.push_back(Add(d.origin, Around(d.majorRadius, d.minorRadius, u0 + (u1 - u0) * i / n)));
    // The remainder wraps only when closed. In an open arc count is n + 1, so the last pair for n
    // = 4 is 3-4.
    for (int i = 0; i < n; ++i) {
        mesh.lines.push_back(static_cast<TQ3Uns32>(i));
        mesh.lines.push_back(static_cast<TQ3Uns32>((i + 1) % count));
    }
}

// v runs from pole to pole as half a turn: 0 gives origin minus orientation, 0.5 the full radii
// around the origin, and 1 origin plus orientation. Only the cuts have a part set here.
void BuildEllipsoid(const TQ3EllipsoidData& d, TQ3AttributeSet whole, MeshData& mesh) {
    float u0, u1, v0, v1;
    SweepRange(d.uMin, d.uMax, &u0, &u1);
    VRange(d.vMin, d.vMax, &v0, &v1);
    auto position = [&](float u, float v) {
        float phi = kQ3Pi * v;
        return Add(d.origin, Add(Scale(Around(d.majorRadius, d.minorRadius, u), std::sin(phi)),
                                 Scale(d.orientation, -std::cos(phi))));
    };
    // From the centre to the point, which leads out of the solid everywhere but is not square to
    // the surface when the radii and axis differ in length.
    auto outward = [&](float, float, const TQ3Point3D& p) { return Sub(p, d.origin); };
    AddSurface(mesh, SegmentsFor(u1 - u0, kRoundSegments), kRings, u0, u1, v0, v1, position, outward);
    // Uses the same -cos as position, so each strip row runs level from the axis to the surface.
    auto axis = [&](float, float v) { return Add(d.origin, Scale(d.orientation, -std::cos(kQ3Pi * v))); };
    AddCuts(mesh, d.caps, u0, u1, v0, v1, kRings, axis, position, d.interiorAttributeSet, whole);
    ComputeTriangleNormals(mesh);
}

// Here v goes round the tube as u goes round the ring, so both are sweeps that may wrap, and
// neither goes through VRange.
void BuildTorus(const TQ3TorusData& d, TQ3AttributeSet whole, MeshData& mesh) {
    float u0, u1, v0, v1;
    SweepRange(d.uMin, d.uMax, &u0, &u1);
    SweepRange(d.vMin, d.vMax, &v0, &v1);
    // Half the tube's width in the plane of the ring, while its half height is orientation itself.
    // With an orientation of length 2 and a ratio of 0.5, the tube reaches 1 sideways and 2 up and
    // down.
    const float tube = d.ratio * Length(d.orientation);
    auto centre = [&](float u) { return Add(d.origin, Around(d.majorRadius, d.minorRadius, u)); };
    auto position = [&](float u, float v) {
        // Normalized so that the tube keeps one width all round, even when the major and minor
        // radii differ.
        TQ3Vector3D radial = Normalized(Around(d.majorRadius, d.minorRadius, u));
        float angle = 2.0f * kQ3Pi * v;
        return Add(centre(u), Add(Scale(radial, tube * std::cos(angle)), Scale(d.orientation, std::sin(angle))));
    };
    // Measured from the tube's centre line, not from the origin: on the inner side of the ring,
    // out of the tube means towards the origin.
    auto outward = [&](float u, float, const TQ3Point3D& p) { return Sub(p, centre(u)); };
    // The tube's v is a full turn too; AddSurface only clamps v for poles, so
    // map the sweep onto 0..1 here.
    auto unit = [&](float u, float t) { return position(u, v0 + (v1 - v0) * t); };
    // Takes the same 0..1 parameter as unit, since AddSurface is given both with one range.
    auto unitOut = [&](float u, float t, const TQ3Point3D& p) { return outward(u, v0 + (v1 - v0) * t, p); };
    AddSurface(mesh, SegmentsFor(u1 - u0, kRoundSegments), SegmentsFor(v1 - v0, kRings), u0, u1, 0.0f, 1.0f, unit,
               unitOut);
    // A cut tube shows its cross-section, a fan round the tube's centre line.
    auto line = [&](float u, float) { return centre(u); };
    // The row count matches the one passed for the surface, so the rim of the fan is divided as
    // finely as the tube's end.
    AddCuts(mesh, d.caps, u0, u1, 0.0f, 1.0f, SegmentsFor(v1 - v0, kRings), line, unit, d.interiorAttributeSet, whole);
    ComputeTriangleNormals(mesh);
}

template <typename D>
bool ValidQuadric(const D* data, const std::vector<SetField<D>>& sets) {
    // The pointer test has to come first, because the set check reads through it.
    if (!NotNull(data) || !ValidRecordSets(*data, sets)) return false;
    return RequireRunning();
}

// Answers 0 if the record is refused or the engine is not running. Otherwise the new object copies
// the record and takes its own references, so the caller still has its own to release.
template <typename D>
TQ3GeometryObject NewQuadric(TQ3ObjectType kind, const D* data, std::vector<SetField<D>> parts, SetField<D> whole,
                             typename Quadric<D>::Builder builder) {
    // The whole set is added to a copy for checking only. The constructor needs it kept apart from
    // parts, because it moves that set to Geometry::attributeSet.
    std::vector<SetField<D>> all = parts;
    all.push_back(whole);
    if (!ValidQuadric(data, all)) return 0;
    return RegisterGeometry(std::make_unique<Quadric<D>>(kind, *data, std::move(parts), whole, builder));
}

// Validation, holding, export and release all work from these lists. A part field missing from its
// list would be copied as a bare handle, with no reference behind it.
const std::vector<SetField<TQ3ConeData>> kConeParts = {&TQ3ConeData::interiorAttributeSet,
                                                       &TQ3ConeData::faceAttributeSet,
                                                       &TQ3ConeData::bottomAttributeSet};
const std::vector<SetField<TQ3CylinderData>> kCylinderParts = {
    &TQ3CylinderData::interiorAttributeSet, &TQ3CylinderData::topAttributeSet, &TQ3CylinderData::faceAttributeSet,
    &TQ3CylinderData::bottomAttributeSet};
const std::vector<SetField<TQ3EllipsoidData>> kEllipsoidParts = {&TQ3EllipsoidData::interiorAttributeSet};
const std::vector<SetField<TQ3TorusData>> kTorusParts = {&TQ3TorusData::interiorAttributeSet};

using Cone = Quadric<TQ3ConeData>;
using Cylinder = Quadric<TQ3CylinderData>;

// The result can be null for an object of the wrong kind, and the helpers below test for that.
Cone* ConeOf(TQ3GeometryObject cone) { return Get<Cone>(cone, kQ3GeometryTypeCone); }
Cylinder* CylinderOf(TQ3GeometryObject cylinder) { return Get<Cylinder>(cylinder, kQ3GeometryTypeCylinder); }

// Hands out a new reference that the caller must release, or 0 when the part has no set.
template <typename G, typename D>
TQ3Status GetPartOf(G* g, SetField<D> field, TQ3AttributeSet* set) {
    if (!g || !NotNull(set)) return kQ3Failure;
    *set = g->GetPart(field);
    return kQ3Success;
}

// The new set is checked before the object is touched, so a refused one leaves the old set in
// place.
template <typename G, typename D>
TQ3Status SetPartOf(G* g, SetField<D> field, TQ3AttributeSet set) {
    if (!g || !ValidOptionalSet(set)) return kQ3Failure;
    g->SetPart(field, set);
    return kQ3Success;
}

// Overwrites the record without releasing sets it already held; a record that is used again must
// be emptied first.
template <typename D>
TQ3Status ExportQuadric(Quadric<D>* q, D* data) {
    if (!q || !NotNull(data)) return kQ3Failure;
    q->Export(data);
    return kQ3Success;
}

// Releases every set of a record from GetData.
template <typename D>
TQ3Status EmptyQuadric(D* data, std::vector<SetField<D>> parts, SetField<D> whole) {
    if (!NotNull(data)) return kQ3Failure;
    // parts was passed by value, so this does not grow the shared list.
    parts.push_back(whole);
    ReleaseRecordSets(*data, parts);
    return kQ3Success;
}

}  // namespace
}  // namespace q3

using namespace q3;

extern "C" {

// The exported functions from here on only tie a kind to its part list, whole set and builder;
// checks and reference counting happen in the templates above.
Q3_EXTERN TQ3GeometryObject Q3Cone_New(const TQ3ConeData* data) {
    return NewQuadric(kQ3GeometryTypeCone, data, kConeParts, &TQ3ConeData::coneAttributeSet, BuildCone);
}

Q3_EXTERN TQ3Status Q3Cone_GetData(TQ3GeometryObject cone, TQ3ConeData* data) {
    return ExportQuadric(ConeOf(cone), data);
}

// Touches the set fields alone: origin, radii and ranges stay readable afterwards.
Q3_EXTERN TQ3Status Q3Cone_EmptyData(TQ3ConeData* data) {
    return EmptyQuadric(data, kConeParts, &TQ3ConeData::coneAttributeSet);
}

Q3_EXTERN TQ3Status Q3Cone_GetFaceAttributeSet(TQ3GeometryObject cone, TQ3AttributeSet* set) {
    return GetPartOf(ConeOf(cone), &TQ3ConeData::faceAttributeSet, set);
}

Q3_EXTERN TQ3Status Q3Cone_SetFaceAttributeSet(TQ3GeometryObject cone, TQ3AttributeSet set) {
    return SetPartOf(ConeOf(cone), &TQ3ConeData::faceAttributeSet, set);
}

Q3_EXTERN TQ3Status Q3Cone_GetBottomAttributeSet(TQ3GeometryObject cone, TQ3AttributeSet* set) {
    return GetPartOf(ConeOf(cone), &TQ3ConeData::bottomAttributeSet, set);
}

Q3_EXTERN TQ3Status Q3Cone_SetBottomAttributeSet(TQ3GeometryObject cone, TQ3AttributeSet set) {
    return SetPartOf(ConeOf(cone), &TQ3ConeData::bottomAttributeSet, set);
}

Q3_EXTERN TQ3GeometryObject Q3Cylinder_New(const TQ3CylinderData* data) {
    return NewQuadric(kQ3GeometryTypeCylinder, data, kCylinderParts, &TQ3CylinderData::cylinderAttributeSet,
                      BuildCylinder);
}

Q3_EXTERN TQ3Status Q3Cylinder_GetData(TQ3GeometryObject cylinder, TQ3CylinderData* data) {
    return ExportQuadric(CylinderOf(cylinder), data);
}

Q3_EXTERN TQ3Status Q3Cylinder_EmptyData(TQ3CylinderData* data) {
    return EmptyQuadric(data, kCylinderParts, &TQ3CylinderData::cylinderAttributeSet);
}

Q3_EXTERN TQ3Status Q3Cylinder_GetFaceAttributeSet(TQ3GeometryObject cylinder, TQ3AttributeSet* set) {
    return GetPartOf(CylinderOf(cylinder), &TQ3CylinderData::faceAttributeSet, set);
}

Q3_EXTERN TQ3Status Q3Cylinder_SetFaceAttributeSet(TQ3GeometryObject cylinder, TQ3AttributeSet set) {
    return SetPartOf(CylinderOf(cylinder), &TQ3CylinderData::faceAttributeSet, set);
}

Q3_EXTERN TQ3Status Q3Cylinder_GetBottomAttributeSet(TQ3GeometryObject cylinder, TQ3AttributeSet* set) {
    return GetPartOf(CylinderOf(cylinder), &TQ3CylinderData::bottomAttributeSet, set);
}

Q3_EXTERN TQ3Status Q3Cylinder_SetBottomAttributeSet(TQ3GeometryObject cylinder, TQ3AttributeSet set) {
    return SetPartOf(CylinderOf(cylinder), &TQ3CylinderData::bottomAttributeSet, set);
}

Q3_EXTERN TQ3Status Q3Cylinder_GetTopAttributeSet(TQ3GeometryObject cylinder, TQ3AttributeSet* set) {
    return GetPartOf(CylinderOf(cylinder), &TQ3CylinderData::topAttributeSet, set);
}

Q3_EXTERN TQ3Status Q3Cylinder_SetTopAttributeSet(TQ3GeometryObject cylinder, TQ3AttributeSet set) {
    return SetPartOf(CylinderOf(cylinder), &TQ3CylinderData::topAttributeSet, set);
}

// With an empty part list, the whole-geometry set is the only one checked and held.
Q3_EXTERN TQ3GeometryObject Q3Disk_New(const TQ3DiskData* data) {
    return NewQuadric<TQ3DiskData>(kQ3GeometryTypeDisk, data, {}, &TQ3DiskData::diskAttributeSet, BuildDisk);
}

Q3_EXTERN TQ3GeometryObject Q3Ellipse_New(const TQ3EllipseData* data) {
    return NewQuadric<TQ3EllipseData>(kQ3GeometryTypeEllipse, data, {}, &TQ3EllipseData::ellipseAttributeSet,
                                      BuildEllipse);
}

Q3_EXTERN TQ3GeometryObject Q3Ellipsoid_New(const TQ3EllipsoidData* data) {
    return NewQuadric(kQ3GeometryTypeEllipsoid, data, kEllipsoidParts, &TQ3EllipsoidData::ellipsoidAttributeSet,
                      BuildEllipsoid);
}

Q3_EXTERN TQ3GeometryObject Q3Torus_New(const TQ3TorusData* data) {
    return NewQuadric(kQ3GeometryTypeTorus, data, kTorusParts, &TQ3TorusData::torusAttributeSet, BuildTorus);
}

}  // extern "C"
