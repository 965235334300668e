// An element holding one editable triangle mesh. The geometry lives in the
// engine's own triangle-mesh record, so every pass submits the same memory
// without conversion; scripts edit its arrays in place through the mesh
// lists, which the mesh binds, re-points and detaches.
#pragma once

#include <cstddef>

#include "Q3Engine.h"
#include "nimb_plugin.h"
#include "plugin/DefinitionRows.h"

namespace orvex {

struct TrimeshData {
    // Every array reached from here comes from the engine allocator, so the
    // engine may free the whole record (Q3TriMesh_EmptyData). The record holds
    // one reference to its attribute set.
    TQ3TriMeshData Mesh;
    // The lists asked for so far, one lock each; nil until first asked for.
    NIMBObject PositionList;  // VectorList over the positions
    NIMBObject NormalList;    // VectorList over the normal attribute
    NIMBObject ColorList;     // ColorList over the diffuse-colour attribute
    NIMBObject UVList;        // UVList over the surface or shading coordinates
    NIMBObject TriangleList;  // TriangleList over the triangles
};
static_assert(offsetof(TrimeshData, Mesh) == 0 &&
                  offsetof(TrimeshData, PositionList) % sizeof(void*) == 0 &&
                  offsetof(TrimeshData, TriangleList) == offsetof(TrimeshData, PositionList) + 4 * sizeof(void*),
              "the engine record first, then the five lists in this order");

extern NIMBClassDefinition gTrimeshDefinition;
// Its rows, given by the units that implement its members.
extern ClassMembers gTrimeshMembers;

// The Trimesh record; nullptr for nil. A creator may let the engine fill
// Mesh of a new Trimesh (Q3TriMesh_GetData); the mesh then owns that copy.
TrimeshData* TrimeshRecord(NIMBObject mesh);

// Trimesh's Render: submits the mesh. Passes that know it by this address
// know what it draws.
void RenderMesh(NIMBObject self, int32_t view);

}  // namespace orvex
