// parse_npm_lockfile, draining its entries and compute_engine_ranges against
// JSON.parse, on the same generated package-lock.json (75,000 packages, about
// 30 MB), and the reader's peak memory.
// Needs the bench build (see native.mjs).
//
//   node npm-lock.mjs [packages, default 75000]
import { execFileSync } from 'node:child_process';
import { mkdtempSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { generateNpmLock } from './npm-lock/generate.mjs';
import { buildDir, medianMs, runNative } from './native.mjs';

const text = generateNpmLock(Number(process.argv[2] ?? 75000));
const dir = mkdtempSync(join(tmpdir(), 'zul-bench-npm-'));
const file = join(dir, 'package-lock.json');
writeFileSync(file, text);
try {
  let packages = 0;
  const jsonParse = medianMs(() => { packages = Object.keys(JSON.parse(text).packages).length; }, 7);
  const native = runNative('bench/npm-lock/bench_npm_lock', { ZUL_NPM_LOCK: file });
  const ours = native.BM_ParseNpmLockfileEntriesAndCompute;
  const documentOnly = native.BM_JsonDocumentOnly;
  const memory = JSON.parse(execFileSync(`${buildDir}/bench/npm-lock/npm_lock_peak_memory`, [file],
    { encoding: 'utf8' }));
  const mb = (bytes) => (bytes / 1e6).toFixed(1);
  console.log(`package-lock.json: ${mb(text.length)} MB, ${packages} packages, ${memory.entries} with engines`);
  console.log(`JSON.parse:                            ${jsonParse.toFixed(1)} ms`);
  console.log(`parse + entries + compute:             ${ours.toFixed(1)} ms  (${(ours / jsonParse).toFixed(2)}x)`);
  console.log(`JSON document alone:                   ${documentOnly.toFixed(1)} ms  (${(documentOnly / jsonParse).toFixed(2)}x)`);
  console.log(`peak resident memory:                  ${mb(memory.peak_resident)} MB  ` +
    `(${(memory.peak_resident / memory.file_bytes).toFixed(2)}x the file; ` +
    `${mb(memory.resident_after_read)} MB after reading it)`);
} finally {
  rmSync(dir, { recursive: true, force: true });
}
