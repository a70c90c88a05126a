// The scan's walk in Node, the reference for the node_modules scan: two
// levels, hidden entries pruned, links not followed, scope folders not read,
// the first broken manifest ends it. Returns the
// number of packages with engines; run as a program it prints it.
//
//   node walk.mjs <project folder>
import { readdirSync, readFileSync, statSync } from 'node:fs';
import { join } from 'node:path';

export function scanInNode(project) {
  const root = join(project, 'node_modules');
  const packages = new Map();
  const visit = (folder, key) => {
    const candidate = join(folder, 'package.json');
    try { statSync(candidate); } catch { return; }
    if (key.startsWith('@') && !key.includes('/')) return;
    const manifest = JSON.parse(readFileSync(candidate, 'utf8'));
    packages.set(key, { version: manifest.version, engines: manifest.engines });
  };
  const list = (folder) => {
    try { return readdirSync(folder, { withFileTypes: true }); } catch { return []; }
  };
  for (const top of list(root)) {
    if (top.name.startsWith('.') || !top.isDirectory()) continue;
    const folder = join(root, top.name);
    visit(folder, top.name);
    for (const inner of list(folder)) {
      if (inner.name.startsWith('.') || !inner.isDirectory()) continue;
      visit(join(folder, inner.name), `${top.name}/${inner.name}`);
    }
  }
  let withEngines = 0;
  for (const p of packages.values()) if (p.engines != null) withEngines++;
  return withEngines;
}

if (process.argv[1] === new URL(import.meta.url).pathname) console.log(scanInNode(process.argv[2]));
