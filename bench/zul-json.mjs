// Whole-process timing of `zul --json` on a project with a generated
// package-lock.json of about 30 MB, against a Node one-liner that only reads
// and JSON.parses the same file. Peak memory comes from GNU time.
//
//   node bench/zul-json.mjs [path to the zul executable]
import { spawnSync } from 'node:child_process';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';

const root = path.resolve(path.dirname(new URL(import.meta.url).pathname), '..');
const zul = path.resolve(process.argv[2] ?? path.join(root, 'build/cli/zul'));
const nodeData = path.join(root, 'cli/testdata/node-versions.json');

const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'zul-bench-'));
const ranges = ['>=14', '>=16.14.0', '^18.0.0 || >=20.0.0', '>=12.22.0', '>= 10', '^14.17.0 || ^16.13.0 || >=18.0.0'];
const packages = { '': { name: 'bench-app', version: '1.0.0', engines: { node: '>=12' } } };
let size = 0;
for (let i = 0; size < 30 * 1024 * 1024; i++) {
  const entry = {
    version: `${i % 17}.${i % 7}.${i % 3}`,
    resolved: `https://registry.example/pkg-${i}/-/pkg-${i}-1.0.0.tgz`,
    integrity: `sha512-${Buffer.from(String(i).repeat(12)).toString('base64')}`,
    dev: i % 2 === 0,
    license: 'MIT',
    dependencies: { [`pkg-${i + 1}`]: '^1.0.0', [`pkg-${i + 2}`]: '~2.1.0' },
    engines: i % 5 === 0 ? ['node >=10'] : { node: ranges[i % ranges.length], npm: '>=6' },
  };
  const key = i % 3 === 0 ? `node_modules/@scope-${i % 97}/pkg-${i}` : `node_modules/pkg-${i}`;
  packages[key] = entry;
  size += key.length + JSON.stringify(entry).length + 80;
}
const lock = { name: 'bench-app', version: '1.0.0', lockfileVersion: 3, requires: true, packages };
const lockPath = path.join(dir, 'package-lock.json');
fs.writeFileSync(lockPath, JSON.stringify(lock, null, 2) + '\n');
fs.writeFileSync(path.join(dir, 'package.json'), JSON.stringify({ name: 'bench-app', engines: { node: '>=12' } }, null, 2) + '\n');
const mb = (fs.statSync(lockPath).size / 1024 / 1024).toFixed(1);

function measure(argv, cwd) {
  let best = Infinity;
  let peak = 0;
  for (let round = 0; round < 5; round++) {
    const r = spawnSync('/usr/bin/time', ['-f', '%e %M', ...argv], { cwd, encoding: 'utf8' });
    const [seconds, kb] = r.stderr.trim().split('\n').pop().split(' ').map(Number);
    best = Math.min(best, seconds);
    peak = Math.max(peak, kb);
  }
  return { seconds: best, peakMb: peak / 1024 };
}

const ours = measure([zul, '--json', '--today', '2025-06-01', '--node-data', nodeData], dir);
const node = measure([process.execPath, '-e', `JSON.parse(require('fs').readFileSync(${JSON.stringify(lockPath)}, 'utf8'))`], dir);
if (!process.env.ZUL_BENCH_KEEP) fs.rmSync(dir, { recursive: true, force: true });
else console.log(`kept ${dir}`);

console.log(`package-lock.json: ${mb} MB, ${Object.keys(packages).length - 1} packages`);
console.log(`zul --json:          ${ours.seconds.toFixed(3)} s, peak ${ours.peakMb.toFixed(1)} MB`);
console.log(`node JSON.parse:     ${node.seconds.toFixed(3)} s, peak ${node.peakMb.toFixed(1)} MB`);
console.log(`ratio (zul / node):  ${(ours.seconds / node.seconds).toFixed(2)}`);
