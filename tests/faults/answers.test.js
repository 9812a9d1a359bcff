'use strict';
/**
 * The page against a speech server that answers badly: garbage, JSON cut short, audio that is no WAV, an
 * enormous audio_base64, a connection dropped without an answer. Each fault ends the generation with a message
 * (or, for audio the player cannot read, a result it cannot play), keeps everything the user gave, and the next
 * generation against a sound answer works.
 */
const assert = require('node:assert/strict');
const { test } = require('node:test');
const { makeWav } = require('../support/fake-speech-server');
const { pageSuite, readyToGenerate, view, audioFile } = require('../page/harness');

const suite = pageSuite();

const REFERENCE_NAME = 'my voice.wav';
const TEXT = 'Please say this.';
const GENERATING = 'Hi-Fi Cloning \u2014 generating\u2026';
const LONG_WAIT_MS = 90000;

const speechJson = (audioBase64) => ({ audio_base64: audioBase64, backend: 'fake', device: 'cpu', sample_rate: 16000 });

// The messages are exact: the page's own texts, and for faults the browser reports, Chromium's words.
const FAULTS = [
  ['garbage bytes with status 200', { body: Buffer.from([0, 0xff, 0xfe, 0x7b, 0x22]) },
    'Error: Unexpected token \'\u0000\', "\u0000\uFFFD\uFFFD{"" is not valid JSON'],
  ['JSON cut short', { body: '{"audio_base64":"UklGRiQAAABXQVZFZm10IBAAAAABAAEAgD4AAAB9AAACABAAZGF0YQAAAAA=","back', headers: { 'Content-Type': 'application/json' } },
    'Error: Unterminated string in JSON at position 84 (line 1 column 85)'],
  ['an HTML error page', { status: 502, body: '<html><body>Bad gateway</body></html>' }, 'Error: HTTP 502'],
  ['audio_base64 in the URL-safe alphabet', { json: speechJson('UklG-_-_') },
    "Error: Failed to execute 'atob' on 'Window': The string to be decoded is not correctly encoded."],
  ['no audio_base64 at all', { json: { backend: 'fake', device: 'cpu', sample_rate: 16000 } },
    'Error: The answer carries no audio_base64 text'],
  ['the connection closed without an answer', { destroy: true }, 'Error: Failed to fetch'],
];

async function generateOnce(page, limitMs) {
  await page.click('#gen');
  await page.waitForFunction((generating) => document.getElementById('foot').textContent !== generating, GENERATING, {
    timeout: limitMs,
  });
}

function assertInputsKept(shown) {
  assert.equal(shown.pill, REFERENCE_NAME, 'the reference stays loaded');
  assert.equal(shown.transcript.length > 0, true, 'the transcript stays');
  assert.equal(shown.generateEnabled, true, 'Generate is usable again');
  assert.equal(shown.generateLabel, 'Generate');
}

test('every bad synthesis answer ends in a message, loses nothing, and the next generation works', async () => {
  const page = await suite.open();
  const server = await suite.speechServer();
  await readyToGenerate(page, server, { text: TEXT, file: audioFile(makeWav(), REFERENCE_NAME) });

  for (const [name, answer, message] of FAULTS) {
    server.answer('POST', '/v1/speech', answer);
    await generateOnce(page);
    const shown = await view(page);
    assert.equal(shown.foot, message, name);
    assertInputsKept(shown);
    assert.equal(await page.inputValue('#text'), TEXT, `${name}: the text stays`);
  }

  await generateOnce(page);
  const shown = await view(page);
  assert.equal(shown.foot, 'Done ✓');
  assert.deepEqual(shown.tags, ['hi-fi', 'fake', 'cpu', '16000Hz']);
  assertInputsKept(shown);
});

test('audio that is not a WAV is shown as a result the player cannot play, and the page goes on', async () => {
  const page = await suite.open();
  const server = await suite.speechServer();
  await readyToGenerate(page, server, { text: TEXT, file: audioFile(makeWav(), REFERENCE_NAME) });
  server.answer('POST', '/v1/speech', { json: speechJson(Buffer.from('plain words, no RIFF header here').toString('base64')) });

  await generateOnce(page);
  const shown = await view(page);
  assert.equal(shown.foot, 'Done ✓');
  assertInputsKept(shown);
  await page.waitForFunction(() => document.getElementById('player').error !== null);

  await generateOnce(page);
  assert.equal((await view(page)).foot, 'Done ✓');
  await page.waitForFunction(() => {
    const player = document.getElementById('player');
    return player.error === null && player.readyState >= 1;
  });
});

test('an enormous audio_base64 (24 MiB of WAV) arrives whole in the player and the page stays responsive', async () => {
  const page = await suite.open();
  const server = await suite.speechServer();
  await readyToGenerate(page, server, { text: TEXT, file: audioFile(makeWav(), REFERENCE_NAME) });
  const wav = makeWav({ sampleRate: 48000, durationMs: 262000 });
  server.answer('POST', '/v1/speech', { json: speechJson(wav.toString('base64')) });

  await generateOnce(page, LONG_WAIT_MS);
  const shown = await view(page);
  assert.equal(shown.foot, 'Done ✓');
  assertInputsKept(shown);
  const size = await page.evaluate(async () => (await (await fetch(document.getElementById('player').src)).blob()).size);
  assert.equal(size, wav.length);
  await page.fill('#text', 'Still typing.');
  assert.equal(await page.inputValue('#text'), 'Still typing.');
});
