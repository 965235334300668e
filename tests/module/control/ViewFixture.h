// Scripts against the real module: a fresh host with the module loaded and a
// Lua runtime, as `orvex run` has them. Each test ends by checking that no
// host instance and no engine object is left alive, that the engine has
// stopped, and that nothing was written to the debugger output beyond the
// lines the test declared it expects.
//
// Scripts reach the engine objects behind a view through the global table
// `Engine`, given the handle `space:ViewHandle()` answers:
//   Engine.Running()                      whether the engine is started
//   Engine.LiveObjects()                  how many engine objects are alive
//   Engine.Placement(h)                   camera location, point of interest, up (9 numbers)
//   Engine.SetPlacement(h, 9 numbers)     places the engine camera behind the module's back
//   Engine.Camera(h)                      {hither, yon, fov, aspect}
//   Engine.ClearColor(h)                  the draw context's clear colour: a, r, g, b
//   Engine.DrawContext(h)                 the draw context's handle, to tell a remade one
//   Engine.Renderer(h)                    "ctwn" or "wrfr"
//   Engine.Retraverse(h, n)               the next n End calls answer retraverse (-1: always)
//   Engine.Lights(h)                      the whole light group of the view, in order, one
//                                         table a light: kind ("ambient", "directional",
//                                         "point"), on, brightness, r, g, b, x, y, z
//                                         (direction or location), attenuation, id (its
//                                         engine handle, to tell a remade light)
// and these script helpers:
//   ClassOf(object)                       the name of the object's class
//   UnlitBox(edge, 0xRRGGBB, x, y, z)     an Object3D holding a cube of one colour, drawn unlit
//   Near(a, b, tolerance)                 numbers within the tolerance
//   ColorNear(pixel, 0xRRGGBB, tol)       each component within the tolerance
//   Channels(0xRRGGBB)                    red, green, blue
//   CountColor(pic, y, 0xRRGGBB)          pixels of that colour on row y
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "Host.h"
#include "LuaRuntime.h"

namespace orvex::view_test {

class ViewTest : public ::testing::Test {
protected:
    void SetUp() override { Start(true); }
    void TearDown() override;

    // A fresh host (run time or design environment) and runtime.
    void Start(bool runtime);

    // "" when the chunk ran, else the error with its traceback. Windows the
    // chunk leaves open are closed when it ends; globals persist.
    std::string Run(const std::string& code);

    // Debugger lines written so far.
    const std::vector<std::string>& DebugLines() const { return runtime_->DebugLines(); }
    // Lines that may appear without failing the test (exact text).
    void ExpectDebugLine(const std::string& line) { expectedLines_.push_back(line); }

    host::Host& H() { return *host_; }

    std::unique_ptr<host::LuaRuntime> runtime_;

private:
    host::Host* host_ = nullptr;
    std::vector<std::string> expectedLines_;
};

}  // namespace orvex::view_test
