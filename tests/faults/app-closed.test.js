'use strict';
/**
 * The window closed while a request to the speech server is still running: the application ends with exit
 * status 0 and leaves no process of its own behind (its web and network processes included).
 *
 * The exit status is read through a launcher that the WebDriver starts in place of the application.
 */
const assert = require('node:assert/strict');
const fs = require('node:fs');
const path = require('node:path');
const { test } = require('node:test');
const { startApp, SUITE_LIMIT_MS } = require('../e2e/app');
const { exitStatusRecorder } = require('../e2e/exit-status');
const { makeWav } = require('../support/fake-speech-server');
const { descendants, isRunning } = require('../support/process-tree');

const END_LIMIT_MS = 20000;

async function waitFor(check, what) {
  const deadline = Date.now() + END_LIMIT_MS;
  while (!check()) {
    if (Date.now() > deadline) assert.fail(`timed out waiting for ${what}`);
    await new Promise((resolve) => setTimeout(resolve, 100));
  }
}

test('closing the window during a transcription ends the application with status 0 and nothing left running', { timeout: SUITE_LIMIT_MS }, async () => {
  const exit = exitStatusRecorder();
  const app = await startApp({ launcher: exit.launcher });
  try {
    await app.connectTo(app.server.url);
    await app.until(() => app.text('#status'), (text) => text === 'Connected', { what: '"Connected"' });
    const held = app.server.defer('POST', '/v1/transcribe');
    const reference = path.join(app.home, 'reference.wav');
    fs.writeFileSync(reference, makeWav());
    await (await app.session.find('#fileInput')).sendKeys(reference);
    await held.received;

    const started = descendants(app.appPid());
    assert.ok(started.length >= 2, 'the application and its web processes run');
    await app.session.call('DELETE', '/window');

    await waitFor(() => exit.status() !== null, 'the exit');
    assert.equal(exit.status(), '0', 'exit status');
    await waitFor(() => !started.some(isRunning), 'every process of the application to end');
  } finally {
    await app.stop();
  }
});
