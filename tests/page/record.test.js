'use strict';
/**
 * Recording a reference with the microphone, and the reference's waveform with its trim. Chromium's fake capture
 * device plays a known tone as the microphone; the fake speech server receives what the page makes of it.
 */
const assert = require('node:assert/strict');
const fs = require('node:fs');
const os = require('node:os');
const path = require('node:path');
const { test } = require('node:test');
const {
  pageSuite, audioFile, pickFile, waitForPill, waitForText, view, axeViolations, connectTo,
} = require('./harness');
const { wavFile, readWav, dominantFrequency } = require('../support/wav');

const TONE_HZ = 440;
const toneFile = path.join(fs.mkdtempSync(path.join(os.tmpdir(), 'corvina-tone-')), 'tone.wav');
fs.writeFileSync(toneFile, wavFile([{ hz: TONE_HZ, seconds: 5 }], 48000));

const suite = pageSuite({
  browserArgs: ['--use-fake-device-for-media-stream', `--use-file-for-fake-audio-capture=${toneFile}`],
});

const REFUSED = 'Microphone access was refused \u2014 allow it to record a reference';

async function allowMicrophone(page, allowed) {
  await page.context().clearPermissions();
  if (allowed) await page.context().grantPermissions(['microphone'], { origin: suite.pageUrl });
}

/** The audio of the transcription request, decoded. */
async function transcribedAudio(server, count = 1) {
  const deadline = Date.now() + 8000;
  while (server.requestsTo('POST', '/v1/transcribe').length < count) {
    assert.ok(Date.now() < deadline, 'the page asked for no transcription');
    await new Promise((resolve) => setTimeout(resolve, 50));
  }
  const request = server.requestsTo('POST', '/v1/transcribe')[count - 1];
  return Buffer.from(request.json().audio_base64, 'base64');
}

test('a two-second recording becomes the reference as a WAV of about that length with the microphone\'s tone in it', async () => {
  const { page, server } = await suite.openConnected();
  await allowMicrophone(page, true);
  await page.click('#recBtn');
  await page.waitForFunction(() => document.getElementById('recBtn').getAttribute('aria-pressed') === 'true');
  assert.equal(await page.textContent('#recBtn'), 'Stop recording');
  assert.equal(await page.isVisible('#recLevel'), true, 'the level meter shows while recording');
  await page.waitForTimeout(2000);
  assert.ok(await page.$eval('#recLevel', (meter) => meter.value) > 0.5, 'the meter shows the tone\'s level');
  await page.click('#recBtn');

  await waitForPill(page, 'Recording 1.wav');
  const wav = readWav(await transcribedAudio(server));
  assert.deepEqual([wav.format, wav.channels, wav.bits], [1, 1, 16]);
  assert.ok(Math.abs(wav.seconds - 2) < 0.4, `${wav.seconds} s recorded`);
  const heard = dominantFrequency(wav.samples, wav.sampleRate);
  assert.ok(Math.abs(heard - TONE_HZ) < TONE_HZ * 0.03, `${heard} Hz heard`);
  assert.deepEqual(
    await page.evaluate(() => ({
      button: document.getElementById('recBtn').textContent,
      meter: document.getElementById('recLevel').hidden,
      waveform: document.getElementById('wave').hidden,
    })),
    { button: 'Record', meter: true, waveform: false },
  );
  await page.waitForFunction(() => !document.getElementById('transcript').disabled);
  await page.click('#recBtn');
  await page.waitForTimeout(500);
  await page.click('#recBtn');
  await waitForPill(page, 'Recording 2.wav');
});

test('refused access to the microphone is said in the footer line and changes nothing else', async () => {
  const { page } = await suite.openConnected();
  await allowMicrophone(page, false);
  const before = await view(page);
  await page.click('#recBtn');
  await waitForText(page, 'foot', REFUSED);
  assert.deepEqual(await view(page), { ...before, foot: REFUSED });
  assert.deepEqual(
    await page.evaluate(() => ({
      pill: document.querySelector('#dropInner .pill') !== null,
      button: document.getElementById('recBtn').getAttribute('aria-pressed'),
    })),
    { pill: false, button: 'false' },
  );
});

