#!/usr/bin/env bash
# Installs the Debian packages the project builds and tests with. Idempotent: does
# nothing when everything is present. As root it runs apt-get; otherwise it prints
# the exact command to run.
set -euo pipefail

packages=(
  build-essential g++ cmake ninja-build pkg-config
  googletest libgtest-dev libgmock-dev libbenchmark-dev
  libffi-dev liblua5.4-dev libpng-dev zlib1g-dev
  libegl-dev libgl-dev libopengl-dev libegl-mesa0 libgl1-mesa-dri
  clang libclang-rt-dev
  libembree-dev
  libassimp-dev libstb-dev
  libsdl2-dev libx11-dev
  xvfb xdotool imagemagick
  git ca-certificates
)

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done

# Node runs the glTF validator the tests check written files with; any
# node and npm on the path will do, Debian's where there are none.
command -v node >/dev/null 2>&1 || missing+=(nodejs)
command -v npm >/dev/null 2>&1 || missing+=(npm)

if [ ${#missing[@]} -eq 0 ]; then
  :
elif [ "$(id -u)" -eq 0 ]; then
  export DEBIAN_FRONTEND=noninteractive
  apt-get update -qq
  apt-get install -y -qq --no-install-recommends "${missing[@]}"
else
  echo "Missing packages. Run as root:" >&2
  echo "  sudo apt-get update && sudo apt-get install -y --no-install-recommends ${missing[*]}" >&2
  exit 1
fi

# The validator itself, at the version the lock file pins, into the
# project's own folder (never a global install).
root="$(cd "$(dirname "$0")/.." && pwd)"
if [ ! -d "$root/tests/gltf/node_modules/gltf-validator" ]; then
  (cd "$root/tests/gltf" && npm ci --no-audit --no-fund --loglevel=error)
fi
