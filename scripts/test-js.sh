#!/usr/bin/env bash
# Runs the JavaScript tests against the built addon (build/zul.node).
# Usage: scripts/test-js.sh [node executable]   (default: node on the PATH)
set -euo pipefail
cd "$(dirname "$0")/.."
node=${1:-node}
mapfile -t tests < <(find . -path ./node_modules -prune -o -path './build*' -prune -o -name '*.test.mjs' -print | sort)
if ((${#tests[@]})); then
  "$node" --test "${tests[@]}"
fi
