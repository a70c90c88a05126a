// runCli at the boundary: argument conversion and the exit code. The
// command's own behaviour is tested with the command.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { spawnSync } from 'node:child_process';
import { mkdtempSync, rmSync } from 'node:fs';
import { createRequire } from 'node:module';
import { tmpdir } from 'node:os';
import { join } from 'node:path';

const require = createRequire(import.meta.url);
const indexPath = require.resolve('../index.js');
const { runCli } = require(indexPath);

// Runs `script` in a fresh node process with runCli in scope, in an empty
// folder, so that the command's output and working directory are its own.
function inChild(script) {
  const dir = mkdtempSync(join(tmpdir(), 'zul-runcli-'));
  try {
    return spawnSync(process.execPath,
      ['-e', `const { runCli } = require(${JSON.stringify(indexPath)});\n${script}`],
      { cwd: dir, encoding: 'utf8', env: { ...process.env, NO_COLOR: '1' } });
  } finally {
    rmSync(dir, { recursive: true, force: true });
  }
}

test('arguments that are not an array of strings throw before anything runs', () => {
  for (const value of [undefined, null, 'zul', { length: 1, 0: 'zul' }, new Uint8Array(2)]) {
    assert.throws(() => runCli(value),
      { code: 'ArrayExpected', message: 'Failed to get Array length' });
  }
  assert.throws(() => runCli(), { code: 'ArrayExpected', message: 'Failed to get Array length' });
  const child = inChild(`
    for (const args of [['zul', '--version', 3], ['zul', , '--version']]) {
      try { runCli(args); } catch (e) { console.error(e.code, Object.hasOwn(e, 'cause')); }
    }`);
  assert.equal(child.stdout, '');
  assert.equal(child.stderr, 'StringExpected false\nStringExpected false\n');
});

test('an element getter that throws propagates unchanged', () => {
  const boom = new Error('element getter failed');
  const args = ['zul'];
  Object.defineProperty(args, 1, { get() { throw boom; } });
  assert.throws(() => runCli(args), (error) => error === boom);
});

test('the exit code comes back as a number; the command never throws', () => {
  const child = inChild(`
    const codes = [runCli(['zul', '--version']), runCli(['zul', '--version']),
                   runCli(['zul', '--no-such-option']), runCli([]), runCli(['zul'])];
    console.log(JSON.stringify(codes));`);
  const lines = child.stdout.trimEnd().split('\n');
  assert.deepEqual(lines.slice(0, 2), ['zul 0.2.1', 'zul 0.2.1']);
  // An empty folder holds nothing to work on: a failed run.
  assert.deepEqual(JSON.parse(lines.at(-1)), [0, 0, 2, 2, 2]);
  assert.match(child.stderr, /^error:.*--no-such-option/m);
});
