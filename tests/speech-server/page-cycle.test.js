'use strict';
// The page in Chromium against the real corvina-speech-server: connect, transcription of a real recording,
// synthesis, playback tags. The page's own origin is added with --allow-origin, so every answer it reads
// has passed the server's CORS policy, preflights included.
const assert = require('node:assert/strict');
const fs = require('node:fs');
const { after, test } = require('node:test');
const { pageSuite, connectTo, audioFile, pickFile, waitForText, view } = require('../page/harness');
const { SpeechServerProcess } = require('../support/speech-server-process');

const RECORDING = '/usr/share/pocketsphinx/test/data/librivox/sense_and_sensibility_01_austen_64kb-0880.wav';
const WORK_LIMIT_MS = 120000;

const suite = pageSuite();
let server;

after(() => server?.stop());

test('the page runs the whole cycle against the real speech server', { timeout: 3 * WORK_LIMIT_MS }, async () => {
  const page = await suite.open();
  // The page's origin is known once its server runs.
  server = await SpeechServerProcess.start({ allowOrigin: new URL(suite.pageUrl).origin });
  await connectTo(page, server.url);
  const connected = await view(page);
  assert.deepEqual(
    { status: connected.status, foot: connected.foot, transcriptShown: connected.transcriptShown },
    { status: 'Connected', foot: 'Ready \u2014 Hi-Fi Cloning with ASR', transcriptShown: true },
  );

  await pickFile(page, audioFile(fs.readFileSync(RECORDING), 'reader.wav'));
  await page.waitForFunction(() => document.getElementById('foot').textContent.startsWith('Transcript ready'), null,
    { timeout: WORK_LIMIT_MS });
  const transcribed = await view(page);
  assert.equal(transcribed.foot, 'Transcript ready \u00b7 detected: en \u00b7 edit if needed');
  assert.match(transcribed.transcript, /young man/, 'the recording\'s words reach the transcript field');

  await page.fill('#text', 'Good evening, and welcome to the show.');
  await page.click('#gen');
  await page.waitForFunction(() => /^(Done|Error)/.test(document.getElementById('foot').textContent), null,
    { timeout: WORK_LIMIT_MS });
  await waitForText(page, 'foot', 'Done \u2713');

  const generated = await view(page);
  assert.equal(generated.outputShown, true);
  assert.equal(generated.tags.length, 4);
  const [quality, backend, device, rate] = generated.tags;
  assert.equal(quality, 'hi-fi');
  assert.match(backend, /approximate match/);
  assert.equal(device, 'cpu');
  assert.match(rate, /^(16000|22050)Hz$/);

  const head = await page.evaluate(async () => {
    const bytes = new Uint8Array(await (await fetch(document.getElementById('player').src)).arrayBuffer());
    return { riff: String.fromCharCode(...bytes.slice(0, 4)), size: bytes.length };
  });
  assert.equal(head.riff, 'RIFF');
  assert.ok(head.size > 16000, `a WAV of some length (${head.size} bytes)`);

  const origin = new URL(suite.pageUrl).origin;
  for (const line of ['OPTIONS /v1/transcribe 204', 'POST /v1/transcribe 200', 'OPTIONS /v1/speech 204', 'POST /v1/speech 200'])
    assert.ok(await server.logged((logged) => logged.startsWith(line) && logged.endsWith(`origin ${origin}`)), `logged: ${line}`);
});
