// Builds a package-lock.json (lockfileVersion 3) with the given number of
// packages from the real lockfile in npm-lock/testdata: its package records
// are repeated under renamed install paths, so every copy keeps the real shape
// (version, resolved, integrity, requirement maps, engines on a share of them).
import { readFileSync } from 'node:fs';
import { fileURLToPath } from 'node:url';

const source = readFileSync(
  fileURLToPath(new URL('../../npm-lock/testdata/package-lock.json', import.meta.url)), 'utf8');

export function generateNpmLock(count) {
  const lock = JSON.parse(source);
  const records = Object.entries(lock.packages).filter(([key]) => key !== '');
  const packages = { '': lock.packages[''] };
  // The copy number goes after each package name in the path.
  const rename = (key, copy) => key.replace(/node_modules\/((?:@[^/]+\/)?[^/]+)/g, `node_modules/$1-c${copy}`);
  for (let i = 0; i < count; i++) {
    const [key, record] = records[i % records.length];
    packages[rename(key, Math.floor(i / records.length))] = record;
  }
  return JSON.stringify({ ...lock, packages }, null, 2) + '\n';
}
