// What the JavaScript tests of the addon assert of a boundary error.
import assert from 'node:assert/strict';

// An Error with a status-name code and no cause; its message is `message`
// (a string), matches it (a RegExp), or is not looked at (none given).
export function throwsCode(fn, code, message) {
  assert.throws(fn, (error) => {
    assert.ok(error instanceof Error);
    assert.equal(error.code, code);
    assert.equal(Object.hasOwn(error, 'cause'), false);
    if (typeof message === 'string') assert.equal(error.message, message);
    else if (message) assert.match(error.message, message);
    return true;
  });
}
