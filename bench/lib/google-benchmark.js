'use strict';
// Runs benchmarks of a Google Benchmark program and returns each repetition's figures.
const { execFileSync } = require('node:child_process');

/**
 * The runs (one per repetition, no aggregates) of the benchmarks whose names match `filter`, each as Google
 * Benchmark's JSON gives it: name, run_name, real_time, cpu_time, time_unit, bytes_per_second, counters...
 */
function runBenchmarks(binary, filter, repetitions) {
  const output = execFileSync(binary, [
    `--benchmark_filter=${filter}`,
    `--benchmark_repetitions=${repetitions}`,
    '--benchmark_enable_random_interleaving=true',
    '--benchmark_format=json',
  ], { maxBuffer: 64 * 1024 * 1024, stdio: ['ignore', 'pipe', 'inherit'] });
  const runs = JSON.parse(output).benchmarks.filter((run) => run.run_type === 'iteration');
  const failed = runs.find((run) => run.error_occurred);
  if (failed) throw new Error(`${failed.name}: ${failed.error_message}`);
  if (runs.length === 0) throw new Error(`no benchmark matches ${filter}`);
  return runs;
}

const MICROSECONDS_PER_UNIT = { ns: 1e-3, us: 1, ms: 1e3, s: 1e6 };

/** A run's real time per iteration in microseconds. */
function microseconds(run) {
  return run.real_time * MICROSECONDS_PER_UNIT[run.time_unit];
}

module.exports = { runBenchmarks, microseconds };