// Three seconds, one tone a second: trimmed to the middle second, the reference holds the middle tone alone.
const TONES = [
  { hz: 300, seconds: 1 },
  { hz: 600, seconds: 1 },
  { hz: 900, seconds: 1 },
];

test('a loaded reference shows its waveform; untrimmed its exact bytes are sent, trimmed to the middle second a WAV of that second', async () => {
  const { page, server } = await suite.openConnected();
  const bytes = wavFile(TONES, 16000);
  await pickFile(page, audioFile(bytes, 'tones.wav'));
  await waitForPill(page, 'tones.wav');
  assert.deepEqual(await transcribedAudio(server), bytes, 'the file\'s own bytes, unchanged');
  await page.waitForFunction(() => !document.getElementById('wave').hidden);
  assert.equal(await page.getAttribute('#waveCanvas', 'aria-label'), 'Waveform of the reference, 3.0 s');
  assert.equal(await page.isDisabled('#useTrim'), true, 'nothing to use before a trim');

  // The start handle dragged with the pointer to about a third, then set exactly with the keyboard.
  const box = await page.locator('#waveView').boundingBox();
  const handle = await page.locator('#trimStart').boundingBox();
  await page.mouse.move(handle.x + handle.width / 2, handle.y + handle.height / 2);
  await page.mouse.down();
  await page.mouse.move(box.x + box.width / 3, box.y + box.height / 2, { steps: 5 });
  await page.mouse.up();
  const dragged = Number(await page.getAttribute('#trimStart', 'aria-valuenow'));
  assert.ok(Math.abs(dragged - 1) <= 0.1, `the start handle at ${dragged} s`);
  await page.focus('#trimStart');
  for (let i = 0; i < 20; i++) await page.keyboard.press('ArrowLeft');
  for (let i = 0; i < 10; i++) await page.keyboard.press('ArrowRight');
  await page.focus('#trimEnd');
  for (let i = 0; i < 10; i++) await page.keyboard.press('ArrowLeft');
  assert.equal(
    await page.getAttribute('#waveCanvas', 'aria-label'),
    'Waveform of the reference, 3.0 s; kept from 1.0 s to 2.0 s',
  );

  await page.waitForFunction(() => !document.getElementById('transcript').disabled);
  await page.click('#useTrim');
  await waitForPill(page, 'tones (trimmed).wav');
  const wav = readWav(await transcribedAudio(server, 2));
  assert.ok(Math.abs(wav.seconds - 1) < 0.01, `${wav.seconds} s sent`);
  const heard = dominantFrequency(wav.samples.subarray(Math.round(wav.sampleRate * 0.05), -Math.round(wav.sampleRate * 0.05)), wav.sampleRate);
  assert.ok(Math.abs(heard - 600) < 18, `${heard} Hz heard`);
  await page.waitForFunction(
    () => document.getElementById('waveCanvas').getAttribute('aria-label') === 'Waveform of the reference, 1.0 s',
  );
});

test('a reference that is not audio loads without a waveform, and removing a reference hides it', async () => {
  const { page } = await suite.openConnected();
  await pickFile(page, audioFile(wavFile(TONES, 16000), 'tones.wav'));
  await page.waitForFunction(() => !document.getElementById('wave').hidden);
  await page.click('#dropInner .x');
  assert.equal(await page.isHidden('#wave'), true);
  await pickFile(page, audioFile(Buffer.from('not audio'), 'notes.wav'));
  await waitForPill(page, 'notes.wav');
  await page.waitForTimeout(300);
  assert.equal(await page.isHidden('#wave'), true);
});

