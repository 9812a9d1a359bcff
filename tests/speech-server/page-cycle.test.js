'use strict';
// The page in Chromium against the real corvina-speech-server: connect, transcription of a real recording,
// synthesis, playback tags. The page's own origin is added with --allow-origin, so every answer it reads
// has passed the server's CORS policy, preflights included.
const assert = require('node:assert/strict');
const { spawn } = require('node:child_process');
const fs = require('node:fs');
const path = require('node:path');
const { after, test } = require('node:test');
const { pageSuite, connectTo, audioFile, pickFile, waitForText, view } = require('../page/harness');

const RECORDING = '/usr/share/pocketsphinx/test/data/librivox/sense_and_sensibility_01_austen_64kb-0880.wav';
const START_LIMIT_MS = 60000;
const WORK_LIMIT_MS = 120000;

function serverBinary() {
  const buildDir = process.env.CORVINA_BUILD_DIR ?? path.join(__dirname, '..', '..', 'build', 'dev');
  const binary = path.join(buildDir, 'speech-server', 'corvina-speech-server');
  assert.ok(fs.existsSync(binary), `${binary} is missing: build it, or set CORVINA_BUILD_DIR to its build folder`);
  return binary;
}

/** Starts the server on a free port; resolves once it says where it listens. */
function startSpeechServer(allowedOrigin) {
  const child = spawn(serverBinary(), ['--port', '0', '--allow-origin', allowedOrigin], { stdio: ['ignore', 'ignore', 'pipe'] });
  const log = [];
  const listening = new Promise((resolve, reject) => {
    const timer = setTimeout(() => reject(new Error(`no port within ${START_LIMIT_MS} ms:\n${log.join('\n')}`)), START_LIMIT_MS);
    let pending = '';
    child.stderr.setEncoding('utf8');
    child.stderr.on('data', (chunk) => {
      pending += chunk;
      const lines = pending.split('\n');
      pending = lines.pop();
      log.push(...lines);
      const port = log.map((line) => /listening on http:\/\/127\.0\.0\.1:(\d+)/.exec(line)).find(Boolean)?.[1];
      if (port) {
        clearTimeout(timer);
        resolve(`http://127.0.0.1:${port}`);
      }
    });
    child.on('exit', (code) => reject(new Error(`the speech server exited with ${code}:\n${log.join('\n')}`)));
  });
  return { child, log, listening };
}

const suite = pageSuite();
let server;

after(() => {
  server?.child.kill('SIGTERM');
});

test('the page runs the whole cycle against the real speech server', { timeout: 3 * WORK_LIMIT_MS }, async () => {
  const page = await suite.open();
  // The page's origin is known once its server runs.
  server = startSpeechServer(new URL(suite.pageUrl).origin);
  await connectTo(page, await server.listening);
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
    assert.ok(server.log.some((logged) => logged.startsWith(line) && logged.endsWith(`origin ${origin}`)), `logged: ${line}`);
});
