// The addon's module load, its Node-API boundary and the range exports.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { copyFileSync, mkdirSync, mkdtempSync, rmSync, writeFileSync } from 'node:fs';
import { createRequire } from 'node:module';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { Worker } from 'node:worker_threads';

import { throwsCode } from './throws_code.mjs';

const require = createRequire(import.meta.url);
const indexPath = require.resolve('../index.js');
const zul = require(indexPath);

const EXPORTS = ['runCli', 'checkEngines', 'satisfies', 'intersects', 'isSubsetOf',
  'humanizeRange', 'restrictiveRange'];

test('the exports object holds exactly the seven functions, in order', () => {
  assert.deepEqual(Reflect.ownKeys(zul), EXPORTS);
  for (const key of EXPORTS) {
    assert.equal(typeof zul[key], 'function');
    assert.equal(zul[key].name, key);
  }
});

test('the addon loads and works in a worker thread', async () => {
  const worker = new Worker(
    `const { parentPort, workerData } = require('node:worker_threads');
     const zul = require(workerData);
     parentPort.postMessage({ keys: Object.keys(zul), result: zul.humanizeRange('^18.2.0', 'minor') });`,
    { eval: true, workerData: indexPath });
  const [message] = await Promise.all([
    new Promise((resolve, reject) => { worker.once('message', resolve); worker.once('error', reject); }),
    new Promise((resolve) => worker.once('exit', resolve)),
  ]);
  assert.deepEqual(message, { keys: EXPORTS, result: '^18.2' });
});

test('an addon that does not load throws ZUL_ADDON_LOAD_FAILED with its cause and how to rebuild', async (t) => {
  const cases = [
    ['not built', null, 'MODULE_NOT_FOUND'],
    ['not a loadable module', 'not an ELF file', 'ERR_DLOPEN_FAILED'],
  ];
  for (const [name, addon, causeCode] of cases) {
    await t.test(name, () => {
      const dir = mkdtempSync(join(tmpdir(), 'zul-unbuilt-'));
      try {
        copyFileSync(indexPath, join(dir, 'index.js'));
        if (addon !== null) {
          mkdirSync(join(dir, 'build'));
          writeFileSync(join(dir, 'build', 'zul.node'), addon);
        }
        assert.throws(() => require(join(dir, 'index.js')), (error) => {
          assert.ok(error instanceof Error);
          assert.equal(error.code, 'ZUL_ADDON_LOAD_FAILED');
          assert.equal(error.cause.code, causeCode);
          assert.ok(error.message.startsWith(`cannot load the native addon ${join(dir, 'build', 'zul.node')} (`));
          assert.ok(error.message.endsWith(`\`npm run build\` in ${dir}`), error.message);
          assert.doesNotMatch(error.message, /\n/);
          return true;
        });
      } finally {
        rmSync(dir, { recursive: true, force: true });
      }
    });
  }
});

test('arguments that are not primitive strings throw StringExpected', async (t) => {
  const named = function bumpRange() {};
  const cases = [
    ['no arguments at all', () => zul.satisfies(), /Undefined/],
    ['a missing second argument', () => zul.intersects('^1'), /Undefined/],
    ['null', () => zul.isSubsetOf(null, '^1'), /Null/],
    ['a String object', () => zul.satisfies(new String('^1'), '1.0.0'), /Object/],
    ['a number', () => zul.restrictiveRange('^1', 5), /Number 5/],
    ['a boolean', () => zul.satisfies('^1', true), /Boolean true/],
    ['a big integer', () => zul.intersects(12n, '^1'), /BigInt 12/],
    ['a symbol', () => zul.satisfies(Symbol('x'), '1.0.0'), /Symbol/],
    ['a function', () => zul.humanizeRange(named), /Function bumpRange\(\.\.\)/],
    // The precision is converted before the range is parsed.
    ['a number as precision, bad range too', () => zul.humanizeRange('>=<', 5), /Number 5/],
  ];
  for (const [label, fn, description] of cases) {
    await t.test(label, () =>
      throwsCode(fn, 'StringExpected', new RegExp(`${description.source}.*into a string`)));
  }
});

test('an exception raised while describing a bad value propagates unchanged', () => {
  const fn = () => {};
  const boom = new RangeError('name getter failed');
  Object.defineProperty(fn, 'name', { get() { throw boom; } });
  assert.throws(() => zul.satisfies(fn, '1.0.0'), (error) => error === boom);
});

