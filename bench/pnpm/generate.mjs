// Builds a pnpm-lock.yaml (v9) with the given number of packages from the real
// lockfile in pnpm/testdata: its `packages` blocks, and the `snapshots` blocks
// of the same packages, are repeated under renamed keys.
import { readFileSync } from 'node:fs';
import { fileURLToPath } from 'node:url';

const source = readFileSync(
  fileURLToPath(new URL('../../pnpm/testdata/pnpm-v9-lock.yaml', import.meta.url)), 'utf8');

// The blocks of a top-level section, each starting with its key at two spaces.
const blocks = (section) => section.trim().split(/\n\n(?=  \S)/).map((b) => (b.startsWith('  ') ? b : `  ${b}`));
// A block's key without quotes and without its peer suffix.
const baseKey = (block) => block.slice(2, block.search(/:(\n| |$)/))
  .replace(/^'|'$/g, '').replace(/\(.*$/, '');

export function generatePnpmLock(count) {
  const packagesAt = source.indexOf('\npackages:\n');
  const snapshotsAt = source.indexOf('\nsnapshots:\n');
  const head = source.slice(0, packagesAt);
  const packages = blocks(source.slice(packagesAt + '\npackages:\n'.length, snapshotsAt));
  const snapshots = blocks(source.slice(snapshotsAt + '\nsnapshots:\n'.length));
  // The copy number goes after the name.
  const rename = (block, copy) => block.replace(/^  ('?)(@?[^@\s']+)@/, (_, q, name) => `  ${q}${name}-c${copy}@`);
  const outPackages = [];
  const outSnapshots = [];
  for (let copy = 0; copy * packages.length < count; copy++) {
    const taken = packages.slice(0, Math.min(packages.length, count - copy * packages.length));
    const keys = new Set(taken.map(baseKey));
    for (const b of taken) outPackages.push(rename(b, copy));
    for (const b of snapshots) if (keys.has(baseKey(b))) outSnapshots.push(rename(b, copy));
  }
  return `${head}\npackages:\n\n${outPackages.join('\n\n')}\n\nsnapshots:\n\n${outSnapshots.join('\n\n')}\n`;
}
