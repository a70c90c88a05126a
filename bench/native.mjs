// Runs a Google Benchmark binary of the bench build and returns the real time
// of each benchmark in milliseconds.
import { execFileSync } from 'node:child_process';
import { existsSync } from 'node:fs';
import { fileURLToPath } from 'node:url';

export const buildDir = process.env.ZUL_BENCH_BUILD
  ?? fileURLToPath(new URL('../build-bench', import.meta.url));

export function runNative(relativePath, env, minSeconds = 2) {
  const binary = `${buildDir}/${relativePath}`;
  if (!existsSync(binary)) {
    throw new Error(`${binary} is missing: cmake -S .. -B ../build-bench -DZUL_BENCH=ON ` +
      '-DCMAKE_BUILD_TYPE=Release && cmake --build ../build-bench');
  }
  const out = execFileSync(binary, ['--benchmark_format=json', `--benchmark_min_time=${minSeconds}`],
    { env: { ...process.env, ...env }, encoding: 'utf8', stdio: ['ignore', 'pipe', 'inherit'] });
  const times = {};
  for (const b of JSON.parse(out).benchmarks) {
    if (b.error_occurred) throw new Error(`${b.name}: ${b.error_message}`);
    const scale = { ns: 1e-6, us: 1e-3, ms: 1, s: 1e3 }[b.time_unit];
    times[b.name] = b.real_time * scale;
  }
  return times;
}

export const median = (values) => [...values].sort((a, b) => a - b)[Math.floor(values.length / 2)];

// Median wall time of fn in milliseconds over `runs` calls after a warm-up.
export function medianMs(fn, runs) {
  fn();
  const times = [];
  for (let i = 0; i < runs; i++) {
    const start = process.hrtime.bigint();
    fn();
    times.push(Number(process.hrtime.bigint() - start) / 1e6);
  }
  return median(times);
}

// Both sides in alternating rounds, so that a busy machine weighs on both
// alike: the medians of each side and of the per-round ratios.
export function compareInRounds(rounds, runJs, runOurs) {
  const js = [];
  const ours = [];
  for (let i = 0; i < rounds; i++) {
    js.push(runJs());
    ours.push(runOurs());
  }
  return { js: median(js), ours: median(ours), ratio: median(ours.map((t, i) => t / js[i])) };
}
