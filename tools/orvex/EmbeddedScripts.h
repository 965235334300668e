// Lua scripts compiled into the program, so that it runs from any folder:
// the script of `orvex render` (tools/orvex/render.lua), the camera framing
// every command that shows a model loads (tools/orvex/framing.lua), the
// scene render draws without a model (examples/render/bundled_scene.lua),
// and the script of `orvex view` (tools/orvex/view.lua).
#pragma once

namespace orvex::tool {

extern const char* const kRenderScript;
extern const char* const kFramingScript;
extern const char* const kBundledSceneScript;
extern const char* const kViewScript;

}  // namespace orvex::tool
