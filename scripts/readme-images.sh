#!/usr/bin/env bash
# Remakes the pictures the README shows (docs/images/), each with the command
# the README gives for it. Builds first unless BUILD_DIR already holds orvex.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
export BUILD_DIR=${BUILD_DIR:-$root/build}
[ -x "$BUILD_DIR/bin/orvex" ] || "$root/scripts/build.sh"
orvex="$BUILD_DIR/bin/orvex"
images="$root/docs/images"
models="$root/examples/models"
mkdir -p "$images"
"$orvex" render -o "$images/bundled-scene.png" --size 480x360
"$orvex" render "$models/tower.3dmf" "$models/molecule.3dmf" -o "$images/" --size 320x240
"$orvex" render "$models/rocket.3dmf" -o "$images/rocket-wireframe.png" --size 320x240 --wireframe --sky 0x101820 --yaw -40
"$orvex" render "$models/rocket.3dmf" -o "$images/rocket-clear.png" --size 320x240 --no-background --up +x

# orvex view on an X server of its own: a short drag to the left, then the
# window as the server shows it.
exec 3< <(Xvfb -displayfd 1 -screen 0 1024x768x24 -nolisten tcp 2>/dev/null & echo "pid $!")
read -r _ xvfb <&3
trap 'kill "$xvfb" 2>/dev/null' EXIT
read -r display <&3
export DISPLAY=:$display
"$orvex" view "$models/tower.3dmf" >/dev/null &
viewer=$!
window=$(timeout 30 xdotool search --sync --name 'orvex view' | head -1)
sleep 1
xdotool mousemove --window "$window" 400 300 mousedown 1 mousemove --window "$window" 370 310 mouseup 1
sleep 1
import -window "$window" "$images/orvex-view.png"
xdotool windowfocus "$window" key q
wait "$viewer"
