#!/usr/bin/env node
// Builds node-lifecycle/node-versions.json, the release table compiled into
// zul, from the release data kept in node-lifecycle/sources/:
//   SOURCES.md       where the data came from; its first line gives the
//                    assembly time, which becomes fetched_at
//   dist-index.json  the Node.js distribution index (version, date, npm)
//   schedule.json    the Release working group's lifecycle schedule
// Nothing is invented: a release without an npm version is left out, and so
// is a major line without a schedule entry or without any such release.
//
// Usage: node scripts/gen-node-versions.mjs
import { readFileSync, writeFileSync } from 'node:fs';
import { dirname, join } from 'node:path';
import { fileURLToPath, pathToFileURL } from 'node:url';

export const moduleDir = join(dirname(fileURLToPath(import.meta.url)), '..', 'node-lifecycle');

const FIRST_MAJOR = 4;

function fail(message) {
  throw new Error(`gen-node-versions: ${message}`);
}

// "(assembled 2026-12-21T06:50:00Z)" -> "2026-12-21T06:50:00.000000000Z"
function fetchedAt(sourcesText) {
  const firstLine = sourcesText.split('\n', 1)[0];
  const m = /assembled (\d{4}-\d{2}-\d{2})T(\d{2}:\d{2}:\d{2})(?:\.(\d{1,9}))?Z/.exec(firstLine);
  if (!m) fail('the first line of SOURCES.md gives no assembly time in UTC');
  return { instant: `${m[1]}T${m[2]}.${(m[3] ?? '').padEnd(9, '0')}Z`, day: m[1] };
}

const SEMVER = /^(\d+)\.(\d+)\.(\d+)(?:-([0-9A-Za-z.-]+))?(?:\+([0-9A-Za-z.-]+))?$/;

function parseVersion(text) {
  const m = SEMVER.exec(text);
  if (!m) return null;
  return { text, nums: [m[1], m[2], m[3]].map(BigInt), pre: m[4] ? m[4].split('.') : [] };
}

// Semantic Versioning 2.0.0 precedence.
function compareVersions(a, b) {
  for (let i = 0; i < 3; i++) {
    if (a.nums[i] !== b.nums[i]) return a.nums[i] < b.nums[i] ? -1 : 1;
  }
  if (!a.pre.length || !b.pre.length) return b.pre.length - a.pre.length;
  for (let i = 0; i < Math.min(a.pre.length, b.pre.length); i++) {
    const x = a.pre[i];
    const y = b.pre[i];
    if (x === y) continue;
    const xn = /^\d+$/.test(x);
    const yn = /^\d+$/.test(y);
    if (xn && yn) return BigInt(x) < BigInt(y) ? -1 : 1;
    if (xn !== yn) return xn ? -1 : 1;
    return x < y ? -1 : 1;
  }
  return a.pre.length - b.pre.length;
}

// The same rules as zul's own status recomputation; ISO day texts compare as
// days.
function statusOn(day, line) {
  if (day < line.start) return 'pending';
  if (day >= line.end) return 'end-of-life';
  if (line.maintenance_start !== null && day >= line.maintenance_start) return 'maintenance';
  if (line.lts_start !== null && day >= line.lts_start) return 'active';
  return 'current';
}

const DAY = /^\d{4}-\d{2}-\d{2}$/;

// The text of node-versions.json for the sources in `sourcesDir`, and notes
// on what was left out.
export function generate(sourcesDir) {
  const notes = [];
  const sources = readFileSync(join(sourcesDir, 'SOURCES.md'), 'utf8');
  const index = JSON.parse(readFileSync(join(sourcesDir, 'dist-index.json'), 'utf8'));
  const schedule = JSON.parse(readFileSync(join(sourcesDir, 'schedule.json'), 'utf8'));
  const gathered = fetchedAt(sources);

  const releasesByMajor = new Map();
  const majorsWithoutNpm = new Set();
  for (const entry of index) {
    const version = parseVersion(String(entry.version).replace(/^v/, ''));
    if (!version) fail(`unreadable version ${entry.version}`);
    if (typeof entry.npm !== 'string') {
      majorsWithoutNpm.add(Number(version.nums[0]));
      continue;
    }
    const npm = parseVersion(entry.npm);
    if (!npm) fail(`unreadable npm version ${entry.npm} of ${entry.version}`);
    if (!DAY.test(entry.date)) fail(`unreadable date ${entry.date} of ${entry.version}`);
    const major = Number(version.nums[0]);
    if (major < FIRST_MAJOR) continue;
    if (!releasesByMajor.has(major)) releasesByMajor.set(major, []);
    releasesByMajor.get(major).push({ version, npm, date: entry.date });
  }

  for (const major of [...majorsWithoutNpm].sort((a, b) => a - b)) {
    if (major >= FIRST_MAJOR && !releasesByMajor.has(major)) {
      notes.push(`no release of major ${major} has a known npm version; left out`);
    }
  }

  const majors = {};
  let releaseCount = 0;
  for (const major of [...releasesByMajor.keys()].sort((a, b) => a - b)) {
    const plan = schedule[`v${major}`];
    if (!plan || !plan.start || !plan.end) {
      notes.push(`major ${major} has no start and end in the schedule; left out`);
      continue;
    }
    const releases = releasesByMajor.get(major).sort((a, b) => compareVersions(a.version, b.version));
    for (let i = 1; i < releases.length; i++) {
      if (releases[i].date < releases[i - 1].date) {
        notes.push(`${releases[i].version.text} is dated before ${releases[i - 1].version.text}`);
      }
    }
    const npmMin = releases.map((r) => r.npm).reduce((m, v) => (compareVersions(v, m) < 0 ? v : m));
    const first = releases[0];
    const last = releases[releases.length - 1];
    const line = {
      major,
      status: null,
      lts_codename: plan.lts ? (plan.codename ?? '') : null,
      start: plan.start,
      lts_start: plan.lts ?? null,
      maintenance_start: plan.maintenance ?? null,
      end: plan.end,
      lowest: first.version.text,
      highest: last.version.text,
      npm_at_lowest: first.npm.text,
      npm_at_highest: last.npm.text,
      npm_min_in_major: npmMin.text,
      releases: releases.map((r) => ({ version: r.version.text, npm: r.npm.text, date: r.date })),
    };
    for (const day of [line.start, line.lts_start, line.maintenance_start, line.end]) {
      if (day !== null && !DAY.test(day)) fail(`unreadable schedule date ${day} of v${major}`);
    }
    line.status = statusOn(gathered.day, line);
    majors[major] = line;
    releaseCount += releases.length;
  }

  const keys = Object.keys(majors).map(Number);
  keys.forEach((k, i) => {
    if (k !== FIRST_MAJOR + i) fail(`major ${FIRST_MAJOR + i} is missing`);
  });

  notes.push(`majors ${keys[0]} to ${keys[keys.length - 1]}, ${releaseCount} releases, fetched_at ${gathered.instant}`);
  const table = { schema_version: 1, fetched_at: gathered.instant, majors };
  return { text: `${JSON.stringify(table, null, 2)}\n`, notes };
}

if (process.argv[1] && import.meta.url === pathToFileURL(process.argv[1]).href) {
  const { text, notes } = generate(join(moduleDir, 'sources'));
  writeFileSync(join(moduleDir, 'node-versions.json'), text);
  for (const note of notes) console.error(`gen-node-versions: ${note}`);
}
