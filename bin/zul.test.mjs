// The zul command through bin/zul.js (a Node process running the addon's
// runCli) and runCli called in this process, on copies of the fixture
// projects with the day and the release table pinned.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { spawnSync } from 'node:child_process';
import { chmodSync, copyFileSync, cpSync, mkdirSync, mkdtempSync, readFileSync, rmSync, statSync, writeFileSync } from 'node:fs';
import { createRequire } from 'node:module';
import { tmpdir } from 'node:os';
import { dirname, join } from 'node:path';
import { fileURLToPath } from 'node:url';

const here = dirname(fileURLToPath(import.meta.url));
const bin = join(here, 'zul.js');
const testdata = join(here, '..', 'cli', 'testdata');
const pinned = ['--today', '2025-06-01', '--node-data', join(testdata, 'node-versions.json')];
const env = { ...process.env, NO_COLOR: '1', XDG_CACHE_HOME: join(tmpdir(), 'zul-no-cache') };
delete env.CLICOLOR_FORCE;
delete env.MEVO_ZUL_MAX_DATA_AGE_DAYS;

function project(fixture) {
  const dir = mkdtempSync(join(tmpdir(), 'zul-bin-'));
  cpSync(join(testdata, 'projects', fixture), dir, { recursive: true });
  return dir;
}

function zul(cwd, args) {
  const r = spawnSync(process.execPath, [bin, ...args], { cwd, env, encoding: 'utf8' });
  return { code: r.status, out: r.stdout, err: r.stderr };
}

test('version, help and usage errors', () => {
  assert.deepEqual(zul(here, ['--version']), { code: 0, out: 'zul 0.2.1\n', err: '' });
  const help = zul(here, ['-h']);
  assert.equal(help.code, 0);
  assert.match(help.out, /^Check & update Node\.js engine constraints/);
  assert.match(help.out, /\nUsage: zul\.js \[OPTIONS\]\n/);
  const bad = zul(here, ['--updte']);
  assert.equal(bad.code, 2);
  assert.equal(bad.out, '');
  assert.match(bad.err, /^error: unexpected argument '--updte' found\n\n  tip: a similar argument exists: '--update'\n/);
});

test('an addon that does not load, or a throw from runCli, is one error: line and exit 2', async (t) => {
  const cases = [
    ['the addon is not built', readFileSync(join(here, '..', 'index.js'), 'utf8'),
      /^error: cannot load the native addon .*zul\.node \(Cannot find module .*\); rebuild it with .*npm run build.*\n$/],
    ['runCli throws', "module.exports = { runCli() { throw new TypeError('bad\\n  input'); } };",
      /^error: bad input\n$/],
  ];
  for (const [name, index, stderr] of cases) {
    await t.test(name, () => {
      const dir = mkdtempSync(join(tmpdir(), 'zul-bin-load-'));
      try {
        mkdirSync(join(dir, 'bin'));
        copyFileSync(bin, join(dir, 'bin', 'zul.js'));
        writeFileSync(join(dir, 'index.js'), index);
        const r = spawnSync(process.execPath, [join(dir, 'bin', 'zul.js'), '--version'], { env, encoding: 'utf8' });
        assert.equal(r.status, 2);
        assert.equal(r.stdout, '');
        assert.match(r.stderr, stderr);
      } finally {
        rmSync(dir, { recursive: true, force: true });
      }
    });
  }
});

test('a JSON report on standard output, exit 1 for pending changes', () => {
  const dir = project('npm-v3');
  try {
    const before = readFileSync(join(dir, 'package.json'), 'utf8');
    const r = zul(dir, ['--json', '--update', '--sort', ...pinned]);
    assert.equal(r.code, 1);
    const report = JSON.parse(r.out);
    assert.deepEqual(Object.keys(report), ['computed', 'changes', 'lifecycle', 'npm_bump']);
    assert.equal(report.lifecycle.policy, 'supported');
    assert.equal(report.lifecycle.data_fetched_at, '2025-06-01T00:00:00Z');
    // --json writes nothing, whatever else was asked.
    assert.equal(readFileSync(join(dir, 'package.json'), 'utf8'), before);
  } finally {
    rmSync(dir, { recursive: true, force: true });
  }
});

test('--update rewrites package.json and a tab-indented lockfile, keeping tabs and permissions', () => {
  const dir = project('npm-v2-tabs');
  try {
    chmodSync(join(dir, 'package-lock.json'), 0o640);
    const r = zul(dir, ['-u', ...pinned]);
    assert.equal(r.code, 1, r.err);
    assert.match(r.err, /  ✓ Updated package\.json\n  ✓ Updated lockfile\n/);
    const lock = readFileSync(join(dir, 'package-lock.json'), 'utf8');
    assert.match(lock, /^{\n\t"name": "example-app",\n/);
    assert.equal(JSON.parse(lock).packages[''].engines.node, JSON.parse(readFileSync(join(dir, 'package.json'))).engines.node);
    assert.equal(statSync(join(dir, 'package-lock.json')).mode & 0o777, 0o640);
    // Now up to date.
    assert.equal(zul(dir, pinned).code, 0);
  } finally {
    rmSync(dir, { recursive: true, force: true });
  }
});

test('runCli in this process returns the exit codes and can run again', () => {
  const require = createRequire(import.meta.url);
  const { runCli } = require('../index.js');
  assert.equal(runCli(['zul', '--quiet', '--bogus']), 2);
  const dir = project('pnpm-v9');
  const cwd = process.cwd();
  try {
    process.chdir(dir);
    assert.equal(runCli(['zul', '-q', ...pinned]), 1);
    assert.equal(runCli(['zul', '-q', '--node-policy', 'maintenance', '--engines', 'node', ...pinned]), 1);
  } finally {
    process.chdir(cwd);
    rmSync(dir, { recursive: true, force: true });
  }
});

test('the --debug subscriber of the first run stays for the process', () => {
  const dir = project('npm-v3');
  try {
    const script = `
      const { runCli } = require(${JSON.stringify(join(here, '..', 'index.js'))});
      const args = ['zul', '-d', ...${JSON.stringify(pinned)}];
      process.env.SPDLOG_LEVEL = 'mevo_zul::compute=debug';
      runCli(args);
      process.stderr.write('--- second run\\n');
      process.env.SPDLOG_LEVEL = 'off';
      runCli(args);`;
    const r = spawnSync(process.execPath, ['-e', script], { cwd: dir, env, encoding: 'utf8' });
    const [first, second] = r.stderr.split('--- second run\n');
    for (const run of [first, second]) {
      assert.match(run, /\[mevo_zul::compute\] \[debug\] Final computed engine range constraint: >=1\.22\.0 engine=yarn/);
      assert.doesNotMatch(run, /mevo_zul::lifecycle/);
    }
  } finally {
    rmSync(dir, { recursive: true, force: true });
  }
});
