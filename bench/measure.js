'use strict';
// Takes every measurement, each side by side with its peer, and prints one table ending with "goals met: N of M".
//   node bench/measure.js RELEASE_BUILD_DIR     (under a display; bench/run does all of it)
// CORVINA_BENCH_ROUNDS sets the number of counted runs per figure (default 5); CORVINA_BENCH_ONLY=N takes only
// the measurements whose row numbers start with N (1: the start-up phases and start to page shown).
const fs = require('node:fs');
const os = require('node:os');
const path = require('node:path');
const { measureStartup } = require('./startup');
const { traceStartup, renderPhases } = require('./startup-trace');
const { measureBridge } = require('./bridge');
const { measureIntake } = require('./intake');
const { measureEncoder, measureCommand, measurePageRequest, MEBIBYTE } = require('./core');
const { measureSpeech } = require('./speech');
const { Table } = require('./lib/table');
const { atMost, atLeast, below } = require('./lib/goals');

if (process.argv.length !== 3) {
  process.stderr.write('usage: node bench/measure.js RELEASE_BUILD_DIR\n');
  process.exit(2);
}
const releaseDir = path.resolve(process.argv[2]);
const rounds = Number(process.env.CORVINA_BENCH_ROUNDS ?? 5);
const only = process.env.CORVINA_BENCH_ONLY ?? '';
const pageFile = path.join(__dirname, '..', 'dist', 'index.html');
const binaries = {
  corvina: path.join(releaseDir, 'shell', 'corvina-ui'),
  automation: path.join(releaseDir, 'shell', 'corvina-ui-automation'),
  coreBench: path.join(releaseDir, 'shell', 'bench', 'corvina-core-bench'),
  intakeBench: path.join(releaseDir, 'shell', 'bench', 'corvina-intake-bench'),
  speechBench: path.join(releaseDir, 'speech-server', 'bench', 'corvina-speech-bench'),
};

// The processors this run may use (fewer than the machine's under taskset): start-up overlaps its processes, so
// its figures differ with the count, and the goal holds for any.
const cores = os.availableParallelism();

const GOALS = {
  loadWall: atMost(1.0, 'Chromium'),
  loadWallStretch: atMost(0.8, 'Chromium, any core count'),
  loadCpu: atMost(0.6, 'MiniBrowser'),
  anonymousMemory: atMost(0.45, 'Chromium'),
  encoder: atLeast(0.3, 'memcpy'),
  command: atLeast(3.0, 'base64 -w0'),
  intake: atMost(1.5, 'FileReader'),
  pageRequest: below(100, 'µs'),
};

const table = new Table();
let failures = 0;

/** Runs one measurement; if it fails, its rows say why and their goals count as not met. */
async function section(title, goals, measure) {
  if (!title.startsWith(only)) return;
  process.stderr.write(`measuring: ${title}\n`);
  try {
    await measure();
  } catch (error) {
    failures++;
    process.stderr.write(`${title}: ${error.stack ?? error}\n`);
    table.addMissing({ measure: title, reason: error.message.split('\n')[0], goals });
  }
}

function requireFile(file) {
  if (!fs.existsSync(file)) throw new Error(`${path.relative(process.cwd(), file)} was not built`);
  return file;
}

