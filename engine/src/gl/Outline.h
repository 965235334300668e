// The edges a wireframe shows of a triangle mesh: every triangle edge except
// those inside a flat face (shared by two triangles of one plane), so a box
// shows its twelve edges and not the diagonals of its triangulation.
#pragma once

#include <cstdint>
#include <vector>

#include "render/RenderPass.h"

namespace q3::gl {

// flags[3 t + k] is 1 when the edge from corner k to corner k + 1 of
// triangle t is to be drawn, 0 when it lies inside a flat face.
void OutlineFlags(const MeshView& mesh, std::vector<uint8_t>* flags);

}  // namespace q3::gl
