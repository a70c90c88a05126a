#!/usr/bin/env bash
# Packs the npm package and installs it into a new project outside the
# repository, as a user would: the installed command runs, the exports import
# by name from an ES module, and the packed addon is self-contained.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
scratch=$(mktemp -d "${TMPDIR:-/tmp}/zul-package-XXXXXX")
trap 'rm -rf "$scratch"' EXIT

tarball=$(npm pack --pack-destination "$scratch" 2>"$scratch/pack.log" | tail -1) ||
  { cat "$scratch/pack.log" >&2; echo "check-package: npm pack failed" >&2; exit 1; }
cd "$scratch"
mkdir project && cd project
npm init -y >/dev/null
npm install "../$tarball" --offline --no-audit --no-fund --loglevel=error >/dev/null
version=$(npx --no-install zul --version)
[ "$version" = "zul $(node -p "require('$root/package.json').version")" ] ||
  { echo "check-package: npx zul --version printed '$version'" >&2; exit 1; }
node --input-type=module -e "
  import { satisfies, checkEngines } from 'zul';
  if (satisfies('^18.2.0', '18.19.1') !== true || typeof checkEngines !== 'function') process.exit(1);"
"$root/scripts/check-addon.sh" node_modules/zul/build/zul.node >/dev/null
echo "check-package: $tarball installs into a new project; npx zul, named imports and the addon's linkage are as they should be"
