#!/usr/bin/env bash
# Installs what is missing, builds, and runs the main job: the bundled example
# scene rendered through the view control into a PNG.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/setup.sh"
export BUILD_DIR=${BUILD_DIR:-$root/build}
"$root/scripts/build.sh"
"$BUILD_DIR/bin/orvex" render -o "${ORVEX_PICTURE:-$BUILD_DIR/example-scene.png}" "$@"
