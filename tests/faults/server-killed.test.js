'use strict';
/**
 * The real speech server killed while it synthesises: the page reports a transport error, keeps the reference,
 * texts and connection state, and once the server is back on its port a new Connect and a generation work.
 */
const assert = require('node:assert/strict');
const { test, after } = require('node:test');
const { makeWav } = require('../support/fake-speech-server');
const { pageSuite, connectTo, clickConnect, settled, audioFile, pickFile, waitForPill, view } = require('../page/harness');
const { SpeechServerProcess } = require('../support/speech-server-process');

const suite = pageSuite();
const servers = [];
after(() => Promise.all(servers.map((server) => server.stop())));

const GENERATING = 'Hi-Fi Cloning \u2014 generating\u2026';
const ENGINE_WAIT_MS = 180000;
// Long enough that its synthesis lasts seconds, so the kill lands in the middle of it.
const LONG_TEXT = 'This sentence keeps the speech server busy for a while. '.repeat(8).trim();
const SHORT_TEXT = 'Back again.';
const TRANSCRIPT = 'hello there';

async function startServer(options) {
  const server = await SpeechServerProcess.start(options);
  servers.push(server);
  return server;
}

async function waitFor(condition, limitMs, what) {
  const giveUp = Date.now() + limitMs;
  while (!condition()) {
    if (Date.now() > giveUp) throw new Error(`gave up waiting for ${what}`);
    await new Promise((resolve) => setTimeout(resolve, 20));
  }
}

function footChanged(page, from) {
  return page.waitForFunction((text) => document.getElementById('foot').textContent !== text, from, {
    timeout: ENGINE_WAIT_MS,
  });
}

test('killing the speech server mid-synthesis loses nothing, and Connect works when it is back', async () => {
  const page = await suite.open();
  const allowOrigin = new URL(suite.pageUrl).origin;
  const first = await startServer({ allowOrigin });
  await connectTo(page, first.url);
  assert.equal((await view(page)).status, 'Connected');

  await pickFile(page, audioFile(makeWav({ durationMs: 1500 }), 'reference.wav'));
  await waitForPill(page, 'reference.wav');
  await page.waitForFunction(() => !document.getElementById('transcript').disabled, null, { timeout: ENGINE_WAIT_MS });
  await page.fill('#transcript', TRANSCRIPT);
  await page.fill('#text', LONG_TEXT);

  const workedBefore = first.heavyJobSeconds();
  await page.click('#gen');
  await waitFor(() => first.heavyJobSeconds() > workedBefore, ENGINE_WAIT_MS, 'the synthesis to start');
  first.kill('SIGKILL');
  assert.equal((await first.exited).signal, 'SIGKILL');

  await footChanged(page, GENERATING);
  const shown = await view(page);
  assert.equal(shown.foot, 'Error: Failed to fetch', 'the transport error is reported');
  assert.equal(shown.status, 'Connected', 'the connection state is kept');
  assert.equal(shown.pill, 'reference.wav');
  assert.equal(shown.transcript, TRANSCRIPT);
  assert.equal(await page.inputValue('#text'), LONG_TEXT);
  assert.equal(shown.generateEnabled, true);

  const second = await startServer({ allowOrigin, port: first.port });
  await clickConnect(page);
  await settled(page);
  assert.equal((await view(page)).status, 'Connected');
  await page.fill('#text', SHORT_TEXT);
  await page.click('#gen');
  await footChanged(page, GENERATING);
  const recovered = await view(page);
  assert.equal(recovered.foot, 'Done ✓');
  assert.equal(recovered.tags.length, 4);
  assert.equal(await second.logged((line) => line.startsWith('POST /v1/speech 200')), true, 'the new server made the result');
});
