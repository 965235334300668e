// The view fixture with the script helpers the light, picking and InView
// tests add to it:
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
