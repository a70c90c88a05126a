// Whole processes: `zul --json` on a generated project against the reference
// programs on the same input, in alternating pairs, with the ratio of each pair
// (minimum and median) and the peak memory of each side (GNU time).
//
//   node bench/zul-json.mjs npm|pnpm|node-modules [packages ...]
//
// npm: a package-lock.json (v3) against the simdjson On-Demand walk of
// packages/*/engines (bench build, simdjson found) and a Node one-liner that
// reads and JSON.parses it; pnpm: a pnpm-lock.yaml (v9) against a Node js-yaml
// `load` one-liner (`npm install` here); node-modules: a yarn project's
// node_modules against the same walk in Node. Default sizes: 1k, 10k, 50k,
// 100k and 200k packages (20k for node-modules). ZUL names the executable
// (default: the bench build's), PAIRS the number of pairs (default 5).
import { spawnSync } from 'node:child_process';
import { existsSync, mkdirSync, mkdtempSync, rmSync, statSync, writeFileSync } from 'node:fs';
import { createRequire } from 'node:module';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { fileURLToPath } from 'node:url';
import { generateNpmLock } from './npm-lock/generate.mjs';
import { generatePnpmLock } from './pnpm/generate.mjs';
import { generateNodeModules } from './node-modules/generate.mjs';
import { buildDir, median } from './native.mjs';

const here = fileURLToPath(new URL('.', import.meta.url));
const zul = process.env.ZUL ?? join(buildDir, 'cli/zul');
const pairs = Number(process.env.PAIRS ?? 5);
const nodeData = join(here, '../cli/testdata/node-versions.json');
const kind = process.argv[2];
const defaults = kind === 'node-modules' ? [20000] : [1000, 10000, 50000, 100000, 200000];
const sizes = process.argv.length > 3 ? process.argv.slice(3).map(Number) : defaults;

// Wall time of one run in milliseconds; the output is dropped.
function wall(argv, cwd) {
  const start = process.hrtime.bigint();
  const r = spawnSync(argv[0], argv.slice(1), { cwd, stdio: 'ignore' });
  // zul exits with 1 when the engines would change.
  if (r.status !== 0 && !(argv[0] === zul && r.status === 1)) throw new Error(`${argv.join(' ')} exited with ${r.status}`);
  return Number(process.hrtime.bigint() - start) / 1e6;
}

// Peak resident memory of one run in bytes.
function peak(argv, cwd) {
  const r = spawnSync('/usr/bin/time', ['-f', '%M', ...argv], { cwd, encoding: 'utf8', stdio: ['ignore', 'ignore', 'pipe'] });
  return Number(r.stderr.trim().split('\n').pop()) * 1024;
}

// The project folder and the reference commands for one size.
function prepare(dir, count) {
  writeFileSync(join(dir, 'package.json'), JSON.stringify({ name: 'bench-app', engines: { node: '>=12' } }, null, 2));
  if (kind === 'npm') {
    const file = join(dir, 'package-lock.json');
    writeFileSync(file, generateNpmLock(count));
    const walk = join(buildDir, 'bench/npm-lock/simdjson_walk');
    const anchors = { 'Node JSON.parse': [process.execPath, '-e', `JSON.parse(require('fs').readFileSync(${JSON.stringify(file)}, 'utf8'))`] };
    if (existsSync(walk)) anchors['simdjson walk'] = [walk, file];
    else console.log(`(${walk} is missing: simdjson was not found for the bench build)`);
    return { file, anchors };
  }
  if (kind === 'pnpm') {
    const file = join(dir, 'pnpm-lock.yaml');
    writeFileSync(file, generatePnpmLock(count));
    const jsYaml = createRequire(join(here, 'package.json')).resolve('js-yaml');
    return { file, anchors: { 'Node js-yaml load': [process.execPath, '-e', `require(${JSON.stringify(jsYaml)}).load(require('fs').readFileSync(${JSON.stringify(file)}, 'utf8'))`] } };
  }
  if (kind === 'node-modules') {
    writeFileSync(join(dir, 'yarn.lock'), '# yarn lockfile v1\n');
    generateNodeModules(join(dir, 'node_modules'), count);
    return { file: null, anchors: { 'Node walk': [process.execPath, join(here, 'node-modules/walk.mjs'), dir] } };
  }
  throw new Error('usage: node bench/zul-json.mjs npm|pnpm|node-modules [packages ...]');
}

const ours = [zul, '--json', '--today', '2025-06-01', '--node-data', nodeData];
const mb = (bytes) => `${(bytes / 1e6).toFixed(1)} MB`;
for (const count of sizes) {
  const dir = mkdtempSync(join(tmpdir(), `zul-bench-${kind}-`));
  try {
    const { file, anchors } = prepare(dir, count);
    const size = file ? statSync(file).size : 0;
    console.log(`${kind}, ${count} packages${file ? `, ${mb(size)}` : ''}; ${pairs} alternating pairs after a warm-up`);
    const ourPeak = peak(ours, dir);
    console.log(`  zul --json: peak memory ${mb(ourPeak)}${file ? ` (${(ourPeak / size).toFixed(2)}x the file)` : ''}`);
    for (const [name, argv] of Object.entries(anchors)) {
      wall(ours, dir);
      wall(argv, dir);
      const ratios = [];
      for (let i = 0; i < pairs; i++) {
        const a = wall(ours, dir);
        ratios.push(a / wall(argv, dir));
      }
      console.log(`  / ${name}: ratio min ${Math.min(...ratios).toFixed(2)}, median ${median(ratios).toFixed(2)}; ` +
        `its peak memory ${mb(peak(argv, dir))}`);
    }
  } finally {
    rmSync(dir, { recursive: true, force: true });
  }
}
