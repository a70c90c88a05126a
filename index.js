'use strict';
// Loads the native addon that the build puts at build/zul.node. A failed load
// (not built, built for another system, a library missing) becomes one Error
// that says how to rebuild, with the loader's own error as its cause.

const path = require('node:path');

function load() {
  const addonPath = path.join(__dirname, 'build', 'zul.node');
  try {
    return require(addonPath);
  } catch (cause) {
    const error = new Error(
      `cannot load the native addon ${addonPath} (${cause.message.split('\n')[0]}); ` +
        `rebuild it with \`npm rebuild zul\` in the project that uses zul, or \`npm run build\` in ${__dirname}`,
      { cause });
    error.code = 'ZUL_ADDON_LOAD_FAILED';
    throw error;
  }
}

const { runCli, checkEngines, satisfies, intersects, isSubsetOf, humanizeRange, restrictiveRange } = load();

// Written out so that ES modules can import each export by name.
module.exports = { runCli, checkEngines, satisfies, intersects, isSubsetOf, humanizeRange, restrictiveRange };
