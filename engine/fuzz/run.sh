#!/usr/bin/env bash
# Builds the fuzz targets with clang (the whole engine instrumented for
# coverage, address and undefined-behaviour checks) and runs them.
#
#   engine/fuzz/run.sh [seconds] [target ...]   every target at once, one process
#                                               (one core) each, for `seconds`
#                                               (default 300)
#   engine/fuzz/run.sh merge [target ...]       minimises each target's scratch
#                                               corpus into engine/fuzz/corpus/<target>/
#
# Runs start from engine/fuzz/corpus/<target>/ and, for the targets that read
# files, from the sample models in ORVEX_SAMPLES_DIR (default
# ../shared/3dmf-samples beside the repository, as the build takes it; for
# fuzz_import ORVEX_MODEL_SAMPLES_DIR, default ../shared/model-samples) when that
# folder is present; FUZZ_SAMPLE_SEEDS=0
# leaves them out. New inputs go to a scratch corpus under FUZZ_WORK (default
# <build>/fuzz/<target>/corpus), findings to its artifacts folder, logs to
# FUZZ_LOGS (default <build>/fuzz/logs). A scratch corpus that grew from the
# sample models is never merged into the repository: only what grows from our
# own seeds is kept there.
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
build=${FUZZ_BUILD_DIR:-$root/build-fuzz}
work=${FUZZ_WORK:-$build/fuzz}
logs=${FUZZ_LOGS:-$work/logs}
samples=${ORVEX_SAMPLES_DIR:-$root/../shared/3dmf-samples}
all=(fuzz_3dmf_binary_be fuzz_3dmf_binary_le fuzz_3dmf_text fuzz_3dmf_passes fuzz_api_calls fuzz_import fuzz_import_dump)
models=${ORVEX_MODEL_SAMPLES_DIR:-$root/../shared/model-samples}

mode=run
if [ "${1:-}" = merge ]; then
  mode=merge
  shift
fi
seconds=300
if [ $mode = run ] && [[ "${1:-}" =~ ^[0-9]+$ ]]; then
  seconds=$1
  shift
fi
targets=("$@")
[ ${#targets[@]} -gt 0 ] || targets=("${all[@]}")

cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ -DORVEX_FUZZ=ON -DORVEX_BENCH=OFF >/dev/null
ninja -C "$build" -j "${JOBS:-4}" "${targets[@]}" >/dev/null

# Mesa's own allocations are not ours to report.
export LSAN_OPTIONS=suppressions=$root/scripts/lsan.supp:print_suppressions=0

# The importer's target starts from the model samples in today's formats, each
# behind the byte that offers it as its own format.
seed_models() {
  local into=$1 file ext index count=0
  local -a extensions=(glb gltf obj ply stl off 3ds dae fbx x ase lwo)
  [ -d "$models" ] || return 1
  rm -rf "$into"
  mkdir -p "$into"
  while IFS= read -r -d '' file; do
    ext=${file##*.}
    ext=${ext,,}
    for index in "${!extensions[@]}"; do
      if [ "${extensions[$index]}" = "$ext" ]; then
        { printf "\\$(printf '%03o' "$index")"; cat "$file"; } >"$into/$(sha1sum "$file" | cut -c1-16)"
        count=$((count + 1))
      fi
    done
  done < <(find "$models" -type f -size -1024k -print0)
  [ $count -gt 0 ]
}

# The sample models a reading target starts from: each binary target takes the
# files of its byte order, the text target the text files, the passes target all.
seed_samples() {
  local target=$1 into=$2 magic
  [ "$target" = fuzz_import ] && { seed_models "$into"; return; }
  case $target in
    fuzz_3dmf_binary_be) magic=3DMF ;;
    fuzz_3dmf_binary_le) magic=FMD3 ;;
    fuzz_3dmf_text) magic=3DMe ;;
    fuzz_3dmf_passes) magic= ;;
    *) return 1 ;;
  esac
  [ -d "$samples" ] || return 1
  rm -rf "$into"
  mkdir -p "$into"
  local file count=0
  while IFS= read -r -d '' file; do
    if [ -z "$magic" ] || [ "$(head -c 4 "$file")" = "$magic" ]; then
      cp "$file" "$into/$(sha1sum "$file" | cut -c1-16)"
      count=$((count + 1))
    fi
  done < <(find "$samples" -type f -iname '*.3dmf' -size -1024k -print0)
  [ $count -gt 0 ]
}

