#!/usr/bin/env bash
# Builds the libFuzzer targets (fuzz preset), replays each seed corpus in
# fuzz/corpus/<target>, then fuzzes each target for a bounded time and prints
# what libFuzzer's final statistics say: the inputs run and the coverage.
#
# Usage: scripts/fuzz.sh [--seconds N] [--jobs J] [--long N] [--build-dir DIR] [TARGET...]
#   --seconds N    fuzz each target for N seconds (default 20, what CI runs)
#   --jobs J       fuzz J targets at once (default: one per core)
#   --long N       fuzz every target for N seconds, all at once
#   --build-dir D  build tree (default build/fuzz)
#   TARGET         compare, list_text, sort, ... (default: every target)
# VESMARIN_BUILD_JOBS caps the build's parallel jobs (default: every core).
# The growing corpora, logs and any crashing input are kept under
# <build-dir>/fuzzing/<target>/; the files a target writes go to tmp/ there,
# emptied before each run. Exits non-zero when a seed or a fuzzed input
# breaks a target; the log's last lines and the saved input are printed.
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/packages.sh

seconds=20
jobs=$(nproc)
parallel=0
build=build/fuzz
targets=()
while [ $# -gt 0 ]; do
  case "$1" in
    --seconds) seconds=$2; shift 2 ;;
    --jobs) jobs=$2; shift 2 ;;
    --long) seconds=$2; parallel=1; shift 2 ;;
    --build-dir) build=$2; shift 2 ;;
    -h|--help) sed -n '2,16p' "$0"; exit 0 ;;
    -*) echo "Unknown option $1" >&2; exit 2 ;;
    *) targets+=("$1"); shift ;;
  esac
done

ensure_packages "${VESMARIN_RUN_PACKAGES[@]}" "${VESMARIN_FUZZ_PACKAGES[@]}"
cmake --preset fuzz -B "$build" -DBUILD_TESTING=OFF
cmake --build "$build" --parallel "${VESMARIN_BUILD_JOBS:-$(nproc)}"

if [ ${#targets[@]} -eq 0 ]; then
  for corpus in fuzz/corpus/*/; do
    target=$(basename "$corpus")
    if [ -x "$build/fuzz/${target}_fuzzer" ]; then
      targets+=("$target")
    else
      echo "fuzz/corpus/$target has no target ${target}_fuzzer in $build/fuzz: skipped" >&2
    fi
  done
fi

# Prints the last lines of a failed run and the input it saved.
report_failure() {
  local target=$1 log=$2 work=$3
  echo "=== $target failed; last lines of $log:" >&2
  tail -n 40 "$log" >&2
  local input
  for input in "$work"/artifacts/*; do
    [ -e "$input" ] && echo "=== saved input: $input" >&2
  done
}

# Replays the seeds, then fuzzes. The engine's own exit status tells a crash.
fuzz_one() {
  local target=$1
  local binary="$build/fuzz/${target}_fuzzer"
  local work="$build/fuzzing/$target"
  mkdir -p "$work/corpus" "$work/artifacts"
  rm -f "$work"/artifacts/*  # of an earlier run
  rm -rf "$work/tmp" && mkdir "$work/tmp"
  # The targets that run the tool put their files in a folder under TMPDIR.
  if ! TMPDIR="$work/tmp" "$binary" -runs=0 -artifact_prefix="$work/artifacts/" "fuzz/corpus/$target" \
      >"$work/replay.log" 2>&1; then
    report_failure "$target (seed replay)" "$work/replay.log" "$work"
    return 1
  fi
  # A timeout well above the slowest target's inputs (tens of thousands of
  # names sorted a few times under the sanitizers, on a busy machine).
  # The CPU time it took (user and system, its threads and the programs it
  # starts included) goes to cpu.
  local status=0 TIMEFORMAT='%U %S'
  { time TMPDIR="$work/tmp" "$binary" -max_total_time="$seconds" -timeout=60 \
      -dict=fuzz/names.dict -print_final_stats=1 -artifact_prefix="$work/artifacts/" \
      "$work/corpus" "fuzz/corpus/$target" >"$work/fuzz.log" 2>&1 || status=$?; } 2>"$work/cpu"
  if [ "$status" -ne 0 ]; then
    report_failure "$target" "$work/fuzz.log" "$work"
    return 1
  fi
  local done_line runs cpu
  done_line=$(grep -aE '^#[0-9]+[[:space:]]+DONE' "$work/fuzz.log" | tail -n 1 || true)
  runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$work/fuzz.log")
  cpu=$(awk '{ printf "%.0f", $1 + $2 }' "$work/cpu")
  echo "$target: ${runs:-?} runs in ${seconds}s, ${cpu}s of CPU; ${done_line#*DONE }"
  rm -rf "$work/tmp"
}

failed=0
if [ "$parallel" -eq 1 ]; then
  pids=()
  for target in "${targets[@]}"; do
    fuzz_one "$target" &
    pids+=($!)
  done
  for pid in "${pids[@]}"; do wait "$pid" || failed=1; done
else
  # At most $jobs at once, each its own result.
  pids=()
  for target in "${targets[@]}"; do
    while [ "$(jobs -rp | wc -l)" -ge "$jobs" ]; do wait -n || true; done
    fuzz_one "$target" &
    pids+=($!)
  done
  for pid in "${pids[@]}"; do wait "$pid" || failed=1; done
fi
exit "$failed"
