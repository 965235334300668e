#!/usr/bin/env bash
# Runs the fuzz targets: see engine/fuzz/run.sh, which owns how they are built,
# seeded and run.
#   scripts/fuzz.sh [seconds] [target ...]
set -euo pipefail
exec "$(cd "$(dirname "$0")/.." && pwd)/engine/fuzz/run.sh" "$@"
