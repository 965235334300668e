// Edges over the faces, for the scripts of the commands that show a model:
// the script hands over the model's shape, and an element's Render handler
// submits it once more as its edges after the faces are drawn.
#pragma once

#include <lua.hpp>

namespace orvex::tool {

// edge_shape(handle): the shape whose edges are drawn from now on (the
// reference GetShapeHandle gave the script); 0 for none.
int EdgeShape(lua_State* L);
// submit_edges(view): from a Render handler, the held shape as its edges.
int SubmitEdges(lua_State* L);
// Gives up the held shape (before the engine stops).
void ReleaseEdgeShape();

}  // namespace orvex::tool
