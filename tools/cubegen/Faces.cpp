/*
 * Holds the geometry of a cube of side 100 around the origin and derives each face's texture axes
 * from it. FrameOf looks corners up by their UV, takes the u and v directions from them and
 * decides whether the image runs backwards for a viewer at the centre. AxisName turns such a
 * direction into a label.
 */
#include "Faces.h"

#include <cmath>
#include <stdexcept>

namespace orvex::cubegen {

// Built on the first call and kept until the program ends, so the reference stays valid. Normals
// point inwards: the face at z = -50 has (0, 0, 1).
const std::array<Face, kFaceCount>& Faces() {
    static const std::array<Face, kFaceCount> faces = {{
        {"-z",
         {{{-50, -50, -50}, {-50, 50, -50}, {50, -50, -50}, {50, 50, -50}}},
         {{{2, 1, 0}, {3, 1, 2}}},
         {0, 0, 1},
         {{{0, 0}, {0, 1}, {1, 0}, {1, 1}}}},
        {"+z",
         {{{-50, -50, 50}, {-50, 50, 50}, {50, -50, 50}, {50, 50, 50}}},
         {{{0, 1, 3}, {2, 0, 3}}},
         {0, 0, -1},
         {{{0, 0}, {0, 1}, {1, 0}, {1, 1}}}},
        {"+x",
         {{{50, -50, -50}, {50, -50, 50}, {50, 50, 50}, {50, 50, -50}}},
         {{{2, 0, 1}, {3, 0, 2}}},
         {-1, 0, 0},
         {{{0, 0}, {1, 0}, {1, 1}, {0, 1}}}},
        {"-x",
         {{{-50, -50, -50}, {-50, -50, 50}, {-50, 50, 50}, {-50, 50, -50}}},
         {{{1, 0, 2}, {2, 0, 3}}},
         {1, 0, 0},
         {{{0, 0}, {1, 0}, {1, 1}, {0, 1}}}},
        {"+y",
         {{{-50, 50, 50}, {-50, 50, -50}, {50, 50, 50}, {50, 50, -50}}},
         {{{0, 1, 3}, {2, 0, 3}}},
         {0, -1, 0},
         {{{0, 1}, {0, 0}, {1, 1}, {1, 0}}}},
        {"-y",
         {{{-50, -50, -50}, {-50, -50, 50}, {50, -50, -50}, {50, -50, 50}}},
         {{{0, 1, 3}, {2, 0, 3}}},
         {0, 1, 0},
         {{{0, 0}, {0, 1}, {1, 0}, {1, 1}}}},
    }};
    return faces;
}

namespace {

Vec3 Minus(const Vec3& a, const Vec3& b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
Vec3 Cross(const Vec3& a, const Vec3& b) {
    return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}
float Dot(const Vec3& a, const Vec3& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
// Needs a vector with length, since zero would divide by zero; the edges passed here are 100 long.
Vec3 Unit(const Vec3& a) {
    float length = std::sqrt(Dot(a, a));
    return {a.x / length, a.y / length, a.z / length};
}

// The corner whose UV is (u, v).
const Vec3& CornerAt(const Face& face, float u, float v) {
    // Exact comparison works because the table's UVs are exactly 0 or 1. A search is needed
    // because corner order varies: index 1 has UV (0, 1) on -z but (1, 0) on +x.
    for (size_t i = 0; i < face.uvs.size(); ++i)
        if (face.uvs[i].u == u && face.uvs[i].v == v) return face.corners[i];
    throw std::logic_error(std::string("face ") + face.direction + " has no corner at that UV");
}

}  // namespace

FaceFrame FrameOf(const Face& face) {
    const Vec3& origin = CornerAt(face, 0, 0);
    Vec3 uAxis = Unit(Minus(CornerAt(face, 1, 0), origin));
    Vec3 vAxis = Unit(Minus(CornerAt(face, 0, 1), origin));
    // From the centre the viewer looks against the normal with v up, so the
    // right hand points along forward x up; u growing leftwards needs a mirror.
    Vec3 forward = {-face.normal.x, -face.normal.y, -face.normal.z};
    // On +z, forward (0, 0, 1) and v (0, 1, 0) give right (-1, 0, 0) while u is (1, 0, 0): the
    // product is -1, so the face is mirrored. On -z, right equals u and it is not.
    Vec3 right = Cross(forward, vAxis);
    return {uAxis, vAxis, Dot(right, uAxis) < 0};
}

// Names the axis with the largest component, so small rounding errors do not matter; ties go to x,
// then y.
std::string AxisName(const Vec3& d) {
    float ax = std::fabs(d.x), ay = std::fabs(d.y), az = std::fabs(d.z);
    if (ax >= ay && ax >= az) return d.x < 0 ? "-x" : "+x";
    if (ay >= az) return d.y < 0 ? "-y" : "+y";
    return d.z < 0 ? "-z" : "+z";
}

}  // namespace orvex::cubegen
