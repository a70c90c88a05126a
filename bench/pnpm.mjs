// parse_pnpm_lockfile plus entries against js-yaml's load, on the same
// generated pnpm-lock.yaml of about 10 MB. Needs `npm install` here and the
// bench build (see native.mjs).
//
//   node pnpm.mjs [size in MB, default 10]
import { mkdtempSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import yaml from 'js-yaml';
import { generatePnpmLock } from './pnpm/generate.mjs';
import { medianMs, runNative } from './native.mjs';

const megabytes = Number(process.argv[2] ?? 10);
const text = generatePnpmLock(megabytes * 1e6);
const dir = mkdtempSync(join(tmpdir(), 'zul-bench-pnpm-'));
const file = join(dir, 'pnpm-lock.yaml');
writeFileSync(file, text);
try {
  let packages = 0;
  const jsYaml = medianMs(() => { packages = Object.keys(yaml.load(text).packages).length; }, 7);
  const native = runNative('bench/pnpm/bench_pnpm', { ZUL_PNPM_LOCK: file });
  const ours = native.BM_ParsePnpmLockfileAndEntries;
  const events = native.BM_LibyamlEventsOnly;
  console.log(`pnpm-lock.yaml: ${(text.length / 1e6).toFixed(1)} MB, ${packages} packages`);
  console.log(`js-yaml load:                          ${jsYaml.toFixed(1)} ms`);
  console.log(`parse_pnpm_lockfile + entries:         ${ours.toFixed(1)} ms  (${(ours / jsYaml).toFixed(2)}x)`);
  console.log(`libyaml events alone:                  ${events.toFixed(1)} ms  (${(events / jsYaml).toFixed(2)}x)`);
} finally {
  rmSync(dir, { recursive: true, force: true });
}
