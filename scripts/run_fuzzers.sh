#!/usr/bin/env bash
# Runs each libFuzzer target of a fuzz build for a fixed time, starting from its seed corpus and
# its saved findings. New inputs go to a scratch directory, never into the tree; a finding is
# written to <build dir>/fuzz-findings/ and fails the run.
#   scripts/run_fuzzers.sh [build dir, default build/fuzz] [seconds per target, default 25]
set -euo pipefail
cd "$(dirname "$0")/.."

build=${1:-build/fuzz}
seconds=${2:-25}
findings="$build/fuzz-findings"
mkdir -p "$findings"
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT

export ASAN_OPTIONS=halt_on_error=1:detect_leaks=1
export UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1
for target in media_type_fuzzer incoming_frame_fuzzer; do
  inputs=(tests/fuzz/corpus/$target)
  if [ -d tests/fuzz/regressions/$target ]; then
    inputs+=(tests/fuzz/regressions/$target)
  fi
  mkdir -p "$scratch/$target"
  echo "-- $target, ${seconds} s"
  "$build/tests/fuzz/$target" "$scratch/$target" "${inputs[@]}" -max_total_time="$seconds" -timeout=20 \
    -close_fd_mask=1 -print_final_stats=1 -artifact_prefix="$findings/$target-"
done
