'use strict';
/**
 * The window closed while a request to the speech server is still running: the application ends with exit
 * status 0 and leaves no process of its own behind (its web and network processes included).
 *
 * The exit status is read through a small wrapper that the WebDriver starts in place of the application.
 */
const assert = require('node:assert/strict');
const fs = require('node:fs');
const os = require('node:os');
const path = require('node:path');
const { test } = require('node:test');
const { startApp, SUITE_LIMIT_MS } = require('../e2e/app');
const { makeWav } = require('../support/fake-speech-server');
const { descendants, isRunning } = require('../support/process-tree');

const END_LIMIT_MS = 20000;

/** A build folder whose automation binary runs the real one and writes its exit status to `statusFile`. */
function wrappedBuildFolder(statusFile) {
  const buildDir = process.env.CORVINA_BUILD_DIR ?? path.join(__dirname, '..', '..', 'build', 'dev');
  const real = path.join(buildDir, 'shell', 'corvina-ui-automation');
  const folder = fs.mkdtempSync(path.join(os.tmpdir(), 'corvina-wrapped-'));
  fs.mkdirSync(path.join(folder, 'shell'));
  const quote = (text) => `'${text.replaceAll("'", "'\\''")}'`;
  fs.writeFileSync(
    path.join(folder, 'shell', 'corvina-ui-automation'),
    `#!/bin/sh\n${quote(real)} "$@"\necho $? > ${quote(statusFile)}\n`,
    { mode: 0o755 },
  );
  return folder;
}

async function waitFor(check, what) {
  const deadline = Date.now() + END_LIMIT_MS;
  while (!check()) {
    if (Date.now() > deadline) assert.fail(`timed out waiting for ${what}`);
    await new Promise((resolve) => setTimeout(resolve, 100));
  }
}

test('closing the window during a transcription ends the application with status 0 and nothing left running', { timeout: SUITE_LIMIT_MS }, async () => {
  const statusFile = path.join(os.tmpdir(), `corvina-exit-${process.pid}-${Date.now()}`);
  const wrapped = wrappedBuildFolder(statusFile);
  const buildDir = process.env.CORVINA_BUILD_DIR;
  process.env.CORVINA_BUILD_DIR = wrapped;
  let app;
  try {
    app = await startApp();
  } finally {
    if (buildDir === undefined) delete process.env.CORVINA_BUILD_DIR;
    else process.env.CORVINA_BUILD_DIR = buildDir;
  }
  try {
    await app.connectTo(app.server.url);
    await app.until(() => app.text('#status'), (text) => text === 'Connected', { what: '"Connected"' });
    const held = app.server.defer('POST', '/v1/transcribe');
    const reference = path.join(app.home, 'reference.wav');
    fs.writeFileSync(reference, makeWav());
    await (await app.session.find('#fileInput')).sendKeys(reference);
    await held.received;

    const wrapper = app.appPid();
    const started = descendants(wrapper);
    assert.ok(started.length >= 2, 'the application and its web processes run');
    await app.session.call('DELETE', '/window');

    await waitFor(() => fs.existsSync(statusFile) && fs.readFileSync(statusFile, 'utf8').trim() !== '', 'the exit');
    assert.equal(fs.readFileSync(statusFile, 'utf8').trim(), '0', 'exit status');
    await waitFor(() => !started.some(isRunning), 'every process of the application to end');
  } finally {
    await app.stop();
    fs.rmSync(wrapped, { recursive: true, force: true });
    fs.rmSync(statusFile, { force: true });
  }
});
