// parse_pnpm_lockfile plus entries against js-yaml's load, on the same
// generated pnpm-lock.yaml (35,000 packages, about 10 MB). Needs `npm install`
// here and the bench build (see native.mjs).
//
//   node pnpm.mjs [packages, default 35000]
import { mkdtempSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import yaml from 'js-yaml';
import { generatePnpmLock } from './pnpm/generate.mjs';
import { compareInRounds, medianMs, runNative } from './native.mjs';

const text = generatePnpmLock(Number(process.argv[2] ?? 35000));
const dir = mkdtempSync(join(tmpdir(), 'zul-bench-pnpm-'));
const file = join(dir, 'pnpm-lock.yaml');
writeFileSync(file, text);
try {
  let packages = 0;
  let events = 0;
  const result = compareInRounds(5,
    () => medianMs(() => { packages = Object.keys(yaml.load(text).packages).length; }, 3),
    () => {
      const native = runNative('bench/pnpm/bench_pnpm', { ZUL_PNPM_LOCK: file }, 0.5);
      events = native.BM_LibyamlEventsOnly;
      return native.BM_ParsePnpmLockfileAndEntries;
    });
  console.log(`pnpm-lock.yaml: ${(text.length / 1e6).toFixed(1)} MB, ${packages} packages; medians of 5 alternating rounds`);
  console.log(`js-yaml load:                          ${result.js.toFixed(1)} ms`);
  console.log(`parse_pnpm_lockfile + entries:         ${result.ours.toFixed(1)} ms  (${result.ratio.toFixed(2)}x)`);
  console.log(`libyaml events alone (last round):     ${events.toFixed(1)} ms`);
} finally {
  rmSync(dir, { recursive: true, force: true });
}
