import { test } from 'node:test';
import assert from 'node:assert/strict';
import { mkdtempSync, readFileSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';

import { generate, moduleDir } from './gen-node-versions.mjs';

test('the committed node-versions.json is what the committed sources give', () => {
  const { text } = generate(join(moduleDir, 'sources'));
  assert.equal(readFileSync(join(moduleDir, 'node-versions.json'), 'utf8'), text);
});

test('lines and releases without npm are left out, summaries come from the releases', () => {
  const dir = mkdtempSync(join(tmpdir(), 'gen-node-versions-'));
  try {
    writeFileSync(join(dir, 'SOURCES.md'), '# Sources (assembled 2019-01-02T03:04:05.5Z)\n');
    writeFileSync(
      join(dir, 'schedule.json'),
      JSON.stringify({
        v4: { start: '2015-09-08', lts: '2015-10-12', maintenance: '2017-04-01', end: '2018-04-30', codename: 'Argon' },
        v5: { start: '2015-10-29', maintenance: '2016-04-30', end: '2016-06-30' },
        v6: { start: '2016-04-26', end: '2019-04-30' },
      }),
    );
    // Newest first, as the published index is.
    writeFileSync(
      join(dir, 'dist-index.json'),
      JSON.stringify([
        { version: 'v6.0.0', date: '2016-04-26' },
        { version: 'v5.10.0', date: '2016-04-01', npm: '3.8.3' },
        { version: 'v5.2.0', date: '2015-12-08' },
        { version: 'v5.1.0', date: '2015-11-17', npm: '3.3.12-next.0' },
        { version: 'v5.0.0', date: '2015-10-29', npm: '3.3.12' },
        { version: 'v4.0.0', date: '2015-09-08', npm: '2.14.2' },
        { version: 'v0.12.0', date: '2015-02-06', npm: '2.5.1' },
      ]),
    );
    const { text, notes } = generate(dir);
    const table = JSON.parse(text);
    assert.equal(table.fetched_at, '2019-01-02T03:04:05.500000000Z');
    assert.deepEqual(Object.keys(table.majors), ['4', '5']);
    const five = table.majors['5'];
    assert.deepEqual(
      five.releases.map((r) => r.version),
      ['5.0.0', '5.1.0', '5.10.0'],
    );
    assert.equal(five.status, 'end-of-life');
    assert.equal(five.lts_codename, null);
    assert.equal(five.lts_start, null);
    assert.equal(five.npm_at_lowest, '3.3.12');
    assert.equal(five.npm_at_highest, '3.8.3');
    assert.equal(five.npm_min_in_major, '3.3.12-next.0');
    assert.deepEqual(Object.keys(five), [
      'major', 'status', 'lts_codename', 'start', 'lts_start', 'maintenance_start', 'end',
      'lowest', 'highest', 'npm_at_lowest', 'npm_at_highest', 'npm_min_in_major', 'releases',
    ]);
    assert.ok(notes.some((n) => n.includes('major 6')));
  } finally {
    rmSync(dir, { recursive: true, force: true });
  }
});