test('range texts that do not parse throw GenericFailure with the parser message', () => {
  throwsCode(() => zul.humanizeRange('~1.2.3.4'), 'GenericFailure', 'invalid partial version: 1.2.3.4');
  throwsCode(() => zul.intersects('^1', '~1.2.3.4'), 'GenericFailure', 'invalid partial version: 1.2.3.4');
  // An unreadable text is quoted short and escaped, however long it is.
  throwsCode(() => zul.humanizeRange('1'.repeat(1 << 20) + '\0'), 'GenericFailure',
    `invalid number '${'1'.repeat(100)}\u2026': invalid digit found in string`);
  throwsCode(() => zul.satisfies('1.2.3-\0', '1.2.3'), 'GenericFailure',
    "invalid version '1.2.3-\\x00': unexpected character '\\x00' in pre-release");
  // The range is parsed before the version.
  throwsCode(() => zul.satisfies('~1.2.3.4', 'nope'), 'GenericFailure', 'invalid partial version: 1.2.3.4');
});

test('ranges read again give what they gave the first time', () => {
  // Enough texts to fill the thread's cache of parsed ranges several times
  // over, visited in windows so that each comes back soon (and is kept)
  // before the window moves on (and it is pushed out); among them texts and
  // printed forms too long to keep, and one that never parses.
  const texts = [];
  for (let i = 0; i < 6000; i++) {
    texts.push([`^${i}.${i % 7}.0`, `>=${i % 50}.${i}.1-rc.${i % 3} <${i % 50 + 2}`, `~${i}.1 || ${i + 3}.x`][i % 3]);
  }
  texts.push(`0 - 40 || ${'1.2.3 || '.repeat(10)}1.2.4`, '1 - 40', '>=1.2.3.4');
  const calls = (text, next) => [
    ['humanizeRange', [text]], ['humanizeRange', [text, 'major']], ['humanizeRange', [text, 'minor']],
    ['satisfies', [text, '3.0.1']], ['intersects', [text, next]], ['isSubsetOf', [next, text]],
    ['restrictiveRange', [text, next]], ['restrictiveRange', [text, text]],
  ];
  const outcome = (name, args) => {
    try { return zul[name](...args); } catch (error) { return `${error.code}: ${error.message}`; }
  };
  const window = 100;
  for (let start = 0; start < texts.length; start += window) {
    const slice = texts.slice(start, start + window + 1);
    const first = new Map();
    for (let pass = 0; pass < 3; pass++) {
      for (let k = 0; k + 1 < slice.length; k++) {
        for (const [name, args] of calls(slice[k], slice[k + 1])) {
          const key = `${name}(${args.join(', ')})`;
          if (pass === 0) first.set(key, outcome(name, args));
          else assert.equal(outcome(name, args), first.get(key), key);
        }
      }
    }
  }
});

test('satisfies takes only strict versions, which ranges accept loosely', () => {
  for (const text of ['v1.2.3', ' 1.2.3', '1.2', '1.x']) {
    throwsCode(() => zul.satisfies('^1', text), 'GenericFailure', /^invalid version: ./);
    assert.equal(typeof zul.satisfies(text, '1.2.3'), 'boolean', text);
  }
});

test('range exports compute through the range algebra', () => {
  const cases = [
    ['satisfies', ['^1.2.0', '1.5.0'], true],
    ['satisfies', ['^1.2.0', '2.0.0'], false],
    ['satisfies', ['^1.2.0', '1.5.0', 'ignored third argument'], true],
    // Build metadata takes no part in which versions a range holds.
    ['satisfies', ['<=1.2.3', '1.2.3+b'], true],
    ['satisfies', ['>1.2.3', '1.2.3+b'], false],
    ['intersects', ['^1', '>=1.9.0 <3'], true],
    ['intersects', ['^1', '^2'], false],
    ['isSubsetOf', ['^1.2.0', '^1'], true],
    ['isSubsetOf', ['^1', '^1.2.0'], false],
    ['humanizeRange', ['>=16.0.0', 'major'], '>=16'],
    ['humanizeRange', ['>=16.0.0'], '>=16.0.0'],
    ['humanizeRange', ['>=16.0.0', undefined], '>=16.0.0'],
    ['humanizeRange', ['>=16.0.0', null], '>=16.0.0'],
    ['humanizeRange', ['>=16.0.0', 'patch'], '>=16.0.0'],
    ['humanizeRange', ['^18.2.0', 'minor'], '^18.2'],
    ['humanizeRange', ['^1', 'MAJOR'], '^1.0.0'],
    ['humanizeRange', ['', 'major'], '*'],
    ['humanizeRange', ['*', 'minor'], '*'],
    ['restrictiveRange', ['>=14', '>=16'], '>=16.0.0'],
    // No common version: a copy of the first range.
    ['restrictiveRange', ['^1', '^2'], '^1.0.0'],
  ];
  for (const [name, args, expected] of cases) {
    assert.equal(zul[name](...args), expected, `${name}(${args.map((a) => JSON.stringify(a)).join(', ')})`);
  }
});
