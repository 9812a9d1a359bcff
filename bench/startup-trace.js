'use strict';
// Where Corvina's start-up time goes: one start under strace, which follows every process the program starts
// but stops only at the system calls that mark a phase (a seccomp filter keeps the others at full speed):
// program start, the display connection, the accessibility bus, the sandbox check (one run of bubblewrap),
// the network process starting, bubblewrap starting for the web process and the web process itself,
// the web process reaching the display, and the page's first request to the speech server, which is the
// moment the timed runs call "page shown". The phases are offsets from the program's start; strace's own
// stops make them a little later than in an untraced start, so they tell the order and the gaps, while the
// timed rounds give the figures.
const fs = require('node:fs');
const os = require('node:os');
const path = require('node:path');
const { spawn } = require('node:child_process');
const { FakeSpeechServer } = require('../tests/support/fake-speech-server');
const { end } = require('./lib/launch');

const PAGE_SERVER_PORT = 8000;
const TRACE_LIMIT_MS = 30000;

// strace lines: "PID SECONDS.MICROS call(arguments) = result".
const LINE = /^(\d+)\s+(\d+\.\d+)\s+(\w+)\((.*)$/;

// execve's first argument: the program that runs.
const WEB_PROCESS = /^"[^"]*\/WebKitWebProcess"/;
const BUBBLEWRAP = /^"[^"]*\/bwrap"/;

const PHASES = [
  { name: 'program started', match: (call, args, first) => call === 'execve' && first },
  // WebKit hands bubblewrap its arguments through a file descriptor ("--args N"), the shell's sandbox check
  // on the command line.
  { name: 'sandbox check started (bubblewrap)', match: (call, args) => call === 'execve' && BUBBLEWRAP.test(args) && !args.includes('"--args"') },
  { name: 'network process started', match: (call, args) => call === 'execve' && args.includes('WebKitNetworkProcess') },
  { name: 'bubblewrap started for the web process', match: (call, args) => call === 'execve' && BUBBLEWRAP.test(args) && args.includes('"--args"') },
  { name: 'web process started', match: (call, args) => call === 'execve' && WEB_PROCESS.test(args) },
  { name: 'display connected (UI process)', match: (call, args, _, pid, root) => pid === root && isDisplay(call, args) },
  { name: 'session/accessibility bus asked (UI process)', match: (call, args, _, pid, root) => pid === root && isBus(call, args) },
  { name: 'display connected (web process)', match: (call, args, _, pid, root, roles) => roles.get(pid) === 'web' && isDisplay(call, args) },
  { name: "page's first request to the speech server", match: (call, args) => call === 'connect' && args.includes(`htons(${PAGE_SERVER_PORT})`) },
];

function isDisplay(call, args) {
  return call === 'connect' && (args.includes('.X11-unix') || /wayland-|WAYLAND/.test(args));
}

function isBus(call, args) {
  return call === 'connect' && /dbus|bus"/.test(args) && !args.includes('.X11-unix');
}

/** The first time each phase was seen, in ms after the program started, in the order they happened. */
function phasesOf(traceText) {
  const roles = new Map();
  const seen = new Map();
  let root = null;
  let start = null;
  for (const line of traceText.split('\n')) {
    const parts = line.match(LINE);
    if (!parts) continue;
    const [, pidText, secondsText, call, args] = parts;
    const pid = Number(pidText);
    const at = Number(secondsText) * 1000;
    const first = root === null;
    if (first) {
      root = pid;
      start = at;
    }
    if (call === 'execve' && WEB_PROCESS.test(args)) roles.set(pid, 'web');
    for (const phase of PHASES) {
      if (!seen.has(phase.name) && phase.match(call, args, first, pid, root, roles)) seen.set(phase.name, at - start);
    }
  }
  return [...seen].map(([name, ms]) => ({ name, ms })).sort((a, b) => a.ms - b.ms);
}

/** Starts Corvina once under strace and answers its start-up phases. */
async function traceStartup({ corvinaBinary }) {
  const home = fs.mkdtempSync(path.join(os.tmpdir(), 'corvina-bench-trace-'));
  const traceFile = path.join(home, 'trace');
  const env = { ...process.env, XDG_CONFIG_HOME: `${home}/config`, XDG_DATA_HOME: `${home}/data`, XDG_CACHE_HOME: `${home}/cache` };
  const server = await FakeSpeechServer.start({ port: PAGE_SERVER_PORT });
  const child = spawn('strace', ['-f', '--seccomp-bpf', '-ttt', '-qq', '-e', 'trace=execve,connect', '-e', 'signal=none',
    '-o', traceFile, corvinaBinary], { detached: true, stdio: 'ignore', env });
  try {
    await Promise.race([
      server.waitForRequests('GET', '/health', 1),
      new Promise((_, reject) => setTimeout(() => reject(new Error('the traced start showed no page within 30 s')), TRACE_LIMIT_MS)),
      new Promise((_, reject) => child.once('exit', (code) => reject(new Error(`strace ended early (status ${code})`)))),
    ]);
  } finally {
    await end(child);
    await server.close();
  }
  const phases = phasesOf(fs.readFileSync(traceFile, 'utf8'));
  fs.rmSync(home, { recursive: true, force: true });
  return phases;
}

/** The phases as lines of text, each with its offset and the gap since the phase before. */
function renderPhases(phases) {
  const width = Math.max(...phases.map((phase) => phase.name.length));
  let previous = 0;
  return phases.map(({ name, ms }) => {
    const line = `  ${name.padEnd(width)}  ${ms.toFixed(0).padStart(5)} ms  (+${(ms - previous).toFixed(0)})`;
    previous = ms;
    return line;
  }).join('\n');
}

module.exports = { traceStartup, phasesOf, renderPhases };
