'use strict';
// The core's figures from its Google Benchmark program: the base64 encoders against memcpy, the whole
// read_file_as_base64 command against GNU `base64 -w0` on the same 64 MiB of bytes, and one page request.
const crypto = require('node:crypto');
const fs = require('node:fs');
const os = require('node:os');
const path = require('node:path');
const { spawnSync } = require('node:child_process');
const { runBenchmarks, microseconds } = require('./lib/google-benchmark');
const { Series } = require('./lib/stats');

const MEBIBYTE = 1 << 20;
const COMMAND_FILE_BYTES = 64 * MEBIBYTE;

/** Per encoder and size: the encoder's and memcpy's GB/s, and the encoder's speed as a multiple of memcpy's. */
function measureEncoder(coreBench, benchmark, bytes, rounds) {
  const runs = runBenchmarks(coreBench, `^${benchmark}/${bytes}/`, rounds);
  const encoder = new Series(benchmark, 'GB/s');
  const memcpy = new Series('memcpy', 'GB/s');
  const speedRatio = new Series('encoder / memcpy', '×');
  for (const run of runs) {
    encoder.add(run.bytes_per_second / 1e9);
    memcpy.add(run['memcpy_GB/s']);
    speedRatio.add(run.x_memcpy);
  }
  return { encoder, memcpy, speedRatio };
}

function timeBase64Command(file) {
  const started = performance.now();
  const result = spawnSync('base64', ['-w0', file], { stdio: ['ignore', 'ignore', 'inherit'] });
  if (result.status !== 0) throw new Error(`base64 -w0 failed with status ${result.status}`);
  return performance.now() - started;
}

/**
 * read_file_as_base64 (one repetition of its benchmark per round, its file in the page cache) against
 * `base64 -w0 FILE > /dev/null`, alternating, in MB/s of input.
 */
function measureCommand(coreBench, rounds) {
  const folder = fs.mkdtempSync(path.join(os.tmpdir(), 'corvina-bench-base64-'));
  const file = path.join(folder, 'input.bin');
  fs.writeFileSync(file, crypto.randomBytes(COMMAND_FILE_BYTES));
  const command = new Series('read_file_as_base64', 'MB/s');
  const gnu = new Series('base64 -w0', 'MB/s');
  try {
    timeBase64Command(file); // warm-up: the file into the page cache
    for (let round = 0; round < rounds; round++) {
      const [run] = runBenchmarks(coreBench, `^BM_ReadFileAsBase64/${COMMAND_FILE_BYTES}`, 1);
      command.add(COMMAND_FILE_BYTES / microseconds(run));
      gnu.add(COMMAND_FILE_BYTES / (timeBase64Command(file) * 1000));
    }
  } finally {
    fs.rmSync(folder, { recursive: true, force: true });
  }
  return { command, gnu };
}

/** Microseconds per request for the index page. */
function measurePageRequest(coreBench, rounds) {
  const request = new Series('page request', 'µs');
  for (const run of runBenchmarks(coreBench, '^BM_PageRequestIndex$', rounds)) request.add(microseconds(run));
  return request;
}

module.exports = { measureEncoder, measureCommand, measurePageRequest, MEBIBYTE };
