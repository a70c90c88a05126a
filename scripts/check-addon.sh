#!/usr/bin/env bash
# Checks that a built addon is self-contained: its only dynamic symbols are
# the Node-API module entry points, and the only shared libraries it needs
# are those of the C library.
# Usage: scripts/check-addon.sh [path to zul.node]   (default: build/zul.node)
set -euo pipefail
addon=${1:-build/zul.node}

symbols=$(nm -D --defined-only "$addon" | awk '{ print $NF }' | sort | paste -sd' ')
expected='napi_register_module_v1 node_api_module_get_api_version_v1'
if [ "$symbols" != "$expected" ]; then
  echo "check-addon: $addon exports more than the Node-API entry points: $symbols" >&2
  exit 1
fi

others=$(ldd "$addon" | awk '{ print $1 }' |
  grep -Ev '^(linux-vdso\.so\.1|linux-gate\.so\.1|(/.*/)?ld-linux[-_a-z0-9.]*\.so\.[0-9]+|lib(c|m|dl|rt|pthread)\.so\.[0-9]+)$' || true)
if [ -n "$others" ]; then
  echo "check-addon: $addon needs shared libraries beyond the C library: $(echo $others)" >&2
  exit 1
fi
echo "check-addon: $addon exports only the Node-API entry points and needs only the C library"
