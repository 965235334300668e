// Whether windows can be shown: a display is named by DISPLAY or
// WAYLAND_DISPLAY (set and not empty). Without one every window stays a
// surface in memory, as it always is until a script shows it.
#pragma once

namespace orvex::host {

bool DisplayAvailable();

}  // namespace orvex::host
