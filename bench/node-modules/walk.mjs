// The scan's walk in Node, the reference for the node_modules scan: packages
// and scope folders, each package's own subfolders and its nested
// node_modules, hidden entries pruned, links not followed, scope folders not
// read, the first broken manifest ends it. Returns the number of packages
// with engines; run as a program it prints it.
//
//   node walk.mjs <project folder>
import { readdirSync, readFileSync, statSync } from 'node:fs';
import { join } from 'node:path';

export function scanInNode(project) {
  const packages = new Map();
  const list = (folder) => {
    try {
      return readdirSync(folder, { withFileTypes: true })
        .filter((e) => !e.name.startsWith('.') && e.isDirectory());
    } catch { return []; }
  };
  // Whether the folder has a package.json, read when it has.
  const visit = (folder, key) => {
    const candidate = join(folder, 'package.json');
    try { statSync(candidate); } catch { return; }
    const manifest = JSON.parse(readFileSync(candidate, 'utf8'));
    packages.set(key, { version: manifest.version, engines: manifest.engines });
  };
  const modules = (folder, prefix) => {
    for (const entry of list(folder)) {
      const path = join(folder, entry.name);
      if (entry.name.startsWith('@')) {
        for (const inner of list(path)) pkg(join(path, inner.name), `${prefix}${entry.name}/${inner.name}`);
      } else {
        pkg(path, prefix + entry.name);
      }
    }
  };
  const pkg = (folder, key) => {
    visit(folder, key);
    for (const entry of list(folder)) {
      if (entry.name === 'node_modules') modules(join(folder, entry.name), `${key}/node_modules/`);
      else visit(join(folder, entry.name), `${key}/${entry.name}`);
    }
  };
  modules(join(project, 'node_modules'), '');
  let withEngines = 0;
  for (const p of packages.values()) if (p.engines != null) withEngines++;
  return withEngines;
}

if (process.argv[1] === new URL(import.meta.url).pathname) console.log(scanInNode(process.argv[2]));