async function main() {
  const started = performance.now();
  let phases = '';
  await section('1 start-up phases', [], async () => {
    phases = renderPhases(await traceStartup({ corvinaBinary: requireFile(binaries.corvina) }));
  });

  const startupGoals = [GOALS.loadWall, GOALS.loadWallStretch, GOALS.loadCpu, GOALS.anonymousMemory];
  await section('1-2 start to page shown, memory', startupGoals, async () => {
    const results = await measureStartup({ corvinaBinary: requireFile(binaries.corvina), pageFile, rounds });
    const corvina = results.get('Corvina');
    const miniBrowser = results.get('MiniBrowser');
    const chromium = results.get('Chromium');
    // Each figure against its peers, with the goal that applies against each (none: shown for comparison).
    const rows = [
      [`1 start to page shown, wall time, ${cores} cores`, 'wall',
        [[miniBrowser, null], [chromium, GOALS.loadWall], [chromium, GOALS.loadWallStretch]]],
      ['1 start to page shown, CPU time of all processes', 'cpu', [[miniBrowser, GOALS.loadCpu], [chromium, null]]],
      ['2 RSS of all processes 2 s after load', 'rss', [[miniBrowser, null], [chromium, null]]],
      ['2 PSS of all processes 2 s after load', 'pss', [[miniBrowser, null], [chromium, null]]],
      ['2 anonymous memory 2 s after load', 'anonymous', [[miniBrowser, null], [chromium, GOALS.anonymousMemory]]],
    ];
    for (const [measure, figure, against] of rows) {
      for (const [peer, goal] of against) table.add({ measure, subject: corvina[figure], peer: peer[figure], goal });
    }
    const counts = [...results].map(([name, series]) => `${name} ${series.processes}`).join(', ');
    process.stderr.write(`processes counted: ${counts}\n`);
  });

  await section('3 base64 encoder against memcpy', [GOALS.encoder], async () => {
    const coreBench = requireFile(binaries.coreBench);
    for (const [benchmark, label] of [['BM_Base64Avx2', 'AVX2'], ['BM_Base64Portable', 'portable']]) {
      for (const mebibytes of [1, 64]) {
        const { encoder, memcpy, speedRatio } = measureEncoder(coreBench, benchmark, mebibytes * MEBIBYTE, rounds);
        const goal = label === 'AVX2' && mebibytes === 1 ? GOALS.encoder : null;
        table.add({ measure: `3 base64 encoder (${label}), ${mebibytes} MiB`, subject: encoder, peer: memcpy,
          ratio: speedRatio.median, goal });
      }
    }
  });

  await section('3 read_file_as_base64, 64 MiB file', [GOALS.command], async () => {
    const { command, gnu } = measureCommand(requireFile(binaries.coreBench), rounds);
    table.add({ measure: '3 read_file_as_base64, 64 MiB file', subject: command, peer: gnu, goal: GOALS.command });
  });

  // A dropped or opened file goes to the page as the engine's own File of the file on disk, which the page reads
  // once, with its own reader.
  await section('4 30 MB file dropped or opened, read by the page', [GOALS.intake], async () => {
    const { intake, fileReader } = measureIntake({ intakeBench: requireFile(binaries.intakeBench), rounds });
    table.add({ measure: '4 30 MB file dropped or opened, read by the page', subject: intake, peer: fileReader,
      goal: GOALS.intake });
  });

  // A figure without a goal: no file the user drops or opens takes this way (the row above), and the bridge's
  // answer crosses the engine's IPC as one string, which nothing on the shell's side removes.
  await section('4 30 MB file reaching the page', [], async () => {
    const { bridge, fileReader } = await measureBridge({ automationBinary: requireFile(binaries.automation), rounds });
    table.add({ measure: '4 30 MB file reaching the page: bridge', subject: bridge, peer: fileReader });
  });

  await section('5 page-store request', [GOALS.pageRequest], async () => {
    const request = measurePageRequest(requireFile(binaries.coreBench), rounds);
    table.add({ measure: '5 page-store request, index page', subject: request, goal: GOALS.pageRequest });
  });

  await measureSpeech({ program: binaries.speechBench, table, section, requireFile });

  process.stderr.write(`measured in ${Math.round((performance.now() - started) / 1000)} s\n`);
  if (phases) process.stdout.write(`Corvina's start-up phases (one traced start, ms after the program started):\n${phases}\n\n`);
  process.stdout.write(`${table.render()}\n`);
  process.exitCode = failures ? 1 : 0;
}

main().catch((error) => {
  process.stderr.write(`${error.stack ?? error}\n`);
  process.exitCode = 1;
});
