'use strict';
// Starting a program as its own process group and ending it with everything it started.
const { spawn } = require('node:child_process');
const { processTree, signalGroup } = require('../../tests/support/process-tree');

const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));

function launch(command, args, env) {
  return spawn(command, args, { detached: true, stdio: 'ignore', env: { ...process.env, ...env } });
}

/** Ends `child` and its process tree: SIGTERM to its group, then SIGKILL to whatever is left after 3 s. */
async function end(child) {
  const tree = processTree(child.pid);
  const exited = child.exitCode !== null || child.signalCode !== null
    ? Promise.resolve()
    : new Promise((resolve) => child.once('exit', resolve));
  signalGroup(child.pid, 'SIGTERM');
  await Promise.race([exited, sleep(3000)]);
  signalGroup(child.pid, 'SIGKILL');
  // Helpers that left the group (e.g. by starting their own session) are still ours to end.
  for (const pid of tree) {
    try {
      process.kill(pid, 'SIGKILL');
    } catch {
      // already gone
    }
  }
  await exited;
}

module.exports = { launch, end, sleep };
