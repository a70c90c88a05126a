#!/usr/bin/env bash
# Builds zul and runs it. The command itself is not written yet, so for now
# this builds everything and stops there.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh build
echo "zul: built everything in build/; the zul command itself is not available yet."
