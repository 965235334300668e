#include "EdgeCalls.h"

#include "Q3Engine.h"

namespace orvex::tool {
namespace {

// The shape the edges are drawn of, held while a view shows them.
TQ3Object gEdgeShape = 0;

void HoldEdgeShape(TQ3Object shape) {
    if (gEdgeShape) Q3Object_Dispose(gEdgeShape);
    gEdgeShape = shape;
}

}  // namespace

int EdgeShape(lua_State* L) {
    HoldEdgeShape(TQ3Object(luaL_optinteger(L, 1, 0)));
    return 0;
}

int SubmitEdges(lua_State* L) {
    const TQ3ViewObject view = TQ3ViewObject(luaL_checkinteger(L, 1));
    if (!gEdgeShape) return 0;
    Q3Push_Submit(view);
    Q3FillStyle_Submit(kQ3FillStyleEdges, view);
    Q3Object_Submit(gEdgeShape, view);
    Q3Pop_Submit(view);
    return 0;
}

void ReleaseEdgeShape() { HoldEdgeShape(0); }

}  // namespace orvex::tool
