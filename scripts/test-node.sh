#!/usr/bin/env bash
# Runs the JavaScript tests under the newest release of each Node.js major
# given (e.g. scripts/test-node.sh 22 24), against the addon that is already
# built. The Node.js binaries come as npm packages (node-<platform>-<arch>)
# and are kept in build/node/<version>/. When the registry cannot be reached,
# the newest kept release of that major is used, or the major is left out
# with one line saying so.
set -euo pipefail
cd "$(dirname "$0")/.."
platform=$(node -p "({ win32: 'win' })[process.platform] ?? process.platform")-$(node -p process.arch)
cache=build/node

npm_flags=(--fetch-retries=0 --fetch-timeout=20000)

# The newest release of a major in the registry.
newest() {
  local json
  json=$(npm view "node-$platform@$1" version --json "${npm_flags[@]}" 2>/dev/null) || return 1
  node -p '[].concat(JSON.parse(process.argv[1])).sort((a, b) => a.localeCompare(b, "en", { numeric: true })).at(-1)' "$json"
}

# The newest release of a major kept in the cache, if any.
kept() {
  find "$cache" -path "$cache/$1.*/bin/node" 2>/dev/null | awk -F/ '{ print $(NF-2) }' | sort -V | tail -1
}

for major in "$@"; do
  if ! version=$(newest "$major"); then
    version=$(kept "$major")
    if [ -z "$version" ]; then
      echo "test-node: the npm registry cannot be reached and no Node.js $major is kept in $cache; its tests are skipped"
      continue
    fi
    echo "test-node: the npm registry cannot be reached; using the kept Node.js $version"
  fi
  if [ ! -x "$cache/$version/bin/node" ]; then
    mkdir -p "$cache/$version"
    tarball=$(npm pack "node-$platform@$version" --pack-destination "$cache" "${npm_flags[@]}" 2>/dev/null | tail -1) || {
      echo "test-node: the npm registry cannot be reached to fetch Node.js $version; its tests are skipped"
      rmdir "$cache/$version"
      continue
    }
    tar -xzf "$cache/$tarball" -C "$cache/$version" --strip-components=1 package/bin/node
    rm "$cache/$tarball"
  fi
  echo "test-node: JavaScript tests under Node.js $("$cache/$version/bin/node" --version)"
  scripts/test-js.sh "$cache/$version/bin/node"
done
