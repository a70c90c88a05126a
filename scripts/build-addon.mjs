// Builds the native addon as the npm package needs it: a Release build
// without the tests, in build/release, copied to build/zul.node (where a
// development build in build/ puts its own).
//
//   node scripts/build-addon.mjs              build (npm run build, npm pack)
//   node scripts/build-addon.mjs --if-needed  build only when build/zul.node
//                                             is missing or does not load (npm install)
//
// Progress goes to the terminal even when npm captures the script's output;
// a failure ends with one line that says what to install or where to look.
import { spawn, spawnSync } from 'node:child_process';
import { copyFileSync, existsSync, openSync, renameSync, writeSync } from 'node:fs';
import { createRequire } from 'node:module';
import os from 'node:os';
import { dirname, join } from 'node:path';
import { fileURLToPath } from 'node:url';

const root = join(dirname(fileURLToPath(import.meta.url)), '..');
const addon = join(root, 'build', 'zul.node');
const buildDir = join(root, 'build', 'release');
const debianPackages = 'cmake g++ make libfmt-dev libspdlog-dev libyaml-dev';
const setupHint = `on Debian, scripts/setup.sh in ${root} installs everything the build needs (it runs apt-get, so as root)`;

// npm runs a dependency's install script with its output captured; the
// terminal itself still shows where the build is.
const progressFd = (() => {
  if (process.stderr.isTTY) return 2;
  try {
    return openSync('/dev/tty', 'w');
  } catch {
    return 2;
  }
})();
const progress = (line) => writeSync(progressFd, `${line}\n`);

function fail(message) {
  process.stderr.write(`zul: ${message}\n`);
  process.exit(1);
}

// The load error, or null when the addon loads.
function loadError() {
  try {
    createRequire(import.meta.url)(addon);
    return null;
  } catch (error) {
    return error;
  }
}

function found(command) {
  return !spawnSync(command, ['--version'], { stdio: 'ignore' }).error;
}

// Runs one CMake step; its output is kept for a failure, and CMake's
// progress lines are shown as they come.
function cmake(args) {
  return new Promise((resolve) => {
    const child = spawn('cmake', args, { cwd: root, stdio: ['ignore', 'pipe', 'pipe'] });
    let output = '';
    let pending = '';
    const take = (chunk) => {
      output += chunk;
      const lines = (pending + chunk).split('\n');
      pending = lines.pop();
      for (const line of lines) {
        if (/^\[\s*\d+%\]/.test(line)) progress(`zul: ${line}`);
      }
    };
    child.stdout.setEncoding('utf8').on('data', take);
    child.stderr.setEncoding('utf8').on('data', take);
    child.on('error', (error) => resolve({ ok: false, output: String(error) }));
    child.on('close', (code) => resolve({ ok: code === 0, output }));
  });
}

if (process.argv.includes('--if-needed')) {
  const error = loadError();
  if (error === null) process.exit(0);
  if (!existsSync(join(root, 'CMakeLists.txt'))) {
    fail(`the native addon does not load (${error.message.split('\n')[0]}) and this copy of zul holds no sources to build it from`);
  }
  if (existsSync(addon)) progress(`zul: build/zul.node does not load (${error.message.split('\n')[0]}); building it again`);
}

const missingTools = [];
if (!found('cmake')) missingTools.push('CMake 3.25 or newer');
if (!found(process.env.CXX || 'c++') && !found('g++')) missingTools.push('a C++ compiler (g++ 12 or newer)');
if (missingTools.length) {
  fail(`cannot build the native addon: ${missingTools.join(' and ')} not found. ` +
    `Install them (Debian packages: ${debianPackages}); ${setupHint}.`);
}

const started = Date.now();
progress('zul: building the native addon (Release, in build/release; a first build takes about a minute)');
const configure = await cmake(['-S', root, '-B', buildDir, '-DCMAKE_BUILD_TYPE=Release', '-DZUL_TESTS=OFF']);
if (!configure.ok) {
  process.stderr.write(configure.output);
  const missing = /missing libraries: (.*?)\. /.exec(configure.output.replace(/\s*\n\s*/g, ' '));
  fail(missing
    ? `cannot build the native addon: missing libraries: ${missing[1]}; ${setupHint}.`
    : `configuring the native addon build failed (CMake's output is above); ${setupHint}.`);
}
const jobs = String(os.availableParallelism?.() ?? os.cpus().length);
const build = await cmake(['--build', buildDir, '--target', 'zul_addon', '-j', jobs]);
if (!build.ok) {
  process.stderr.write(build.output);
  fail("building the native addon failed (the compiler's output is above).");
}
// Renamed into place: a process that has the old module loaded keeps it intact.
copyFileSync(join(buildDir, 'zul.node'), `${addon}.tmp`);
renameSync(`${addon}.tmp`, addon);
const error = loadError();
if (error !== null) fail(`the native addon was built but does not load: ${error.message.split('\n')[0]}`);
progress(`zul: built build/zul.node in ${Math.round((Date.now() - started) / 1000)} s`);
