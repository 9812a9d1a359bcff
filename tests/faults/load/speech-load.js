'use strict';
/**
 * The real speech server under a burst from this second process on loopback: four times as many syntheses at
 * once as it has places for (running + waiting jobs) while /health is polled steadily. The server runs with
 * --jobs 8, as on a large machine, whatever the cores here. Prints the figures against their goals: no answer
 * but 200 or 503 (the server's refusal beyond its places), every 503 with Retry-After, /health p99 under 50 ms
 * and max under 100 ms, and the server's memory back within 10 % of idle a few seconds after the burst.
 * /health is polled from a process of its own (the goal) and, for comparison, from this one, whose event loop
 * also builds and sends the burst and so adds its own delays. Then 16 bodies of 64 MiB at once against the memory
 * bound, and last a connection flood against a server of its own (also --jobs 8, with a client timeout longer than
 * the flood, so that what it closes it closes to make room): tens of thousands of idle connections, each holding
 * half a request head, from processes of their own, more than the server's descriptor limit lets it hold;
 * /health from new connections is to be answered within 100 ms throughout, a synthesis gets 200 or 503, and the
 * connections the server lets go are the oldest.
 *
 * Usage: node tests/faults/load/speech-load.js [BUILD_DIR]     (default build/dev, or $CORVINA_BUILD_DIR)
 *   CORVINA_LOAD_SYNTHESES=N   syntheses in the burst (default 4 x (running + waiting) = 64)
 *   CORVINA_LOAD_FLOOD=N       idle connections in the flood (default 25000, under the 28000 ports of one
 *                              loopback source address; 0 leaves the flood out)
 * Exit status 1 only when the run cannot measure; a missed goal is reported in the table.
 */
const fs = require('node:fs');
const { fork } = require('node:child_process');
const path = require('node:path');
const { makeWav } = require('../../support/fake-speech-server');
const { pollHealth } = require('./health-poller');

if (process.argv[2]) process.env.CORVINA_BUILD_DIR = path.resolve(process.argv[2]);
const { SpeechServerProcess } = require('../../support/speech-server-process');

const HEAVY_JOBS = 8;
// The server's sizing rule: as many jobs wait as run.
const PLACES = 2 * HEAVY_JOBS;
const SYNTHESES = Number(process.env.CORVINA_LOAD_SYNTHESES ?? 4 * PLACES);
const HEALTH_EVERY_MS = 50;
const HEALTH_P99_GOAL_MS = 50;
const HEALTH_MAX_GOAL_MS = 100;
const SETTLE_MS = 5000;
const MEMORY_GOAL_SHARE = 0.1;

const FLOOD_CONNECTIONS = Number(process.env.CORVINA_LOAD_FLOOD ?? 25000);
// Connections per holding process: a process may hold fewer descriptors than the flood needs.
const FLOOD_PER_PROCESS = 10000;
const FLOOD_CLIENT_TIMEOUT_SECONDS = 600;
const FLOOD_POLL_MS = 5000;
const FLOOD_HEALTH_GOAL_MS = 100;

/**
 * Starts polling /health from a process of its own (`fresh`: each poll on a new connection); once it polls,
 * resolves to a function that stops it and gives its figures.
 */
function pollHealthApart(url, fresh = false) {
  const poller = fork(path.join(__dirname, 'health-poller.js'), [url, String(HEALTH_EVERY_MS), ...(fresh ? ['fresh'] : [])]);
  const ended = new Promise((resolve, reject) =>
    poller.once('exit', (code) => reject(new Error(`the /health poller ended (${code}) before reporting`))),
  );
  const next = () => Promise.race([new Promise((resolve) => poller.once('message', resolve)), ended]);
  return next().then(() => () => {
    poller.send('stop');
    return next();
  });
}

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
  }).catch((error) => ({ status: `transport: ${error.cause?.code ?? error.message}`, headers: new Headers() }));
  if (typeof answer.status === 'number') await answer.arrayBuffer();
  return { status: answer.status, retryAfter: answer.headers.get('retry-after'), ms: performance.now() - started };
}

// Large bodies: this many clients at once, each sending a body just under the server's default limit.
const BIG_BODY_CLIENTS = 16;
const BODY_LIMIT_BYTES = 64 << 20;

/** Sends BIG_BODY_CLIENTS bodies of almost BODY_LIMIT_BYTES at once; returns their statuses and the peak memory. */
async function sendBigBodies(url, pid) {
  const body = Buffer.from(`{"text":"Hello.","reference_audio_base64":"${'A'.repeat(BODY_LIMIT_BYTES - 1024)}"}`);
  const started = performance.now();
  let peak = residentBytes(pid);
  const sampler = setInterval(() => (peak = Math.max(peak, residentBytes(pid))), 20);
  const statuses = await Promise.all(
    Array.from({ length: BIG_BODY_CLIENTS }, () =>
      fetch(`${url}/v1/speech`, { method: 'POST', headers: { 'Content-Type': 'application/json' }, body })
        .then(async (answer) => (await answer.arrayBuffer(), answer.status))
        .catch((error) => `transport: ${error.cause?.code ?? error.message}`),
    ),
  );
  clearInterval(sampler);
  return { statuses, peak, ms: performance.now() - started };
}

