#!/usr/bin/env bash
# Builds zul and runs it on the example project kept in example/ (a copy of
# it in build/, so that --update or --sort leave the repository alone).
# Arguments are passed on to zul, e.g. scripts/zul.sh --json
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh build >/dev/null
rm -rf build/example
cp -r example build/example
cd build/example
exec ../cli/zul "$@"
