'use strict';
// Loads the native addon built by CMake into build/zul.node.

const fs = require('node:fs');
const path = require('node:path');

const addonPath = path.join(__dirname, 'build', 'zul.node');

if (!fs.existsSync(addonPath)) {
  const error = new Error(
    `zul: the native addon is not built (${addonPath} does not exist).\n` +
      `Build it from ${__dirname} with:\n` +
      '  cmake -S . -B build && cmake --build build -j\n' +
      '(or: npm run build)',
  );
  error.code = 'ZUL_ADDON_NOT_BUILT';
  // The stack would only point at this file; the message says it all.
  error.stack = error.message;
  throw error;
}

module.exports = require(addonPath);
