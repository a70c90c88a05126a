// checkEngines: options, lockfile types, filters, precision and the shape of
// its result.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { createRequire } from 'node:module';

import { throwsCode } from './throws_code.mjs';

const require = createRequire(import.meta.url);
const { checkEngines } = require('../index.js');

const packageJson = JSON.stringify({ name: 'app', version: '1.0.0', engines: { node: '>=14' } });
const npmLock = JSON.stringify({
  name: 'app',
  lockfileVersion: 3,
  requires: true,
  packages: {
    '': { name: 'app', version: '1.0.0', dependencies: { a: '^1.0.0', '@scope/b': '^2.0.0' } },
    'node_modules/a': { version: '1.0.0', engines: { node: '>=16.0.0', npm: '>=7.0.0' } },
    'node_modules/@scope/b': { version: '2.0.0', engines: { node: '>=18.2.0' } },
  },
});
const pnpmLock = `lockfileVersion: '9.0'

settings:
  autoInstallPeers: true
  excludeLinksFromLockfile: false

importers:

  .:
    dependencies:
      '@scope/b':
        specifier: ^2.0.0
        version: 2.0.0
      a:
        specifier: ^1.0.0
        version: 1.0.0

packages:

  '@scope/b@2.0.0':
    resolution: {integrity: sha512-bbbb}
    engines: {node: '>=18.2.0'}

  a@1.0.0:
    resolution: {integrity: sha512-aaaa}
    engines: {node: '>=16.0.0', npm: '>=7.0.0'}

snapshots:

  '@scope/b@2.0.0': {}

  a@1.0.0: {}
`;

const base = { packageJson, lockfileContent: npmLock };

test('defaults: an npm lockfile, all three engines, full versions', () => {
  const result = checkEngines(base);
  assert.deepEqual(result, {
    computedEngines: { node: '>=18.2.0', npm: '>=7.0.0', yarn: '*' },
    changes: [
      { engine: 'node', from: '>=14', to: '>=18.2.0' },
      { engine: 'npm', from: '*', to: '>=7.0.0' },
    ],
  });
});

test('the result and each change are plain data objects with their keys in order', () => {
  const result = checkEngines(base);
  assert.deepEqual(Reflect.ownKeys(result), ['computedEngines', 'changes']);
  assert.ok(Array.isArray(result.changes));
  for (const change of result.changes) assert.deepEqual(Reflect.ownKeys(change), ['engine', 'from', 'to']);
  for (const [object, key] of [[result, 'computedEngines'], [result, 'changes'], [result.changes[0], 'to']]) {
    const descriptor = Object.getOwnPropertyDescriptor(object, key);
    assert.deepEqual([descriptor.writable, descriptor.enumerable, descriptor.configurable], [true, true, true]);
  }
});

test('a pnpm lockfile computes like the npm one', () => {
  assert.deepEqual(checkEngines({ ...base, lockfileContent: pnpmLock, lockfileType: 'pnpm' }),
    checkEngines(base));
});

test('lockfile types: wrong reader, yarn and unknown names are refused', () => {
  throwsCode(() => checkEngines({ ...base, lockfileType: 'pnpm' }), 'GenericFailure',
    'failed to parse pnpm lockfile: unsupported pnpm lockfile version: 3');
  throwsCode(() => checkEngines({ ...base, lockfileContent: pnpmLock }), 'GenericFailure',
    /^failed to parse npm lockfile: invalid JSON: ./);
  throwsCode(() => checkEngines({ ...base, lockfileType: 'yarn' }), 'GenericFailure',
    'yarn lockfile parsing requires a directory path, not string content — use the CLI instead');
  throwsCode(() => checkEngines({ ...base, lockfileType: 'Yarn' }), 'GenericFailure',
    'unknown lockfile type: Yarn');
  throwsCode(() => checkEngines({ ...base, lockfileType: ' npm' }), 'GenericFailure',
    'unknown lockfile type:  npm');
});

test('filterEngines keeps the named engines; none known means all three', () => {
  assert.deepEqual(checkEngines({ ...base, filterEngines: ['npm'] }),
    { computedEngines: { npm: '>=7.0.0' }, changes: [{ engine: 'npm', from: '*', to: '>=7.0.0' }] });
  const all = Object.keys(checkEngines(base).computedEngines).sort();
  for (const filterEngines of [[], ['bun', 'Node']]) {
    assert.deepEqual(Object.keys(checkEngines({ ...base, filterEngines }).computedEngines).sort(), all);
  }
});

test('precision names are exact', () => {
  assert.deepEqual(checkEngines({ ...base, precision: 'minor' }).computedEngines,
    { node: '>=18.2', npm: '>=7.0', yarn: '*' });
  assert.deepEqual(checkEngines({ ...base, precision: 'MINOR' }).computedEngines,
    checkEngines(base).computedEngines);
});

test('a package.json without engines reports every change from *', () => {
  const { changes } = checkEngines({ ...base, packageJson: '{"name":"app"}' });
  assert.deepEqual(changes.map((c) => c.from), ['*', '*']);
});

test('lone surrogate escapes in packageJson are valid JSON, as for JSON.parse', () => {
  const text = '{"\\udc00": 1, "description": "\\ud83d", "engines": {"node": ">=14"}}';
  JSON.parse(text);
  assert.deepEqual(checkEngines({ ...base, packageJson: text }), checkEngines(base));
});

