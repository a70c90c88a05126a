// The package from ES modules: every export imports by name, from the entry
// file and by the package name as a project that installed zul resolves it.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { spawnSync } from 'node:child_process';
import { mkdirSync, mkdtempSync, rmSync, symlinkSync } from 'node:fs';
import { createRequire } from 'node:module';
import { tmpdir } from 'node:os';
import { dirname, join } from 'node:path';
import { fileURLToPath } from 'node:url';
import zul, {
  runCli, checkEngines, satisfies, intersects, isSubsetOf, humanizeRange, restrictiveRange,
} from '../index.js';

const root = join(dirname(fileURLToPath(import.meta.url)), '..');

test('each export imports by name and is the function that require gives', () => {
  const required = createRequire(import.meta.url)('../index.js');
  const named = { runCli, checkEngines, satisfies, intersects, isSubsetOf, humanizeRange, restrictiveRange };
  assert.deepEqual(Object.keys(named), Object.keys(required));
  for (const [name, fn] of Object.entries(named)) {
    assert.equal(fn, required[name], name);
    assert.equal(zul[name], fn, name);
  }
  assert.equal(satisfies('^18.2.0', '18.19.1'), true);
});

test('named imports by the package name from a project that depends on zul', () => {
  const project = mkdtempSync(join(tmpdir(), 'zul-esm-'));
  try {
    mkdirSync(join(project, 'node_modules'));
    symlinkSync(root, join(project, 'node_modules', 'zul'), 'dir');
    const source = `import { satisfies, checkEngines, humanizeRange } from 'zul';
      console.log(satisfies('^18.2.0', '18.19.1'), typeof checkEngines, humanizeRange('>=16.0.0', 'major'));`;
    const r = spawnSync(process.execPath, ['--input-type=module', '-e', source], { cwd: project, encoding: 'utf8' });
    assert.equal(r.stderr, '');
    assert.equal(r.stdout, 'true function >=16\n');
  } finally {
    rmSync(project, { recursive: true, force: true });
  }
});