const nextMessage = (child) =>
  new Promise((resolve, reject) => {
    child.once('message', resolve);
    child.once('exit', (code) => reject(new Error(`a flood holder ended (${code}) before reporting`)));
  });
const openDescriptors = (pid) => fs.readdirSync(`/proc/${pid}/fd`).length;

/**
 * Floods the server with FLOOD_CONNECTIONS idle half-head connections, oldest from the first holding process;
 * polls /health from new connections meanwhile and sends one synthesis; answers the figures.
 */
async function flood(server) {
  const holders = [];
  const opened = [];
  const started = performance.now();
  try {
    for (let first = 0; first < FLOOD_CONNECTIONS; first += FLOOD_PER_PROCESS) {
      const count = Math.min(FLOOD_PER_PROCESS, FLOOD_CONNECTIONS - first);
      const holder = fork(path.join(__dirname, 'flood-holder.js'), [String(server.port), String(count)]);
      holders.push(holder);
      opened.push(await nextMessage(holder)); // one after another, so that the first holder's are the oldest
    }
    const openMs = performance.now() - started;
    await new Promise((resolve) => setTimeout(resolve, 1000));
    const stopApart = await pollHealthApart(server.url, true);
    await new Promise((resolve) => setTimeout(resolve, FLOOD_POLL_MS / 2));
    const synthesis = await synthesise(server.url, 0);
    await new Promise((resolve) => setTimeout(resolve, FLOOD_POLL_MS / 2));
    const health = await stopApart();
    const descriptors = openDescriptors(server.pid);
    const resident = residentBytes(server.pid);
    const reports = [];
    for (const holder of holders) {
      const report = nextMessage(holder);
      holder.send('report');
      reports.push(await report);
    }
    return { opened, openMs, health, synthesis, descriptors, resident, reports };
  } finally {
    for (const holder of holders) if (holder.connected) holder.send('stop');
  }
}

const quantile = (sorted, q) => sorted[Math.min(sorted.length - 1, Math.floor(q * sorted.length))];
const mib = (bytes) => (bytes / (1 << 20)).toFixed(1);

function floodRows({ opened, openMs, health, synthesis, descriptors, resident, reports, log }) {
  const most = Number(log.match(/at most (\d+) connections held/)?.[1] ?? NaN);
  const sorted = [...health.latencies].sort((a, b) => a - b);
  const max = sorted.at(-1) ?? Infinity;
  const inversions = reports.reduce((sum, { inversions: count }) => sum + count, 0);
  // Across holders too: none may have lost a connection while an older holder still has one open.
  const holderOrder = reports.every(({ closed }, i) => i === 0 || closed === 0 || reports[i - 1].closed === opened[i - 1].opened);
  const refused = opened.reduce((sum, { failed }) => sum + failed, 0);
  return [
    [`flood: idle half-head connections opened (refused)`, `${opened.reduce((sum, { opened: n }) => sum + n, 0)} (${refused}) in ${(openMs / 1000).toFixed(1)} s`, refused === 0 ? 'met' : 'MISSED'],
    ['  connections the server holds at most / descriptors open', `${most} / ${descriptors}`, ''],
    [`  closed by the server, per ${FLOOD_PER_PROCESS} opened (oldest first)`, reports.map(({ closed }) => closed).join(' / '), inversions === 0 && holderOrder ? 'met' : 'MISSED'],
    [`  /health from new connections meanwhile: p50 / p99 / max (goal max < ${FLOOD_HEALTH_GOAL_MS})`, `${quantile(sorted, 0.5).toFixed(1)} / ${quantile(sorted, 0.99).toFixed(1)} / ${max.toFixed(1)} ms, ${health.latencies.length} polls, ${health.failures.length} failures`, max < FLOOD_HEALTH_GOAL_MS && health.failures.length === 0 ? 'met' : 'MISSED'],
    ['  a synthesis meanwhile', String(synthesis.status), synthesis.status === 200 || synthesis.status === 503 ? 'met' : 'MISSED'],
    ['  server memory with the flood held', `${mib(resident)} MiB`, ''],
  ];
}

