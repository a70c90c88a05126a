#!/usr/bin/env bash
# Builds and runs every test: the C++ tests (also under AddressSanitizer and
# UndefinedBehaviorSanitizer) and the JavaScript tests against the built addon.
set -euo pipefail
cd "$(dirname "$0")/.."
jobs=$(nproc)

scripts/setup.sh build
ctest --test-dir build --output-on-failure -j"$jobs"

export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
scripts/setup.sh build-asan -DZUL_SANITIZE=ON -DCMAKE_BUILD_TYPE=Debug
ctest --test-dir build-asan --output-on-failure -j"$jobs"

scripts/test-js.sh
