#!/usr/bin/env bash
# Builds zul and runs it on the example project kept in example/ (a copy of
# it in build/, so that --update or --sort leave the repository alone).
# Arguments are passed on to zul, e.g. scripts/zul.sh --json
set -euo pipefail
cd "$(dirname "$0")/.."
echo "zul.sh: building zul in build/ (a first build takes about a minute and a half; later ones rebuild only what changed)" >&2
scripts/setup.sh build >/dev/null
rm -rf build/example
cp -r example build/example
cd build/example
status=0
../cli/zul "$@" || status=$?
case $status in
  0) meaning='up to date (or help or version shown)' ;;
  1) meaning='changes found: the constraints are out of date (with --json also end-of-life warnings, with -u also stale release data); expected on the example' ;;
  2) meaning='a usage error or a failed run' ;;
  3) meaning='the lifecycle policy left no allowed Node.js major' ;;
  *) meaning='not an exit code of zul' ;;
esac
echo "zul.sh: exit code $status: $meaning" >&2
exit "$status"
