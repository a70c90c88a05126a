#!/usr/bin/env node
'use strict';
// The zul command of the npm package: runs the native command line in this
// process. Element 0 of the list is the program path, as in a process
// argument vector. An addon that does not load, or anything runCli throws,
// ends as one "error:" line and exit code 2, like a failed run.

try {
  const { runCli } = require('..');
  process.exitCode = runCli(process.argv.slice(1));
} catch (error) {
  process.stderr.write(`error: ${String(error?.message ?? error).replace(/\s*\n\s*/g, ' ')}\n`);
  process.exitCode = 2;
}
