'use strict';
/**
 * The shell as a native Wayland client: under weston's headless backend, with no X display at all, the window
 * opens, the page comes from the own origin and reaches the speech server, and closing the window ends the
 * program with status 0.
 */
const assert = require('node:assert/strict');
const fs = require('node:fs');
const path = require('node:path');
const { describe, test, before, after } = require('node:test');
const { startApp, SUITE_LIMIT_MS } = require('./app');
const { WaylandCompositor } = require('../support/wayland-compositor');
const { webProcess, assertConfined } = require('./confinement');
const { exitStatusRecorder } = require('./exit-status');

describe('the shell under a Wayland compositor', { timeout: SUITE_LIMIT_MS }, () => {
  const exit = exitStatusRecorder();
  let compositor;
  let app;
  before(async () => {
    compositor = await WaylandCompositor.start();
    app = await startApp({
      environment: (env) => compositor.clientEnv(env),
      launcher: exit.launcher,
      useDisplay: false,
    });
  });
  after(async () => {
    await app?.stop();
    await compositor?.stop();
  });

  test('runs on the Wayland display, not on X11', async () => {
    const pid = exit.programPid(app.appPid());
    const environment = fs.readFileSync(`/proc/${pid}/environ`, 'utf8').split('\0');
    // With no X display to fall back on, a window shown at all is a Wayland window.
    assert.ok(!environment.some((entry) => entry.startsWith('DISPLAY=')), 'no X display');
    assert.ok(environment.includes('GDK_BACKEND=wayland'));
    assert.ok(environment.some((entry) => entry.startsWith('WAYLAND_DISPLAY=')));
  });

  test('shows the page of the own origin in a window of the configured size', async () => {
    const page = await app.session.execute(
      'return { origin: location.origin, path: location.pathname, width: innerWidth, height: innerHeight };',
    );
    assert.deepEqual(page, { origin: 'corvina://localhost', path: '/index.html', width: 920, height: 700 });
  });

  test('the page reaches the speech server', async () => {
    await app.connectTo(app.server.url);
    await app.until(() => app.text('#status'), (text) => text === 'Connected', { what: '"Connected"' });
    const health = app.server.requestsTo('GET', '/health');
    assert.ok(health.length > 0);
    assert.equal(health.at(-1).headers.origin, 'corvina://localhost');
  });

  test("the page's process runs under bubblewrap, away from the home folder", async () => {
    const privateFile = path.join(app.home, 'private-notes.txt');
    fs.writeFileSync(privateFile, 'not for the page\n');
    const pid = exit.programPid(app.appPid());
    const webPid = await app.until(() => webProcess(pid), Boolean, { what: 'the web process' });
    assertConfined(pid, webPid, privateFile);
  });

  test('closing the window ends the program with status 0', async () => {
    await app.session.closeWindow();
    const status = await app.until(() => exit.status(), (value) => value !== null, { what: 'the program to end' });
    assert.equal(status, '0');
  });
});
