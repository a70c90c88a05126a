#!/usr/bin/env node
'use strict';
// The zul command of the npm package: runs the native command line in this
// process. Element 0 of the list is the program path, as in a process
// argument vector.

const { runCli } = require('..');

process.exitCode = runCli(process.argv.slice(1));