test('options are read in order, each checked before any work', () => {
  const cases = [
    [{}, 'InvalidArg', 'Missing field `packageJson`'],
    [{ packageJson: undefined, lockfileContent: undefined }, 'InvalidArg', 'Missing field `packageJson`'],
    [{ packageJson }, 'InvalidArg', 'Missing field `lockfileContent`'],
    [{ packageJson: null, lockfileContent: 5 }, 'StringExpected', / on CheckEnginesOptions\.packageJson$/],
    [{ packageJson: 'not json', lockfileContent: new String('x') }, 'StringExpected',
      / on CheckEnginesOptions\.lockfileContent$/],
    [{ ...base, lockfileType: null }, 'StringExpected', /`Null` .* on CheckEnginesOptions\.lockfileType$/],
    [{ ...base, filterEngines: null }, 'ArrayExpected',
      'Failed to get Array length on CheckEnginesOptions.filterEngines'],
    [{ ...base, filterEngines: 'node' }, 'ArrayExpected',
      'Failed to get Array length on CheckEnginesOptions.filterEngines'],
    [{ ...base, filterEngines: ['node', 7] }, 'StringExpected', /`Number 7`.* on CheckEnginesOptions\.filterEngines$/],
    [{ ...base, packageJson: '{', precision: true }, 'StringExpected', / on CheckEnginesOptions\.precision$/],
    // The package.json text is read before the lockfile text.
    [{ packageJson: '{', lockfileContent: '{' }, 'GenericFailure', /^failed to parse package\.json: ./],
    [{ packageJson: '{"engines":["node >=14"]}', lockfileContent: npmLock }, 'GenericFailure',
      /^failed to parse package\.json: ./],
  ];
  for (const [options, code, message] of cases) throwsCode(() => checkEngines(options), code, message);
});

test('an option object that cannot be read throws, and a throwing getter propagates unchanged', () => {
  for (const options of [undefined, null]) assert.throws(() => checkEngines(options), Error);
  const boom = new Error('getter failed');
  const options = { packageJson, get lockfileContent() { throw boom; } };
  assert.throws(() => checkEngines(options), (error) => error === boom);
});

test('optional packages and the project\'s own lockfile entry bind nothing', () => {
  // The project's own entry holds what an earlier update wrote; the Windows
  // package is optional, and an install on another platform goes on without it.
  const engines = { node: '^18.17.0 || ^20.3.0 || >=21.0.0' };
  const npm = JSON.stringify({
    lockfileVersion: 3,
    packages: {
      '': { name: 'app', engines: { node: '^22.0.0 || ^24.0.0' } },
      'node_modules/sharp': { version: '0.33.5', engines },
      'node_modules/@img/sharp-win32-ia32': { version: '0.33.5', optional: true, os: ['win32'],
        engines: { node: '^20.9.0' } },
    },
  });
  const pnpm = `lockfileVersion: '9.0'
importers:
  .:
    dependencies:
      sharp: {specifier: ^0.33.5, version: 0.33.5}
packages:
  '@img/sharp-win32-ia32@0.33.5':
    engines: {node: ^20.9.0}
    os: [win32]
  sharp@0.33.5:
    engines: {node: ^18.17.0 || ^20.3.0 || >=21.0.0}
snapshots:
  '@img/sharp-win32-ia32@0.33.5':
    optional: true
  sharp@0.33.5:
    optionalDependencies:
      '@img/sharp-win32-ia32': 0.33.5
`;
  const packageJson = JSON.stringify({ engines: { node: '>=18' } });
  for (const [lockfileType, lockfileContent] of [['npm', npm], ['pnpm', pnpm]]) {
    assert.deepEqual(checkEngines({ packageJson, lockfileContent, lockfileType, filterEngines: ['node'] }), {
      computedEngines: { node: '^18.17.0 || ^20.3.0 || >=21.0.0' },
      changes: [{ engine: 'node', from: '>=18', to: '^18.17.0 || ^20.3.0 || >=21.0.0' }],
    }, lockfileType);
  }
});

test('an engine named twice counts once, where it comes first', () => {
  assert.deepEqual(checkEngines({ ...base, filterEngines: ['npm', 'node', 'npm'] }), {
    computedEngines: { npm: '>=7.0.0', node: '>=18.2.0' },
    changes: [
      { engine: 'npm', from: '*', to: '>=7.0.0' },
      { engine: 'node', from: '>=14', to: '>=18.2.0' },
    ],
  });
});

test('packages whose ranges share no version give one answer in either lockfile order', () => {
  const lock = (names) => JSON.stringify({
    lockfileVersion: 3,
    packages: Object.fromEntries([['', { name: 'app' }], ...names.map((name) =>
      [`node_modules/${name}`, { version: '1.0.0', engines: { node: name === 'early' ? '^20.0.0' : '^22.0.0' } }])]),
  });
  for (const names of [['early', 'late'], ['late', 'early']]) {
    const { computedEngines } = checkEngines({ packageJson: '{}', lockfileContent: lock(names), filterEngines: ['node'] });
    assert.deepEqual(computedEngines, { node: '^20.0.0' }, names.join());
  }
});

test('a declared text that is not a range is kept: no change for its engine', () => {
  for (const text of ['Please use pnpm instead of NPM to install dependencies', '', 'latest']) {
    for (const engine of ['node', 'npm']) {
      const engines = { node: '>=14', [engine]: text };
      const result = checkEngines({ ...base, packageJson: JSON.stringify({ engines }) });
      assert.deepEqual(result.changes.map((c) => c.engine), ['node', 'npm'].filter((e) => e !== engine),
        `${engine} ${JSON.stringify(text)}`);
      assert.equal(result.computedEngines[engine], engine === 'node' ? '>=18.2.0' : '>=7.0.0');
    }
  }
  // A package's own text that is not a range is skipped, as ever.
  const lockfileContent = JSON.stringify({
    lockfileVersion: 3,
    packages: { '': { name: 'app' }, 'node_modules/a': { version: '1.0.0', engines: { node: 'latest' } } },
  });
  assert.deepEqual(checkEngines({ packageJson: '{}', lockfileContent }).changes, []);
});
