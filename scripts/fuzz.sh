#!/usr/bin/env bash
# Builds the libFuzzer targets of fuzz/ with clang 19 (ASan and UBSan) and
# runs one target, several (separated by commas) or all of them, each for the
# given seconds (default 60).
# Usage: scripts/fuzz.sh [target[,target...]|all] [seconds]
# New inputs go to build-fuzz/corpus/<target>/, crashes to
# build-fuzz/artifacts/<target>/; the seeds in fuzz/corpus/ stay as they are.
# FUZZ_JOBS=N runs N targets at a time (one process each; default 1).
set -euo pipefail
cd "$(dirname "$0")/.."
target=${1:-all}
seconds=${2:-60}
jobs=${FUZZ_JOBS:-1}
build=build-fuzz

if ! command -v clang++-19 >/dev/null 2>&1; then
  echo "fuzz: clang++-19 is missing (scripts/setup.sh installs it)" >&2
  exit 2
fi
if [ ! -f "$build/CMakeCache.txt" ]; then
  CC=clang-19 CXX=clang++-19 cmake -S . -B "$build" -DZUL_FUZZ=ON -DZUL_TESTS=OFF \
    -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
fi
if ! cmake --build "$build" -j"$(nproc)" --target fuzzers >"$build/build.log" 2>&1; then
  cat "$build/build.log" >&2
  exit 2
fi

targets=()
while read -r name corpus; do
  if [ "$target" = all ] || [[ ",$target," == *",$name,"* ]]; then targets+=("$name:$corpus"); fi
done <"$build/fuzz/targets.txt"
if ((${#targets[@]} == 0)); then
  echo "fuzz: no target named $target (see fuzz/CMakeLists.txt)" >&2
  exit 2
fi

export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1:symbolize=1
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1

# One target: exit status 0 when nothing was found; a finding prints the
# input that caused it.
run_one() {
  local name=${1%%:*} corpus=${1#*:}
  local work=$build/corpus/$name artifacts=$build/artifacts/$name log=$build/logs/$name.log
  mkdir -p "$work" "$artifacts" "$(dirname "$log")"
  local args=(-max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 -print_final_stats=1
              -artifact_prefix="$artifacts/")
  # A target's own dictionary, else that of the target whose seeds it shares.
  local dict
  for dict in "fuzz/dict/$name.dict" "fuzz/dict/$corpus.dict"; do
    if [ -f "$dict" ]; then
      args+=(-dict="$dict")
      break
    fi
  done
  if "$build/fuzz/fuzz_$name" "${args[@]}" "$work" "fuzz/corpus/$corpus" >"$log" 2>&1; then
    echo "fuzz: $name: $(grep -E '^#[0-9]+.*(DONE|pulse|NEW|REDUCE|INITED)' "$log" | tail -1)"
    return 0
  fi
  echo "fuzz: $name FOUND A FAULT; log $log" >&2
  grep -vE '^#[0-9]+' "$log" | grep -m1 -B2 -A30 -E 'ERROR|runtime error|property broken' >&2 || tail -40 "$log" >&2
  local input
  for input in $(grep -oE "Test unit written to [^ ]+" "$log" | sed 's/Test unit written to //' | sort -u); do
    echo "fuzz: $name: input $input ($(wc -c <"$input") bytes):" >&2
    head -c 2000 "$input" | od -An -c | head -40 >&2
  done
  return 1
}

failed=0
running=0
for t in "${targets[@]}"; do
  run_one "$t" &
  running=$((running + 1))
  if ((running >= jobs)); then
    wait -n || failed=1
    running=$((running - 1))
  fi
done
while ((running > 0)); do
  wait -n || failed=1
  running=$((running - 1))
done
exit $failed