async function main() {
  const server = await SpeechServerProcess.start({ jobs: HEAVY_JOBS });
  try {
    // One synthesis first, so that voices and models loaded on first use count as idle memory.
    await synthesise(server.url, 0);
    await new Promise((resolve) => setTimeout(resolve, 1000));
    const idle = residentBytes(server.pid);

    const stopped = { done: false };
    const stopApart = await pollHealthApart(server.url);
    const health = pollHealth(server.url, HEALTH_EVERY_MS, stopped);
    const started = performance.now();
    let peak = idle;
    const sampler = setInterval(() => (peak = Math.max(peak, residentBytes(server.pid))), 100);
    const results = await Promise.all(Array.from({ length: SYNTHESES }, (_, i) => synthesise(server.url, i + 1)));
    const burstMs = performance.now() - started;
    stopped.done = true;
    clearInterval(sampler);
    const { latencies, failures } = await stopApart();
    const local = await health;

    await new Promise((resolve) => setTimeout(resolve, SETTLE_MS));
    const settled = residentBytes(server.pid);

    const big = await sendBigBodies(server.url, server.pid);
    await new Promise((resolve) => setTimeout(resolve, SETTLE_MS));
    const afterBig = residentBytes(server.pid);
    let flooded = null;
    if (FLOOD_CONNECTIONS > 0) {
      const floodServer = await SpeechServerProcess.start({ jobs: HEAVY_JOBS, clientTimeout: FLOOD_CLIENT_TIMEOUT_SECONDS });
      try {
        flooded = { ...(await flood(floodServer)), log: floodServer.log };
      } finally {
        await floodServer.stop();
      }
    }
    // Each admitted request holds, for a moment, its body, the parsed record and the decoded audio.
    const bigBound = settled + PLACES * 4 * BODY_LIMIT_BYTES;
    const bigByStatus = new Map();
    for (const status of big.statuses) bigByStatus.set(status, (bigByStatus.get(status) ?? 0) + 1);

    const byStatus = new Map();
    for (const { status } of results) byStatus.set(status, (byStatus.get(status) ?? 0) + 1);
    const errors = results.filter(({ status }) => status !== 200 && status !== 503);
    const refusals = results.filter(({ status }) => status === 503);
    const refusalsWithoutRetry = refusals.filter(({ retryAfter }) => !retryAfter);
    const sorted = [...latencies].sort((a, b) => a - b);
    const sortedLocal = [...local.latencies].sort((a, b) => a - b);
    const served = results.filter(({ status }) => status === 200).map(({ ms }) => ms).sort((a, b) => a - b);
    const memoryBack = settled <= idle * (1 + MEMORY_GOAL_SHARE);
    const healthMax = sorted.at(-1) ?? Infinity;
    const healthP99 = quantile(sorted, 0.99);

    const rows = [
      ['syntheses sent at once', String(SYNTHESES), ''],
      ['heavy jobs at once (--jobs) / places', `${HEAVY_JOBS} / ${PLACES}`, ''],
      ['answers by status', [...byStatus].map(([status, count]) => `${status}: ${count}`).join(', '), ''],
      ['answers other than 200/503', String(errors.length), errors.length === 0 ? 'met' : 'MISSED'],
      ['503 answers without Retry-After', `${refusalsWithoutRetry.length} of ${refusals.length}`, refusalsWithoutRetry.length === 0 ? 'met' : 'MISSED'],
      ['burst duration', `${(burstMs / 1000).toFixed(1)} s`, ''],
      ['synthesis time p50 / max (served)', served.length ? `${(quantile(served, 0.5) / 1000).toFixed(1)} s / ${(served.at(-1) / 1000).toFixed(1)} s` : '-', ''],
      ['/health polls during the burst (own process)', String(latencies.length), ''],
      ['/health p50 / p99 / max (goal p99 < 50, max < 100)', `${quantile(sorted, 0.5).toFixed(1)} / ${healthP99.toFixed(1)} / ${healthMax.toFixed(1)} ms`, healthP99 < HEALTH_P99_GOAL_MS && healthMax < HEALTH_MAX_GOAL_MS && failures.length === 0 ? 'met' : 'MISSED'],
      ['/health failures', String(failures.length), ''],
      ['  polled from the burst\'s process: p50 / p99 / max', `${quantile(sortedLocal, 0.5).toFixed(1)} / ${quantile(sortedLocal, 0.99).toFixed(1)} / ${(sortedLocal.at(-1) ?? Infinity).toFixed(1)} ms, ${local.failures.length} failures`, ''],
      [`${BIG_BODY_CLIENTS} clients x 64 MiB bodies: answers`, `${[...bigByStatus].map(([status, count]) => `${status}: ${count}`).join(', ')} in ${(big.ms / 1000).toFixed(1)} s`, ''],
      [`  memory before / peak / after (bound ${mib(bigBound)} MiB)`, `${mib(settled)} / ${mib(big.peak)} / ${mib(afterBig)} MiB`, big.peak <= bigBound && afterBig <= idle * (1 + MEMORY_GOAL_SHARE) ? 'met' : 'MISSED'],
      ['server memory idle / peak / after (goal within 10 %)', `${mib(idle)} / ${mib(peak)} / ${mib(settled)} MiB (${(((settled - idle) / idle) * 100).toFixed(1)} %)`, memoryBack ? 'met' : 'MISSED'],
    ];
    if (flooded) rows.push(...floodRows(flooded));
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
