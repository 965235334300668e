// The six faces of the reference cube: a cube of edge 100 centred at the
// origin, seen from inside. Corners, triangles, normals and UVs are the ones
// the carried model has always held; the chart's orientation follows from them.
#pragma once

#include <array>
#include <cstdint>
#include <string>

namespace orvex::cubegen {

struct Vec3 {
    float x, y, z;
};

struct UV {
    float u, v;
};

struct Face {
    const char* direction;  // where the face lies, as the chart labels it
    std::array<Vec3, 4> corners;
    std::array<std::array<uint8_t, 3>, 2> triangles;
    Vec3 normal;  // towards the centre, for both triangles
    std::array<UV, 4> uvs;
};

constexpr int kFaceCount = 6;
const std::array<Face, kFaceCount>& Faces();

// How a face's texture lies as seen from the cube's centre: the world
// directions of growing u and v, and whether the image must be stored
// mirrored left to right so that it reads the right way round from there.
struct FaceFrame {
    Vec3 uAxis;
    Vec3 vAxis;
    bool mirrored;
};
FaceFrame FrameOf(const Face& face);

// "+x", "-z", ...: the axis a unit vector along a world axis names.
std::string AxisName(const Vec3& direction);

}  // namespace orvex::cubegen
