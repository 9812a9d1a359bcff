'use strict';
/**
 * A private Wayland compositor for one test: Debian's weston with its headless backend (no screen, no GPU),
 * on a socket in a runtime folder of its own.
 *
 *   const compositor = await WaylandCompositor.start();
 *   compositor.env       // what a client needs: XDG_RUNTIME_DIR, WAYLAND_DISPLAY, GDK_BACKEND=wayland, no DISPLAY
 *   await compositor.stop();
 */
const fs = require('node:fs');
const os = require('node:os');
const path = require('node:path');
const { spawn } = require('node:child_process');
const { sleep } = require('./webdriver');

const START_LIMIT_MS = 10000;
const SOCKET = 'corvina-test';

class WaylandCompositor {
  static async start() {
    const runtime = fs.mkdtempSync(path.join(os.tmpdir(), 'corvina-wayland-'));
    fs.chmodSync(runtime, 0o700);
    const env = { ...process.env, XDG_RUNTIME_DIR: runtime };
    delete env.DISPLAY;
    delete env.WAYLAND_DISPLAY;
    const child = spawn('weston', ['--backend=headless-backend.so', `--socket=${SOCKET}`, '--idle-time=0'], {
      env,
      stdio: ['ignore', 'ignore', 'pipe'],
    });
    const compositor = new WaylandCompositor(child, runtime);
    child.stderr.on('data', (chunk) => (compositor.log += chunk));
    await compositor.waitForSocket();
    return compositor;
  }

  constructor(child, runtime) {
    this.child = child;
    this.runtime = runtime;
    this.log = '';
    this.exited = new Promise((resolve) => child.once('exit', resolve));
  }

  /** The environment of a client of this compositor, on top of `base`. */
  clientEnv(base = process.env) {
    const env = { ...base, XDG_RUNTIME_DIR: this.runtime, WAYLAND_DISPLAY: SOCKET, GDK_BACKEND: 'wayland' };
    delete env.DISPLAY;
    return env;
  }

  async waitForSocket() {
    const socket = path.join(this.runtime, SOCKET);
    const deadline = Date.now() + START_LIMIT_MS;
    while (Date.now() < deadline && this.child.exitCode === null) {
      if (fs.existsSync(socket)) return;
      await sleep(20);
    }
    await this.stop();
    throw new Error(`weston did not start: ${this.log}`);
  }

  async stop() {
    if (this.child.exitCode === null && this.child.signalCode === null) {
      this.child.kill('SIGTERM');
      await this.exited;
    }
    fs.rmSync(this.runtime, { recursive: true, force: true });
  }
}

module.exports = { WaylandCompositor };
