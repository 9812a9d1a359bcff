'use strict';
/**
 * A small W3C WebDriver client over fetch, and the WebKitWebDriver process it talks to.
 *
 *   const driver = await WebDriverServer.start({ env });      // WebKitWebDriver on a free port
 *   const session = await driver.newSession(capabilities);
 *   const field = await session.find('#apiUrl');
 *   await field.clear(); await field.sendKeys('http://…'); await field.click();
 *   await session.execute('return document.title');
 *   await session.executeAsync('arguments[arguments.length - 1](42)');
 *   await session.close(); await driver.stop();
 *
 * Every request has a time limit, so a stuck driver or application fails the test instead of hanging it.
 */
const { spawn } = require('node:child_process');
const { freePort } = require('./free-port');

const ELEMENT_KEY = 'element-6066-11e4-a52e-4f735466cecf';
const REQUEST_LIMIT_MS = 30000;
const START_LIMIT_MS = 10000;

function driverError(method, path, status, value) {
  return new Error(`${method} ${path}: ${value?.error ?? `HTTP ${status}`}: ${value?.message ?? ''}`);
}

const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));

async function request(base, method, path, body) {
  const answer = await fetch(base + path, {
    method,
    headers: body === undefined ? {} : { 'Content-Type': 'application/json' },
    body: body === undefined ? undefined : JSON.stringify(body),
    signal: AbortSignal.timeout(REQUEST_LIMIT_MS),
  });
  const { value } = await answer.json();
  if (!answer.ok) throw driverError(method, path, answer.status, value);
  return value;
}

class Element {
  constructor(session, reference) {
    this.session = session;
    this.id = reference[ELEMENT_KEY];
  }

  call(method, action, body) {
    return this.session.call(method, `/element/${this.id}${action}`, body);
  }

  click() {
    return this.call('POST', '/click', {});
  }

  clear() {
    return this.call('POST', '/clear', {});
  }

  sendKeys(text) {
    return this.call('POST', '/value', { text });
  }

  text() {
    return this.call('GET', '/text');
  }

  property(name) {
    return this.call('GET', `/property/${name}`);
  }
}

class Session {
  constructor(base, id) {
    this.base = base;
    this.id = id;
  }

  call(method, path, body) {
    return request(this.base, method, `/session/${this.id}${path}`, body);
  }

  async find(selector) {
    return new Element(this, await this.call('POST', '/element', { using: 'css selector', value: selector }));
  }

  /** Runs a function body in the page; element references among the results come back as they are. */
  execute(script, ...args) {
    return this.call('POST', '/execute/sync', { script, args });
  }

  /** Runs a function body that reports by calling its last argument. */
  executeAsync(script, ...args) {
    return this.call('POST', '/execute/async', { script, args });
  }

  url() {
    return this.call('GET', '/url');
  }

  setScriptTimeout(ms) {
    return this.call('POST', '/timeouts', { script: ms });
  }

  /** Closes the window of the current browsing context, as its close button would. */
  closeWindow() {
    return this.call('DELETE', '/window');
  }

  close() {
    return this.call('DELETE', '');
  }
}

class WebDriverServer {
  /** Starts WebKitWebDriver with the given environment (which the application it launches inherits). */
  static async start({ env, binary = 'WebKitWebDriver' } = {}) {
    const port = await freePort();
    const child = spawn(binary, [`--port=${port}`], { env, stdio: ['ignore', 'ignore', 'pipe'] });
    const server = new WebDriverServer(child, `http://127.0.0.1:${port}`);
    child.stderr.on('data', (chunk) => (server.log += chunk));
    await server.waitUntilReady();
    return server;
  }

  constructor(child, base) {
    this.child = child;
    this.base = base;
    this.log = '';
    this.exited = new Promise((resolve) => child.once('exit', resolve));
  }

  async waitUntilReady() {
    const deadline = Date.now() + START_LIMIT_MS;
    while (Date.now() < deadline) {
      if (this.child.exitCode !== null) break;
      try {
        if ((await request(this.base, 'GET', '/status')).ready) return;
      } catch {
        // not listening yet
      }
      await sleep(50);
    }
    await this.stop();
    throw new Error(`WebKitWebDriver did not start: ${this.log}`);
  }

  async newSession(alwaysMatch) {
    const { sessionId } = await request(this.base, 'POST', '/session', { capabilities: { alwaysMatch } });
    return new Session(this.base, sessionId);
  }

  /** Ends the driver; the application it launched ends with its session, or with the driver. */
  async stop() {
    if (this.child.exitCode !== null || this.child.signalCode !== null) return;
    this.child.kill('SIGTERM');
    const killed = await Promise.race([this.exited.then(() => true), sleep(3000).then(() => false)]);
    if (!killed) {
      this.child.kill('SIGKILL');
      await this.exited;
    }
  }
}

module.exports = { WebDriverServer, sleep };
