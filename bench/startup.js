'use strict';
// Start to page shown, CPU time until then, and memory 2 s later: Corvina against MiniBrowser and Chromium
// showing the same page.
//
// The page-side signal is the page's own start-up request: its script ends by checking the connection to the
// speech server at its built-in address, http://127.0.0.1:8000, once the document has been parsed. The harness
// answers there as a stand-in server and takes the time and the CPU figures of the process tree the moment
// the first request arrives. Every peer loads the same bytes (Corvina from its page store, the others from
// the file the store is built from), so the signal means the same for all of them.
const fs = require('node:fs');
const os = require('node:os');
const path = require('node:path');
const { pathToFileURL } = require('node:url');
const { FakeSpeechServer } = require('../tests/support/fake-speech-server');
const { processTree, cpuSeconds, memoryMiB, holdsConnection } = require('../tests/support/process-tree');
const { launch, end, sleep } = require('./lib/launch');
const { Series } = require('./lib/stats');

const PAGE_SERVER_PORT = 8000;
const MINIBROWSER = '/usr/lib/x86_64-linux-gnu/webkit2gtk-4.1/MiniBrowser';
const CHROMIUM = '/usr/bin/chromium';
const LOAD_TIME_LIMIT_MS = 30000;
const SETTLE_MS = 2000;

function peers(corvinaBinary, pageFile) {
  const pageUrl = pathToFileURL(pageFile).href;
  return [
    { name: 'Corvina', command: corvinaBinary, args: () => [] },
    { name: 'MiniBrowser', command: MINIBROWSER, args: () => [pageUrl] },
    {
      name: 'Chromium',
      command: CHROMIUM,
      // --no-sandbox: Chromium refuses to run as root without it.
      args: (profile) => [
        '--no-sandbox', '--no-first-run', '--no-default-browser-check',
        `--user-data-dir=${profile}`, `--app=${pageUrl}`,
      ],
    },
  ];
}

// Every run starts from empty configuration, data and cache folders: a fresh profile for each peer.
function freshProfile() {
  const home = fs.mkdtempSync(path.join(os.tmpdir(), 'corvina-bench-profile-'));
  const env = { XDG_CONFIG_HOME: `${home}/config`, XDG_DATA_HOME: `${home}/data`, XDG_CACHE_HOME: `${home}/cache` };
  return { home, env };
}

// Resolves with the time and the CPU seconds of `child`'s processes when its page's first request arrives.
// Only a request from the child's own processes counts, not one from the previous peer or another program.
function pageShown(server, peer, child) {
  return new Promise((resolve, reject) => {
    const settle = (outcome) => {
      clearTimeout(timer);
      server.http.off('request', onRequest);
      child.off('exit', onExit);
      child.off('error', onError);
      outcome();
    };
    const timer = setTimeout(() => settle(() => reject(new Error(`${peer.name}: the page sent nothing within 30 s`))),
      LOAD_TIME_LIMIT_MS);
    const onError = (error) => settle(() => reject(error));
    const onExit = (code, signal) =>
      settle(() => reject(new Error(`${peer.name} ended (${signal ?? `status ${code}`}) before its page was shown`)));
    function onRequest(request) {
      const at = performance.now();
      const tree = processTree(child.pid);
      const cpu = cpuSeconds(tree);
      if (holdsConnection(tree, request.socket.remotePort, PAGE_SERVER_PORT)) settle(() => resolve({ at, cpu }));
    }
    server.http.prependListener('request', onRequest);
    child.once('exit', onExit);
    child.once('error', onError);
  });
}

async function measureOnce(peer, server) {
  const profile = freshProfile();
  const started = performance.now();
  const child = launch(peer.command, peer.args(`${profile.home}/chromium`), profile.env);
  try {
    const { at, cpu } = await pageShown(server, peer, child);
    await sleep(SETTLE_MS);
    const pids = processTree(child.pid);
    return { wallMs: at - started, cpuMs: cpu * 1000, memory: memoryMiB(pids), processes: pids.length };
  } finally {
    if (child.pid) await end(child);
    fs.rmSync(profile.home, { recursive: true, force: true });
  }
}

/**
 * Runs the peers in turn, `rounds` times (A B C A B C ...) after one uncounted warm-up round, and returns
 * per peer the series of wall time, CPU time, RSS, PSS and anonymous memory.
 */
async function measureStartup({ corvinaBinary, pageFile, rounds }) {
  const server = await FakeSpeechServer.start({ port: PAGE_SERVER_PORT }).catch((error) => {
    throw new Error(`cannot answer the page at 127.0.0.1:${PAGE_SERVER_PORT} (${error.code}); is a speech server running?`);
  });
  const list = peers(corvinaBinary, pageFile);
  const results = new Map(list.map((peer) => [peer.name, {
    wall: new Series(peer.name, 'ms'),
    cpu: new Series(peer.name, 'ms'),
    rss: new Series(peer.name, 'MiB'),
    pss: new Series(peer.name, 'MiB'),
    anonymous: new Series(peer.name, 'MiB'),
    processes: 0,
  }]));
  try {
    for (let round = 0; round <= rounds; round++) {
      for (const peer of list) {
        const sample = await measureOnce(peer, server);
        if (round === 0) continue; // warm-up: page cache, font cache
        const series = results.get(peer.name);
        series.wall.add(sample.wallMs);
        series.cpu.add(sample.cpuMs);
        series.rss.add(sample.memory.rss);
        series.pss.add(sample.memory.pss);
        series.anonymous.add(sample.memory.anonymous);
        series.processes = Math.max(series.processes, sample.processes);
      }
    }
  } finally {
    await server.close();
  }
  return results;
}

module.exports = { measureStartup };
