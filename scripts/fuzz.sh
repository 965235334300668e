#!/usr/bin/env bash
# Builds the 3DMF reader's fuzz targets with clang and runs each for N seconds
# (default 300), one after another, starting from the seeds in
# engine/fuzz/corpus/<target>/. New inputs go to a scratch corpus under the
# build folder, crashes to its artifacts folder; any finding fails the run.
#   scripts/fuzz.sh [seconds] [target ...]
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
seconds=${1:-300}
shift || true
build=${FUZZ_BUILD_DIR:-$root/build-fuzz}
targets=("$@")
[ ${#targets[@]} -gt 0 ] || targets=(fuzz_3dmf_binary_be fuzz_3dmf_binary_le fuzz_3dmf_text)

# The engine itself is instrumented too, so the fuzzer sees its coverage.
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ -DORVEX_FUZZ=ON -DORVEX_BENCH=OFF \
  "-DCMAKE_CXX_FLAGS=-fsanitize=fuzzer-no-link,address,undefined -fno-sanitize-recover=undefined -fno-omit-frame-pointer" >/dev/null
ninja -C "$build" -j "${JOBS:-8}" "${targets[@]}"

status=0
for target in "${targets[@]}"; do
  work="$build/fuzz/$target"
  mkdir -p "$work/corpus" "$work/artifacts"
  echo "== $target for ${seconds}s"
  if ! timeout $((seconds + 60)) "$build/bin/$target" "$work/corpus" "$root/engine/fuzz/corpus/$target" \
      -max_total_time="$seconds" -max_len=16384 -rss_limit_mb=2048 -print_final_stats=1 \
      -artifact_prefix="$work/artifacts/" 2>"$work/log"; then
    echo "   finding: see $work/log and $work/artifacts/"
    status=1
  fi
  grep -E "stat::number_of_executed_units|stat::new_units_added" "$work/log" || true
done
exit $status
