'use strict';
/**
 * The real application under WebDriver, as the end-to-end tests use it: corvina-ui-automation launched by
 * WebKitWebDriver on the current display, with a home and XDG folders of its own (so downloads land in a folder
 * of the test), and a fake speech server on a free port.
 *
 *   const app = await startApp();
 *   app.session, app.server, app.downloads, app.home
 *   await app.connectTo(app.server.url);
 *   await app.until(() => app.text('#status'), (text) => text === 'Connected');
 *   await app.stop();
 */
const assert = require('node:assert/strict');
const fs = require('node:fs');
const os = require('node:os');
const path = require('node:path');
const { WebDriverServer, sleep } = require('../support/webdriver');
const { lockDisplay } = require('./display-lock');
const { FakeSpeechServer } = require('../support/fake-speech-server');
const { builtProgram } = require('../support/build-output');
const { children, commandLine, descendants } = require('../support/process-tree');

const WAIT_MS = 10000;
// A whole test file, start and stop of the application included: a hung step fails instead of stalling CI.
const SUITE_LIMIT_MS = 120000;
// Waiting for the other test files' windows to close.
const DISPLAY_WAIT_MS = 90000;
const POLL_MS = 50;

/** A home of its own, with XDG folders inside it and the download folder named in user-dirs.dirs. */
function makeHome() {
  const home = fs.mkdtempSync(path.join(os.tmpdir(), 'corvina-e2e-'));
  const dirs = {
    HOME: home,
    XDG_CONFIG_HOME: path.join(home, '.config'),
    XDG_DATA_HOME: path.join(home, '.local', 'share'),
    XDG_CACHE_HOME: path.join(home, '.cache'),
    XDG_STATE_HOME: path.join(home, '.local', 'state'),
    XDG_RUNTIME_DIR: path.join(home, 'runtime'),
  };
  for (const dir of Object.values(dirs)) fs.mkdirSync(dir, { recursive: true, mode: 0o700 });
  const downloads = path.join(home, 'Saved audio');
  fs.mkdirSync(downloads);
  fs.writeFileSync(path.join(dirs.XDG_CONFIG_HOME, 'user-dirs.dirs'), `XDG_DOWNLOAD_DIR="${downloads}"\n`);
  return { home, downloads, env: { ...process.env, ...dirs } };
}

class App {
  constructor({ releaseDisplay, driver, session, server, home, downloads }) {
    Object.assign(this, { releaseDisplay, driver, session, server, home, downloads });
  }

  /** The pid of the application that the driver launched. */
  appPid() {
    const [pid] = children(this.driver.child.pid);
    assert.ok(pid, 'the driver has launched the application');
    return pid;
  }

  /** Polls `read` until `accept` takes its value; fails with the last value seen after the time limit. */
  async until(read, accept, { what = 'the condition', limitMs = WAIT_MS } = {}) {
    const deadline = Date.now() + limitMs;
    let value;
    for (;;) {
      value = await read();
      if (accept(value)) return value;
      if (Date.now() > deadline) assert.fail(`timed out waiting for ${what}; last seen: ${JSON.stringify(value)}`);
      await sleep(POLL_MS);
    }
  }

  /** The text content of the element that `selector` finds, or null while there is none. */
  text(selector) {
    return this.session.execute('return document.querySelector(arguments[0])?.textContent ?? null', selector);
  }

  /** Waits for the connection check that starts with the page, then connects to `address` as a user would. */
  async connectTo(address) {
    await this.until(() => this.text('#status'), (text) => text !== 'Connecting…', {
      what: 'the first connection check to settle',
    });
    const field = await this.session.find('#apiUrl');
    await field.clear();
    await field.sendKeys(address);
    await (await this.session.find('button[onclick="connect()"]')).click();
  }

  /** Calls a command of the shell from the page; answers { ok, value } or { ok: false, error }. */
  invoke(cmd, args) {
    return this.session.executeAsync(
      `const done = arguments[arguments.length - 1];
       window.webkit.messageHandlers.corvina.postMessage({ cmd: arguments[0], args: arguments[1] })
         .then((value) => done({ ok: true, value }), (error) => done({ ok: false, error: error.message }));`,
      cmd,
      args,
    );
  }

  async stop() {
    const started = this.driver ? descendants(this.driver.child.pid) : [];
    const commands = started.map((pid) => ({ pid, command: commandLine(pid) }));
    await this.session?.close().catch(() => {});
    await this.driver?.stop();
    // The application ends with its session; whatever the driver started and left behind ends here (checked
    // by command line, so that a number taken over by another process is left alone).
    for (const { pid, command } of commands) {
      try {
        if (command !== null && commandLine(pid) === command) process.kill(pid, 'SIGKILL');
      } catch {
        // ended meanwhile
      }
    }
    this.releaseDisplay?.();
    await this.server?.close();
    fs.rmSync(this.home, { recursive: true, force: true });
  }
}

/**
 * Options, for a run away from the X display: `environment(env)` turns the application's environment into
 * another (a Wayland compositor's client, say), `launcher(binary, home)` answers the program the driver starts
 * instead of the application itself, and `useDisplay: false` leaves the X display to the other test files.
 */
async function startApp({ environment = (env) => env, launcher = (binary) => binary, useDisplay = true } = {}) {
  const { home, downloads, env } = makeHome();
  const binary = launcher(builtProgram('shell', 'corvina-ui-automation'), home);
  const parts = { home, downloads };
  try {
    parts.server = await FakeSpeechServer.start();
    if (useDisplay) parts.releaseDisplay = await lockDisplay(DISPLAY_WAIT_MS);
    parts.driver = await WebDriverServer.start({ env: environment(env) });
    parts.session = await parts.driver.newSession({ 'webkitgtk:browserOptions': { binary, args: [] } });
    await parts.session.setScriptTimeout(WAIT_MS);
    return new App(parts);
  } catch (error) {
    await new App(parts).stop();
    throw error;
  }
}

module.exports = { startApp, SUITE_LIMIT_MS };
