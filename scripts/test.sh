#!/usr/bin/env bash
# Installs what is missing, builds and runs every test. With SANITIZE=1 it
# builds into build-asan/ with AddressSanitizer and UndefinedBehaviorSanitizer.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/setup.sh"
if [ "${SANITIZE:-0}" = "1" ]; then
  export BUILD_DIR=${BUILD_DIR:-$root/build-asan}
  # Without tracking the TLS blocks libraries get on demand, LeakSanitizer
  # cannot read a stale entry of Mesa's (seen as "Tracer caught signal 11"
  # after a drawing test passed, depending only on the memory layout).
  export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1:abort_on_error=1:intercept_tls_get_addr=0}
  export LSAN_OPTIONS=${LSAN_OPTIONS:-suppressions=$root/scripts/lsan.supp:print_suppressions=0}
  export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}
  # LeakSanitizer's tracer can crash reading the thread-local storage of the
  # software rasteriser's worker threads (seen on two cores); drawing on the
  # calling thread leaves it none to read.
  export LP_NUM_THREADS=${LP_NUM_THREADS:-0}
  "$root/scripts/build.sh" -DORVEX_SANITIZE=ON -DORVEX_BENCH=OFF
else
  export BUILD_DIR=${BUILD_DIR:-$root/build}
  "$root/scripts/build.sh"
fi
cd "$BUILD_DIR"
# A suite that finds no test fails rather than passing silently.
ctest --output-on-failure --no-tests=error -j "${JOBS:-$(nproc)}" --timeout 900
