'use strict';
/**
 * The application window stays on its own page: a link, a script's location change, a file's address and a
 * new window all lead nowhere, and the page keeps what the user has done in it.
 */
const assert = require('node:assert/strict');
const fs = require('node:fs');
const path = require('node:path');
const { describe, test, before, after } = require('node:test');
const { startApp, SUITE_LIMIT_MS } = require('./app');
const { sleep } = require('../support/webdriver');

const OWN_PAGE = 'corvina://localhost/index.html';
const TYPED = 'Stay on this page.';
// A refused navigation leaves no trace to wait for; this long is ample for an allowed one to start.
const SETTLE_MS = 1000;

describe('navigation away from the application page', { timeout: SUITE_LIMIT_MS }, () => {
  let app;
  before(async () => {
    app = await startApp();
    await app.connectTo(app.server.url);
    await app.until(() => app.text('#status'), (text) => text === 'Connected', { what: '"Connected"' });
    await (await app.session.find('#text')).sendKeys(TYPED);
    // Lost if the document were replaced, even by the same page.
    await app.session.execute("window.sameDocument = 'yes'");
  });
  after(async () => {
    await app?.stop();
  });

  async function assertStayed(what) {
    await sleep(SETTLE_MS);
    assert.equal(await app.session.url(), OWN_PAGE, `${what}: the address`);
    const state = await app.session.execute(
      "return { sameDocument: window.sameDocument, text: document.getElementById('text').value, connected: S.connected, status: document.getElementById('status').textContent };",
    );
    assert.deepEqual(state, { sameDocument: 'yes', text: TYPED, connected: true, status: 'Connected' }, what);
  }

  const requestedPaths = () => app.server.requests.map((request) => request.path);

  test('a link to another site is not followed', async () => {
    await app.session.execute(
      `const link = document.createElement('a');
       link.id = 'away';
       link.href = arguments[0] + '/by-link';
       link.textContent = 'elsewhere';
       link.style.cssText = 'position: fixed; left: 300px; top: 300px; z-index: 10; background: white; padding: 8px;';
       document.body.append(link);`,
      app.server.url,
    );
    await (await app.session.find('#away')).click();
    await assertStayed('link');
    assert.ok(!requestedPaths().includes('/by-link'), 'the other site was not asked for the page');
    await app.session.execute("document.getElementById('away').remove()");
  });

  test("a script's change of location, to another site or to a file, goes nowhere", async () => {
    const file = path.join(app.home, 'dropped.html');
    fs.writeFileSync(file, '<title>dropped</title>');
    for (const address of [`${app.server.url}/by-script`, `file://${file}`]) {
      await app.session.execute('location.href = arguments[0]', address);
      await assertStayed(address);
    }
    assert.ok(!requestedPaths().includes('/by-script'), 'the other site was not asked for the page');
  });

  test('no new window opens', async () => {
    const opened = await app.session.execute("return window.open(arguments[0] + '/by-window') === null", app.server.url);
    assert.equal(opened, true, 'window.open gives no window');
    await assertStayed('new window');
    assert.ok(!requestedPaths().includes('/by-window'));
    const handles = await app.session.call('GET', '/window/handles');
    assert.equal(handles.length, 1);
  });
});