test('the record control and the waveform are reachable with the keyboard and named for screen readers', async () => {
  const { page } = await suite.openConnected();
  await pickFile(page, audioFile(wavFile(TONES, 16000), 'tones.wav'));
  await page.waitForFunction(() => !document.getElementById('wave').hidden);
  await page.focus('#fileInput');
  const reached = [];
  for (let i = 0; i < 5; i++) {
    await page.keyboard.press('Tab');
    reached.push(await page.evaluate(() => document.activeElement.getAttribute('aria-label') || document.activeElement.textContent));
  }
  assert.deepEqual(reached, ['Remove reference audio', 'Record', 'Trim start', 'Trim end', '\u25B6 Play']);
  assert.equal(await page.getByRole('button', { name: 'Record' }).count(), 1);
  assert.equal(await page.getByRole('img', { name: 'Waveform of the reference, 3.0 s' }).count(), 1);
  assert.deepEqual(await axeViolations(page), [], 'with the waveform');
  await allowMicrophone(page, true);
  await page.click('#recBtn');
  await page.waitForFunction(() => !document.getElementById('recLevel').hidden);
  assert.deepEqual(await axeViolations(page), [], 'while recording');
  await page.click('#recBtn');
});

// A microphone that is muted gives zeros only: no reference is made of them.
const silentFile = path.join(path.dirname(toneFile), 'silence.wav');
fs.writeFileSync(silentFile, wavFile([{ hz: 0, seconds: 5 }], 48000));
const muted = pageSuite({
  browserArgs: ['--use-fake-device-for-media-stream', `--use-file-for-fake-audio-capture=${silentFile}`],
});

test('a recording of nothing but silence is said in the footer line and loads nothing', async () => {
  const { page } = await muted.openConnected();
  await page.context().grantPermissions(['microphone'], { origin: muted.pageUrl });
  const before = await view(page);
  await page.click('#recBtn');
  await page.waitForFunction(() => document.getElementById('recBtn').getAttribute('aria-pressed') === 'true');
  await page.waitForTimeout(1000);
  await page.click('#recBtn');
  const message = 'The microphone gave only silence \u2014 check that it is connected and not muted';
  await waitForText(page, 'foot', message);
  assert.deepEqual(await view(page), { ...before, foot: message });
  assert.equal(await page.$('#dropInner .pill'), null);
});

// A sound system that never answers the request for the microphone (stood in for by a request that never
// settles) is given up after ten seconds, with a word in the footer line.
test('a microphone that never answers is given up with a message, and the control works again', async () => {
  const { page } = await suite.openConnected();
  await page.evaluate(() => {
    navigator.mediaDevices.getUserMedia = () => new Promise(() => {});
  });
  await page.click('#recBtn');
  assert.equal(await page.isDisabled('#recBtn'), true, 'one request at a time');
  await page.waitForFunction(
    (expected) => document.getElementById('foot').textContent === expected,
    'The microphone did not answer \u2014 check the sound settings and try again',
    { timeout: 15000 },
  );
  assert.equal(await page.isEnabled('#recBtn'), true);
  assert.equal(await page.getAttribute('#recBtn', 'aria-pressed'), 'false');
});

// With no capture device at all, the engine has no microphone to give.
const bare = pageSuite();

test('without a microphone the record control says so in the footer line and changes nothing else', async () => {
  const { page } = await bare.openConnected();
  await page.context().grantPermissions(['microphone'], { origin: bare.pageUrl });
  const before = await view(page);
  await page.click('#recBtn');
  await page.waitForFunction(() => document.getElementById('foot').textContent !== 'Ready \u2014 Hi-Fi Cloning with ASR');
  const after = await view(page);
  assert.equal(after.foot, 'No microphone is available to record a reference');
  assert.deepEqual(after, { ...before, foot: after.foot });
});

test('without transcription, a finished recording replaces the recording prompt with its own name', async () => {
  const [page, server] = await Promise.all([suite.open(), suite.speechServer()]);
  server.setDefault('GET', '/v1/asr/status', { json: { available: false } });
  await connectTo(page, server.url);
  await waitForText(page, 'status', 'Connected \u00b7 ASR missing');
  await allowMicrophone(page, true);
  await page.click('#recBtn');
  await waitForText(page, 'foot', 'Recording \u2014 press Stop recording when done (30 s at most)');
  await page.waitForTimeout(500);
  await page.click('#recBtn');
  await waitForPill(page, 'Recording 1.wav');
  await waitForText(page, 'foot', 'Reference \u201cRecording 1.wav\u201d loaded');
  assert.equal(server.requestsTo('POST', '/v1/transcribe').length, 0);
});
