'use strict';
// A minimal WebDriver client for WebKitWebDriver: one session on a given application binary, scripts run in
// its web view.
const { freePort } = require('../../tests/support/free-port');
const { spawn } = require('node:child_process');
const { end, sleep } = require('./launch');

class WebDriverSession {
  static async start(applicationBinary) {
    const port = await freePort();
    const driver = spawn('WebKitWebDriver', ['--host=127.0.0.1', `--port=${port}`], { detached: true, stdio: 'ignore' });
    const session = new WebDriverSession(driver, `http://127.0.0.1:${port}`);
    driver.once('error', (error) => (session.driverError = error));
    try {
      await session.waitUntilReady();
      const capabilities = { 'webkitgtk:browserOptions': { binary: applicationBinary, args: [] } };
      const created = await session.command('POST', '/session', { capabilities: { alwaysMatch: capabilities } });
      session.id = created.sessionId;
      await session.command('POST', `/session/${session.id}/timeouts`, { script: 300000 });
    } catch (error) {
      await session.close();
      throw error;
    }
    return session;
  }

  constructor(driver, url) {
    this.driver = driver;
    this.url = url;
    this.id = null;
    this.driverError = null;
  }

  async waitUntilReady() {
    for (let attempt = 0; attempt < 200; attempt++) {
      if (this.driverError) throw new Error(`WebKitWebDriver: ${this.driverError.message}`);
      if (this.driver.exitCode !== null) break;
      try {
        await this.command('GET', '/status');
        return;
      } catch {
        await sleep(100);
      }
    }
    throw new Error('WebKitWebDriver did not start');
  }

  async command(method, path, body) {
    const response = await fetch(this.url + path, {
      method,
      headers: body ? { 'content-type': 'application/json' } : {},
      body: body ? JSON.stringify(body) : undefined,
    });
    const answer = await response.json();
    if (!response.ok) throw new Error(`${method} ${path}: ${response.status} ${JSON.stringify(answer.value)}`);
    return answer.value;
  }

  /** Runs `script` as an asynchronous script: it calls arguments[arguments.length - 1] with its result. */
  executeAsync(script, args = []) {
    return this.command('POST', `/session/${this.id}/execute/async`, { script, args });
  }

  async close() {
    if (this.id) await this.command('DELETE', `/session/${this.id}`).catch(() => {});
    this.id = null;
    if (this.driver.pid) await end(this.driver);
  }
}

module.exports = { WebDriverSession };
