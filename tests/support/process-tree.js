'use strict';
// Processes and what they cost, read from /proc: the processes below one, whether each still runs, their
// CPU time, memory and connections. Shared by the tests and the benchmarks.
const fs = require('node:fs');
const { execFileSync } = require('node:child_process');

const CLOCK_TICKS_PER_SECOND = Number(execFileSync('getconf', ['CLK_TCK']).toString().trim());

// The fields of a /proc stat file after the command name, which may itself hold spaces and parentheses; null
// once the process or thread has ended (ENOENT, or ESRCH when it ends while the file is read).
function statFieldsAt(file) {
  try {
    const stat = fs.readFileSync(file, 'utf8');
    return stat.slice(stat.lastIndexOf(')') + 2).split(' ');
  } catch {
    return null;
  }
}

const statFields = (pid) => statFieldsAt(`/proc/${pid}/stat`);

/** The stat fields (from field 3, the state, on) of each thread of `pid` that still runs. */
function threadStats(pid) {
  let tasks;
  try {
    tasks = fs.readdirSync(`/proc/${pid}/task`);
  } catch {
    return [];
  }
  return tasks.map((task) => statFieldsAt(`/proc/${pid}/task/${task}/stat`)).filter(Boolean);
}

/** The pids of the processes that `pid` started; none once it has ended. */
function children(pid) {
  let tasks;
  try {
    tasks = fs.readdirSync(`/proc/${pid}/task`);
  } catch {
    return [];
  }
  return tasks.flatMap((task) => {
    try {
      return fs.readFileSync(`/proc/${pid}/task/${task}/children`, 'utf8').split(/\s+/).filter(Boolean).map(Number);
    } catch {
      return []; // the thread has ended
    }
  });
}

/** The pids of every process below `pid`, deepest first. */
function descendants(pid) {
  return children(pid).flatMap((child) => [...descendants(child), child]);
}

/** The command line of `pid` (arguments separated by NUL), or null once it has ended. */
function commandLine(pid) {
  try {
    return fs.readFileSync(`/proc/${pid}/cmdline`, 'utf8');
  } catch {
    return null;
  }
}

/** Whether `pid` runs: it exists and is not a zombie waiting for its parent. */
function isRunning(pid) {
  const fields = statFields(pid);
  return fields !== null && fields[0] !== 'Z';
}

/**
 * `root` and every live process below it, plus every process still in the session `root` leads (a program
 * that re-executes itself and exits leaves its successor orphaned, but in the same session).
 */
function processTree(root) {
  const children = new Map();
  const tree = [root];
  for (const entry of fs.readdirSync('/proc')) {
    if (!/^\d+$/.test(entry)) continue;
    const fields = statFields(entry);
    if (!fields) continue;
    const [pid, parent, session] = [Number(entry), Number(fields[1]), Number(fields[3])];
    if (session === root && pid !== root) tree.push(pid);
    if (!children.has(parent)) children.set(parent, []);
    children.get(parent).push(pid);
  }
  const seen = new Set();
  for (let i = 0; i < tree.length; i++) {
    if (seen.has(tree[i])) continue;
    seen.add(tree[i]);
    tree.push(...(children.get(tree[i]) ?? []));
  }
  return [...seen];
}

/**
 * User plus system CPU seconds of the processes, including their children that have ended and been waited
 * for (cutime, cstime), so short-lived helpers count too.
 */
function cpuSeconds(pids) {
  let ticks = 0;
  for (const pid of pids) {
    const fields = statFields(pid);
    if (!fields) continue;
    // utime, stime, cutime, cstime are fields 14-17 of stat; fields[0] here is field 3 (state).
    ticks += Number(fields[11]) + Number(fields[12]) + Number(fields[13]) + Number(fields[14]);
  }
  return ticks / CLOCK_TICKS_PER_SECOND;
}

/** Summed Rss, Pss and Anonymous memory of the processes, in MiB, from smaps_rollup. */
function memoryMiB(pids) {
  const total = { rss: 0, pss: 0, anonymous: 0 };
  for (const pid of pids) {
    let rollup;
    try {
      rollup = fs.readFileSync(`/proc/${pid}/smaps_rollup`, 'utf8');
    } catch {
      continue;
    }
    const kib = (name) => Number(new RegExp(`^${name}:\\s+(\\d+) kB`, 'm').exec(rollup)?.[1] ?? 0);
    total.rss += kib('Rss') / 1024;
    total.pss += kib('Pss') / 1024;
    total.anonymous += kib('Anonymous') / 1024;
  }
  return total;
}

/**
 * Whether one of the processes holds the TCP connection from `clientPort` to `serverPort` on this machine,
 * found through the socket's inode in /proc/net/tcp and the processes' open file descriptors.
 */
function holdsConnection(pids, clientPort, serverPort) {
  const hex = (port) => port.toString(16).toUpperCase().padStart(4, '0');
  const row = fs.readFileSync('/proc/net/tcp', 'utf8').split('\n').map((line) => line.trim().split(/\s+/))
    .find((fields) => fields[1]?.endsWith(`:${hex(clientPort)}`) && fields[2]?.endsWith(`:${hex(serverPort)}`));
  if (!row) return false;
  const socket = `socket:[${row[9]}]`;
  return pids.some((pid) => {
    try {
      return fs.readdirSync(`/proc/${pid}/fd`).some((fd) => {
        try {
          return fs.readlinkSync(`/proc/${pid}/fd/${fd}`) === socket;
        } catch {
          return false;
        }
      });
    } catch {
      return false;
    }
  });
}

/** Sends `signal` to the process group led by `pid` (the child was started detached, as its own group). */
function signalGroup(pid, signal) {
  try {
    process.kill(-pid, signal);
  } catch {
    // the group has ended already
  }
}

module.exports = {
  children, descendants, commandLine, isRunning, processTree, threadStats, cpuSeconds, memoryMiB, holdsConnection,
  signalGroup,
};
