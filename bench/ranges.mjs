// Calls per second of each range export against its nearest counterpart in
// the npm package semver, over one corpus of real-world range texts and
// versions. Needs `npm install` here and the addon of the bench build (see
// native.mjs).
//
//   node ranges.mjs [seconds per measurement, default 1]
import { readFileSync } from 'node:fs';
import { createRequire } from 'node:module';
import { join } from 'node:path';
import semver from 'semver';
import { buildDir } from './native.mjs';

const require = createRequire(import.meta.url);
const zul = require(join(buildDir, 'zul.node'));

const seconds = Number(process.argv[2] ?? 1);
const lines = (name) => readFileSync(new URL(`../semver-range/testdata/${name}`, import.meta.url), 'utf8')
  .split('\n').filter((line) => line.length > 0);

function accepted(fn) {
  try { fn(); return true; } catch { return false; }
}

// Only texts that both sides read, so neither side pays for throwing.
const ranges = lines('corpus.txt').filter((r) =>
  accepted(() => zul.humanizeRange(r)) && accepted(() => new semver.Range(r)));
const versions = lines('versions.txt').filter((v) =>
  semver.valid(v) === v && accepted(() => zul.satisfies('*', v)));

// Pairs in a fixed scattered order. Over the whole corpus every range is
// visited once per pass, so semver's cache of 1000 parsed ranges misses, as in
// a check of one big lockfile, and so does the addon's (which keeps a text
// that comes back within about a thousand others); over the first 500 ranges
// both always hit, as in repeated checks of the same few ranges.
function pairsOf(set) {
  return {
    rangeVersion: set.map((r, i) => [r, versions[(i * 7919) % versions.length]]),
    rangeRange: set.map((r, i) => [r, set[(i * 7919 + 13) % set.length]]),
  };
}

let sink = 0;
function callsPerSecond(pairs, fn) {
  const deadline = process.hrtime.bigint() + BigInt(Math.round(seconds * 1e9));
  let calls = 0;
  const start = process.hrtime.bigint();
  let now = start;
  while (now < deadline) {
    for (const [a, b] of pairs) {
      const r = fn(a, b);
      if (r === true || (typeof r === 'string' && r.length > 0)) sink++;
    }
    calls += pairs.length;
    now = process.hrtime.bigint();
  }
  return calls / (Number(now - start) / 1e9);
}

const cases = ({ rangeVersion, rangeRange }) => [
  ['satisfies', rangeVersion,
    (r, v) => zul.satisfies(r, v), (r, v) => semver.satisfies(v, r)],
  ['intersects', rangeRange,
    (a, b) => zul.intersects(a, b), (a, b) => semver.intersects(a, b)],
  ['isSubsetOf', rangeRange,
    (a, b) => zul.isSubsetOf(a, b), (a, b) => semver.subset(a, b)],
  ['humanizeRange', rangeVersion,
    (r) => zul.humanizeRange(r), (r) => new semver.Range(r).range],
  // Two parses and one printed range on each side.
  ['restrictiveRange', rangeRange,
    (a, b) => zul.restrictiveRange(a, b),
    (a, b) => new semver.Range(a).range + new semver.Range(b).range],
];

console.log(`${ranges.length} ranges, ${versions.length} versions, ${seconds} s per measurement, best of 3`);
for (const [label, set] of [[`all ${ranges.length} ranges`, ranges], ['first 500 ranges', ranges.slice(0, 500)]]) {
  console.log(`\n${label}\nexport            zul calls/s  semver calls/s  ratio`);
  for (const [name, pairs, ours, theirs] of cases(pairsOf(set))) {
    let best = [0, 0];
    for (let round = 0; round < 3; round++) {
      best = [Math.max(best[0], callsPerSecond(pairs, ours)),
        Math.max(best[1], callsPerSecond(pairs, theirs))];
    }
    const [z, s] = best;
    console.log(`${name.padEnd(16)} ${z.toFixed(0).padStart(12)} ${s.toFixed(0).padStart(15)} ${(z / s).toFixed(2).padStart(6)}x`);
  }
}
if (sink < 0) console.log(sink);
