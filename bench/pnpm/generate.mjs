// Builds a pnpm-lock.yaml of about the given size from the real lockfile in
// pnpm/testdata: its packages and snapshots are repeated under renamed keys.
import { readFileSync } from 'node:fs';
import { fileURLToPath } from 'node:url';

const source = readFileSync(
  fileURLToPath(new URL('../../pnpm/testdata/pnpm-v9-lock.yaml', import.meta.url)), 'utf8');

export function generatePnpmLock(targetBytes) {
  const packagesAt = source.indexOf('\npackages:\n');
  const snapshotsAt = source.indexOf('\nsnapshots:\n');
  const head = source.slice(0, packagesAt);
  const packages = source.slice(packagesAt + '\npackages:\n'.length, snapshotsAt);
  const snapshots = source.slice(snapshotsAt + '\nsnapshots:\n'.length);
  // Top-level keys sit at two spaces; the copy number goes after the name.
  const rename = (section, copy) =>
    section.replace(/^  ('?)(@?[^@\s']+)@/gm, (_, q, name) => `  ${q}${name}-c${copy}@`);
  const copies = Math.max(1, Math.round(targetBytes / source.length));
  const parts = [head, '\npackages:\n'];
  for (let i = 0; i < copies; i++) parts.push(rename(packages, i));
  parts.push('\nsnapshots:\n');
  for (let i = 0; i < copies; i++) parts.push(rename(snapshots, i));
  return parts.join('');
}
