'use strict';
/**
 * The real speech server under a bounded burst from this second process on loopback: N syntheses at once while
 * /health is polled steadily. Prints the figures and their goals: no error answers but 503 (the server's
 * refusal when too many heavy jobs wait), /health always under 100 ms, and the server's memory back near its
 * idle level a few seconds after the burst.
 *
 * Usage: node tests/faults/load/speech-load.js [BUILD_DIR]     (default build/dev, or $CORVINA_BUILD_DIR)
 *   CORVINA_LOAD_SYNTHESES=N   syntheses in the burst (default 12)
 * A figure that misses its goal is printed as MISSED; the exit status is 1 only when the run could not measure.
 */
const fs = require('node:fs');
const path = require('node:path');
const { makeWav } = require('../../support/fake-speech-server');

if (process.argv[2]) process.env.CORVINA_BUILD_DIR = path.resolve(process.argv[2]);
const { SpeechServerProcess } = require('../../support/speech-server-process');

const SYNTHESES = Number(process.env.CORVINA_LOAD_SYNTHESES ?? 12);
const HEAVY_JOBS = 2;
const HEALTH_EVERY_MS = 50;
const HEALTH_GOAL_MS = 100;
const SETTLE_MS = 5000;
// Memory counts as back at idle within this much: allocators keep some freed memory for reuse.
const MEMORY_SLACK = { share: 0.25, bytes: 48 << 20 };
const REFUSED_BY_DESIGN = new Set([503]);

const reference = makeWav({ durationMs: 1500, frequency: 180 }).toString('base64');

function residentBytes(pid) {
  const status = fs.readFileSync(`/proc/${pid}/status`, 'utf8');
  return Number(status.match(/VmRSS:\s+(\d+) kB/)[1]) * 1024;
}

async function synthesise(url, index) {
  const started = performance.now();
  const answer = await fetch(`${url}/v1/speech`, {
    method: 'POST',
    headers: { 'Content-Type': 'application/json' },
    body: JSON.stringify({
      text: `Sentence number ${index} of the burst.`,
      prompt_audio_base64: reference,
      prompt_text: 'a low hum',
      reference_audio_base64: reference,
      response_format: 'base64',
    }),
  }).catch((error) => ({ status: `transport: ${error.cause?.code ?? error.message}`, json: () => ({}) }));
  if (typeof answer.status === 'number') await answer.arrayBuffer();
  return { status: answer.status, ms: performance.now() - started };
}

async function pollHealth(url, stopped) {
  const latencies = [];
  const failures = [];
  while (!stopped.done) {
    const started = performance.now();
    try {
      const answer = await fetch(`${url}/health`, { signal: AbortSignal.timeout(5000) });
      await answer.arrayBuffer();
      if (answer.status !== 200) failures.push(answer.status);
    } catch (error) {
      failures.push(error.name);
    }
    latencies.push(performance.now() - started);
    await new Promise((resolve) => setTimeout(resolve, HEALTH_EVERY_MS));
  }
  return { latencies, failures };
}

const quantile = (sorted, q) => sorted[Math.min(sorted.length - 1, Math.floor(q * sorted.length))];
const mib = (bytes) => (bytes / (1 << 20)).toFixed(1);

async function main() {
  const server = await SpeechServerProcess.start({ jobs: HEAVY_JOBS });
  try {
    // One synthesis first, so that voices and models loaded on first use count as idle memory.
    await synthesise(server.url, 0);
    await new Promise((resolve) => setTimeout(resolve, 1000));
    const idle = residentBytes(server.pid);

    const stopped = { done: false };
    const health = pollHealth(server.url, stopped);
    const started = performance.now();
    let peak = idle;
    const sampler = setInterval(() => (peak = Math.max(peak, residentBytes(server.pid))), 100);
    const results = await Promise.all(Array.from({ length: SYNTHESES }, (_, i) => synthesise(server.url, i + 1)));
    const burstMs = performance.now() - started;
    stopped.done = true;
    clearInterval(sampler);
    const { latencies, failures } = await health;

    await new Promise((resolve) => setTimeout(resolve, SETTLE_MS));
    const settled = residentBytes(server.pid);

    const byStatus = new Map();
    for (const { status } of results) byStatus.set(status, (byStatus.get(status) ?? 0) + 1);
    const errors = results.filter(({ status }) => status !== 200 && !REFUSED_BY_DESIGN.has(status));
    const sorted = [...latencies].sort((a, b) => a - b);
    const served = results.filter(({ status }) => status === 200).map(({ ms }) => ms).sort((a, b) => a - b);
    const memoryBack = settled <= Math.max(idle * (1 + MEMORY_SLACK.share), idle + MEMORY_SLACK.bytes);
    const healthMax = sorted.at(-1) ?? Infinity;

    const rows = [
      ['syntheses sent at once', String(SYNTHESES), ''],
      ['heavy jobs at once (--jobs)', String(HEAVY_JOBS), ''],
      ['answers by status', [...byStatus].map(([status, count]) => `${status}: ${count}`).join(', '), ''],
      ['error answers beyond 503', String(errors.length), errors.length === 0 ? 'met' : 'MISSED'],
      ['burst duration', `${(burstMs / 1000).toFixed(1)} s`, ''],
      ['synthesis time p50 / max (served)', served.length ? `${(quantile(served, 0.5) / 1000).toFixed(1)} s / ${(served.at(-1) / 1000).toFixed(1)} s` : '-', ''],
      ['/health polls during the burst', String(latencies.length), ''],
      ['/health p50 / p99 / max', `${quantile(sorted, 0.5).toFixed(1)} / ${quantile(sorted, 0.99).toFixed(1)} / ${healthMax.toFixed(1)} ms`, healthMax < HEALTH_GOAL_MS && failures.length === 0 ? 'met' : 'MISSED'],
      ['/health failures', String(failures.length), ''],
      ['server memory idle / peak / after', `${mib(idle)} / ${mib(peak)} / ${mib(settled)} MiB`, memoryBack ? 'met' : 'MISSED'],
    ];
    const width = Math.max(...rows.map(([name]) => name.length));
    console.log('speech server under load (loopback, second process)');
    for (const [name, value, goal] of rows) console.log(`  ${name.padEnd(width)}  ${value}${goal ? `  [${goal}]` : ''}`);
    const met = rows.filter(([, , goal]) => goal === 'met').length;
    const goals = rows.filter(([, , goal]) => goal).length;
    console.log(`  load goals met: ${met} of ${goals}`);
    // Goals are reported, not enforced: a figure is never a test. Only a run that fails to measure exits 1.
  } finally {
    await server.stop();
  }
}

main().catch((error) => {
  console.error(error);
  process.exitCode = 1;
});
