// collect_from_node_modules plus entries against the same walk in Node, on one
// generated node_modules tree of 3,000 packages. Needs the bench build (see
// native.mjs).
//
//   node node-modules.mjs [packages, default 3000]
import { mkdtempSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { generateNodeModules } from './node-modules/generate.mjs';
import { scanInNode } from './node-modules/walk.mjs';
import { compareInRounds, medianMs, runNative } from './native.mjs';

const count = Number(process.argv[2] ?? 3000);
const project = mkdtempSync(join(tmpdir(), 'zul-bench-node-modules-'));

try {
  generateNodeModules(join(project, 'node_modules'), count);
  let withEngines = 0;
  const result = compareInRounds(5,
    () => medianMs(() => { withEngines = scanInNode(project); }, 5),
    () => runNative('bench/node-modules/bench_node_modules', { ZUL_NODE_MODULES_PROJECT: project }, 0.3)
      .BM_CollectFromNodeModulesAndEntries);
  console.log(`node_modules: ${count} packages, ${withEngines} entries with engines; medians of 5 alternating rounds`);
  console.log(`Node walk (readdirSync, readFileSync, JSON.parse): ${result.js.toFixed(1)} ms`);
  console.log(`collect_from_node_modules + entries:               ${result.ours.toFixed(1)} ms  (${result.ratio.toFixed(2)}x)`);
} finally {
  rmSync(project, { recursive: true, force: true });
}
