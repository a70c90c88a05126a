#!/usr/bin/env bash
# Installs what a fresh machine lacks, then configures and builds zul.
# Usage: scripts/setup.sh [build-dir] [extra cmake arguments...]
set -euo pipefail
cd "$(dirname "$0")/.."

packages=(g++ cmake make util-linux libgtest-dev libgmock-dev libbenchmark-dev
          libyaml-dev libfmt-dev libspdlog-dev libsimdjson-dev
          clang-19 libclang-rt-19-dev)  # clang 19 and libFuzzer for scripts/fuzz.sh
# Node.js may come from elsewhere than Debian; only a missing `node` counts.
command -v node >/dev/null 2>&1 || packages+=(nodejs)
missing=()
for p in "${packages[@]}"; do
  dpkg -s "$p" >/dev/null 2>&1 || missing+=("$p")
done
if ((${#missing[@]})); then
  if ((EUID != 0)); then
    echo "setup: ${missing[*]} must be installed with apt-get, which needs root: run scripts/setup.sh as root (or with sudo)" >&2
    exit 1
  fi
  echo "setup: installing ${missing[*]}"
  export DEBIAN_FRONTEND=noninteractive
  apt-get update -qq
  apt-get install -y -qq "${missing[@]}"
fi

build=${1:-build}
shift || true
cmake -S . -B "$build" "$@" >/dev/null
cmake --build "$build" -j"$(nproc)"
