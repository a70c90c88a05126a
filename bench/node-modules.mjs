// collect_from_node_modules plus entries against a Node script that does the
// same walk (readdirSync, readFileSync, JSON.parse), on one generated
// node_modules tree of 3,000 packages. Needs the bench build (see native.mjs).
//
//   node node-modules.mjs [packages, default 3000]
import { mkdirSync, mkdtempSync, readdirSync, readFileSync, rmSync, statSync, symlinkSync, writeFileSync }
  from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { compareInRounds, medianMs, runNative } from './native.mjs';

const count = Number(process.argv[2] ?? 3000);
const project = mkdtempSync(join(tmpdir(), 'zul-bench-node-modules-'));
const root = join(project, 'node_modules');

// Packages shaped like installed ones: a manifest of about 1 KB, code and
// docs, a lib folder; one in five is scoped, one in ten has a subfolder with
// its own package.json; .bin holds links.
function generate() {
  mkdirSync(join(root, '.bin'), { recursive: true });
  for (let i = 0; i < count; i++) {
    const name = i % 5 === 0 ? `@scope${i % 40}/pkg-${i}` : `pkg-${i}`;
    const dir = join(root, name);
    mkdirSync(join(dir, 'lib'), { recursive: true });
    const manifest = {
      name, version: `1.${i % 17}.${i % 5}`, description: 'A package generated for the benchmark of the scan.',
      main: 'lib/index.js', license: 'MIT', repository: { type: 'git', url: `https://example.com/${name}.git` },
      keywords: ['bench', 'zul', 'node_modules'], scripts: { test: 'node --test', build: 'tsc -p .' },
      dependencies: { [`pkg-${(i + 1) % count}`]: '^1.0.0', [`pkg-${(i + 7) % count}`]: '~1.2.0' },
      ...(i % 3 === 0 ? {} : { engines: { node: `>=${12 + (i % 9)}`, ...(i % 4 === 0 ? { npm: '>=7' } : {}) } }),
      files: ['lib', 'README.md'],
    };
    writeFileSync(join(dir, 'package.json'), JSON.stringify(manifest, null, 2));
    writeFileSync(join(dir, 'README.md'), `# ${name}\n`);
    writeFileSync(join(dir, 'lib', 'index.js'), 'module.exports = 1;\n');
    if (i % 10 === 0) {
      mkdirSync(join(dir, 'operators'));
      writeFileSync(join(dir, 'operators', 'package.json'), JSON.stringify({ main: '../lib/index.js' }));
    }
    if (i % 50 === 0) symlinkSync(join('..', name, 'lib', 'index.js'), join(root, '.bin', `bin-${i}`));
  }
}

// The scan's walk: two levels, hidden entries pruned, links not followed,
// scope folders not read, the first broken manifest ends it.
function scanInNode() {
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

try {
  generate();
  let withEngines = 0;
  const result = compareInRounds(5,
    () => medianMs(() => { withEngines = scanInNode(); }, 5),
    () => runNative('bench/node-modules/bench_node_modules', { ZUL_NODE_MODULES_PROJECT: project }, 0.3)
      .BM_CollectFromNodeModulesAndEntries);
  console.log(`node_modules: ${count} packages, ${withEngines} entries with engines; medians of 5 alternating rounds`);
  console.log(`Node walk (readdirSync, readFileSync, JSON.parse): ${result.js.toFixed(1)} ms`);
  console.log(`collect_from_node_modules + entries:               ${result.ours.toFixed(1)} ms  (${result.ratio.toFixed(2)}x)`);
} finally {
  rmSync(project, { recursive: true, force: true });
}