max_len() {
  case $1 in
    fuzz_api_calls) echo 4096 ;;
    fuzz_import | fuzz_import_dump) echo "${FUZZ_MAX_LEN:-1048576}" ;;
    *) echo "${FUZZ_MAX_LEN:-65536}" ;;
  esac
}

if [ $mode = merge ]; then
  for target in "${targets[@]}"; do
    scratch="$work/$target/corpus"
    if [ -e "$work/$target/from-samples" ]; then
      echo "$target: its scratch corpus grew from the sample models; not merged" >&2
      continue
    fi
    [ -d "$scratch" ] || { echo "$target: no scratch corpus" >&2; continue; }
    kept="$root/engine/fuzz/corpus/$target"
    fresh=$(mktemp -d)
    mkdir -p "$kept"
    # Edges alone (not hit counts) decide what stays, which keeps the corpus small.
    "$build/bin/$target" -merge=1 -use_counters=0 -max_len="$(max_len "$target")" "$fresh" "$kept" "$scratch" \
      >"$work/$target/merge.log" 2>&1
    # Named inputs (seeds and the regression inputs of past findings) stay
    # whatever the merge thought of them; the fuzzer's own are named by hash.
    for file in "$kept"/*; do
      name=$(basename "$file")
      [[ "$name" =~ ^[0-9a-f]{40}$ ]] && continue
      rm -f "$fresh/$(sha1sum "$file" | cut -c1-40)"
      cp "$file" "$fresh/$name"
    done
    rm -rf "$kept"
    mv "$fresh" "$kept"
    chmod 755 "$kept"
    echo "$target: $(ls "$kept" | wc -l) inputs, $(cat "$kept"/* | wc -c) bytes"
  done
  exit 0
fi

mkdir -p "$logs"
pids=()
for target in "${targets[@]}"; do
  dir="$work/$target"
  mkdir -p "$dir/corpus" "$dir/artifacts"
  seeds=("$root/engine/fuzz/corpus/$target")
  if [ "${FUZZ_SAMPLE_SEEDS:-1}" != 0 ] && seed_samples "$target" "$dir/samples"; then
    seeds+=("$dir/samples")
    touch "$dir/from-samples"
  fi
  # The import library allocates what a file's counts claim before it reads
  # them (gigabytes, left untouched when the data runs out): its allocations,
  # not ours, so the importer's target lets single ones past the memory limit.
  extra=()
  [ "$target" = fuzz_import ] && extra=(-malloc_limit_mb=65536)
  timeout $((seconds + 120)) "$build/bin/$target" "$dir/corpus" "${seeds[@]}" "${extra[@]}" \
    -max_total_time="$seconds" -max_len="$(max_len "$target")" -timeout=60 -rss_limit_mb=4096 \
    -print_final_stats=1 -artifact_prefix="$dir/artifacts/" >"$logs/$target.log" 2>&1 &
  pids+=($!)
done

status=0
for i in "${!targets[@]}"; do
  target=${targets[$i]}
  if ! wait "${pids[$i]}"; then
    echo "$target: finding, see $logs/$target.log and $work/$target/artifacts/"
    status=1
  fi
  cov=$(grep -oE 'cov: [0-9]+' "$logs/$target.log" | tail -1 || true)
  runs=$(grep -oE 'stat::number_of_executed_units: [0-9]+' "$logs/$target.log" | grep -oE '[0-9]+$' || true)
  echo "$target: ${cov:-cov: ?}, ${runs:-?} executions"
done
exit $status
