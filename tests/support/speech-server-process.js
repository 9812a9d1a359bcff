'use strict';
/**
 * The real speech server (corvina-speech-server from the build folder) as a child process on a free or given
 * loopback port, started and stopped by the tests that need the real server and by the load run.
 *
 *   const server = await SpeechServerProcess.start({ allowOrigin: 'http://127.0.0.1:1234' });   // also jobs, clientTimeout
 *                                                     // and engine ('classical' unless given: no model download)
 *   server.url, server.port, server.pid
 *   server.heavyJobSeconds()                          // processor time its heavy-job workers have used
 *   server.kill('SIGKILL'); await server.exited;     // { code, signal }
 *   const again = await SpeechServerProcess.start({ port: server.port, ... });
 */
const { spawn } = require('node:child_process');
const { builtProgram } = require('./build-output');
const { threadStats } = require('./process-tree');

// Loading the recognition model takes a few seconds on a busy machine.
const START_LIMIT_MS = 90000;
// The server's job threads (which read heavy requests and run the engines) are the threads at this niceness.
const HEAVY_JOB_NICENESS = 10;
const CLOCK_TICKS_PER_SECOND = 100;

class SpeechServerProcess {
  static async start({ port = 0, allowOrigin, jobs = 1, clientTimeout, engine = 'classical' } = {}) {
    const args = ['--host', '127.0.0.1', '--port', String(port), '--jobs', String(jobs), '--engine', engine];
    if (allowOrigin) args.push('--allow-origin', allowOrigin);
    if (clientTimeout) args.push('--client-timeout', String(clientTimeout));
    const program = builtProgram('speech-server', 'corvina-speech-server');
    const child = spawn(program, args, { stdio: ['ignore', 'ignore', 'pipe'] });
    const server = new SpeechServerProcess(child);
    await server.listening();
    return server;
  }

  constructor(child) {
    this.child = child;
    this.pid = child.pid;
    this.log = '';
    this.exited = new Promise((resolve) => child.once('exit', (code, signal) => resolve({ code, signal })));
    child.stderr.setEncoding('utf8');
    child.stderr.on('data', (text) => (this.log += text));
  }

  listening() {
    return new Promise((resolve, reject) => {
      const limit = setTimeout(() => {
        this.kill('SIGKILL');
        reject(new Error(`the speech server did not start listening; its log:\n${this.log}`));
      }, START_LIMIT_MS);
      const check = () => {
        const match = this.log.match(/listening on (http:\/\/127\.0\.0\.1:(\d+))/);
        if (!match) return;
        clearTimeout(limit);
        this.child.stderr.off('data', check);
        [this.url, this.port] = [match[1], Number(match[2])];
        resolve();
      };
      this.child.stderr.on('data', check);
      this.exited.then(({ code, signal }) => {
        clearTimeout(limit);
        reject(new Error(`the speech server ended (${code ?? signal}) before listening; its log:\n${this.log}`));
      });
    });
  }

  /** Processor time (user + system, in seconds) used so far by the threads that read and run transcriptions and syntheses. */
  heavyJobSeconds() {
    let ticks = 0;
    // fields[0] is stat's field 3 (state); utime is field 14, stime 15, nice 19.
    for (const fields of threadStats(this.pid)) {
      if (Number(fields[16]) === HEAVY_JOB_NICENESS) ticks += Number(fields[11]) + Number(fields[12]);
    }
    return ticks / CLOCK_TICKS_PER_SECOND;
  }

  /** Waits until the log holds a line that `matches` takes: a request is logged just after its answer is sent. */
  async logged(matches, { limitMs = 10000 } = {}) {
    const deadline = Date.now() + limitMs;
    while (!this.log.split('\n').some(matches)) {
      if (Date.now() > deadline) return false;
      await new Promise((resolve) => setTimeout(resolve, 50));
    }
    return true;
  }

  kill(signal = 'SIGTERM') {
    if (this.child.exitCode === null && this.child.signalCode === null) this.child.kill(signal);
  }

  /** Ends the server (SIGTERM) and waits for it. */
  async stop() {
    this.kill('SIGTERM');
    return this.exited;
  }
}

module.exports = { SpeechServerProcess };
