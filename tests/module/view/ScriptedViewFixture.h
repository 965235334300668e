// The view fixture with what the light and picking scripts add to it:
//   Engine.Lights(handle)   the whole light group of the view, in order, one
//                           table a light: kind ("ambient", "directional",
//                           "point"), on, brightness, r, g, b, x, y, z
//                           (direction or location), attenuation, id (its
//                           engine handle, to tell a remade light)
//   Box(edge, x, y, z [, {r, g, b}])  an Object3D holding a lit box of that
//                           edge centred on its origin, placed at (x, y, z)
//   Scene(width, height)    a window filled by an OrvexSpace: win, view
#pragma once

#include "ViewFixture.h"

namespace orvex::view_test {

class ScriptedViewTest : public ViewTest {
protected:
    void SetUp() override;
};

}  // namespace orvex::view_test
