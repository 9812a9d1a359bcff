'use strict';
/**
 * Recording a reference in the real window, with WebKit's mock capture device (turned on in the automation build,
 * where no sound card is to be had) in the microphone's part. WebKit grants its mock devices without asking, so
 * the shell's rule of who may capture is held by the core's unit tests. The page's process stays in its sandbox
 * while it records.
 */
const assert = require('node:assert/strict');
const fs = require('node:fs');
const path = require('node:path');
const { describe, test, before, after } = require('node:test');
const { startApp, SUITE_LIMIT_MS } = require('./app');
const { wavFile, readWav, dominantFrequency } = require('../support/wav');
const { webProcesses, assertConfined } = require('./confinement');

/** The tone of each tenth-of-a-second stretch of the recording. */
function tonesHeard(wav) {
  const stretch = Math.round(wav.sampleRate / 10);
  const heard = [];
  for (let at = 0; at + stretch <= wav.samples.length; at += stretch) {
    heard.push(dominantFrequency(wav.samples.subarray(at, at + stretch), wav.sampleRate));
  }
  return heard;
}

/** The tone heard in most stretches. */
function usualTone(wav) {
  const heard = tonesHeard(wav).sort((a, b) => a - b);
  return heard[Math.floor(heard.length / 2)];
}

describe('recording and trimming a reference in the application window', { timeout: SUITE_LIMIT_MS }, () => {
  let app;
  before(async () => {
    app = await startApp();
    await app.connectTo(app.server.url);
    await app.until(() => app.text('#status'), (text) => text === 'Connected', { what: 'the connection' });
  });
  after(async () => {
    await app?.stop();
  });

  test('a two-second recording is sent for transcription as a WAV of about that length with the mock\'s tone', async () => {
    const button = await app.session.find('#recBtn');
    await button.click();
    await app.until(() => app.text('#recBtn'), (text) => text === 'Stop recording', { what: 'the recording to start' });
    await new Promise((resolve) => setTimeout(resolve, 2000));
    await button.click();
    await app.until(() => app.text('#dropInner .pill span'), (text) => text === 'Recording 1.wav', { what: 'the pill' });

    await app.until(() => app.server.requestsTo('POST', '/v1/transcribe').length, (count) => count === 1, {
      what: 'the transcription request',
    });
    const [request] = app.server.requestsTo('POST', '/v1/transcribe');
    const wav = readWav(Buffer.from(request.json().audio_base64, 'base64'));
    assert.deepEqual([wav.format, wav.channels, wav.bits], [1, 1, 16]);
    assert.ok(Math.abs(wav.seconds - 2) < 0.5, `${wav.seconds} s recorded`);
    const loudest = wav.samples.reduce((peak, sample) => Math.max(peak, Math.abs(sample)), 0);
    assert.ok(loudest > 0.05, `the recording holds the mock's signal (peak ${loudest})`);
    // WebKit's mock microphone plays a steady tone (which one depends on the mock device the constraints pick)
    // with a short beep now and then: most stretches hold the one tone.
    const tone = usualTone(wav);
    const steady = tonesHeard(wav).filter((heard) => Math.abs(heard - tone) < tone * 0.05).length;
    assert.ok(tone > 100 && tone < 2000 && steady >= tonesHeard(wav).length * 0.6, `a steady ${tone} Hz tone in ${steady} stretches`);
  });

  // The engine decodes the file for its waveform; the handles move with the arrow keys (WebDriver's key codes).
  test('a chosen file trimmed to its middle second is sent as a WAV of that second with its middle tone', async () => {
    const file = path.join(app.home, 'tones.wav');
    fs.writeFileSync(file, wavFile([{ hz: 300, seconds: 1 }, { hz: 600, seconds: 1 }, { hz: 900, seconds: 1 }], 16000));
    await (await app.session.find('#fileInput')).sendKeys(file);
    await app.until(() => app.text('#dropInner .pill span'), (name) => name === 'tones.wav', { what: 'the pill' });
    const label = () => app.session.execute("return document.getElementById('waveCanvas').getAttribute('aria-label')");
    await app.until(label, (text) => text === 'Waveform of the reference, 3.0 s', { what: 'the waveform' });
    const [right, left] = ['\uE014', '\uE012'];
    await (await app.session.find('#trimStart')).sendKeys(right.repeat(10));
    await (await app.session.find('#trimEnd')).sendKeys(left.repeat(10));
    assert.equal(await label(), 'Waveform of the reference, 3.0 s; kept from 1.0 s to 2.0 s');
    await app.until(() => app.session.execute("return document.getElementById('transcript').disabled"), (busy) => !busy, {
      what: 'the first transcription to end',
    });
    await (await app.session.find('#useTrim')).click();
    await app.until(() => app.text('#dropInner .pill span'), (name) => name === 'tones (trimmed).wav', { what: 'the renamed pill' });
    await app.until(() => app.server.requestsTo('POST', '/v1/transcribe').length, (count) => count === 3, {
      what: 'the transcription of the trimmed part',
    });
    const wav = readWav(Buffer.from(app.server.requestsTo('POST', '/v1/transcribe')[2].json().audio_base64, 'base64'));
    assert.ok(Math.abs(wav.seconds - 1) < 0.01, `${wav.seconds} s sent`);
    const heard = usualTone(wav);
    assert.ok(Math.abs(heard - 600) < 18, `${heard} Hz heard`);
  });

  test("the page's process recorded inside its sandbox", () => {
    const privateFile = path.join(app.home, 'private.txt');
    fs.writeFileSync(privateFile, 'not for the page');
    const pids = webProcesses(app.appPid());
    assert.ok(pids.length > 0, 'the web process runs');
    for (const pid of pids) assertConfined(app.appPid(), pid, privateFile);
  });
});
