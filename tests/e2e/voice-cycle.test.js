'use strict';
/**
 * The whole voice-cloning cycle in the real window, step by step as a user goes through it: connect, choose a
 * reference recording, generate and hear the result, save it twice, and a picture of the window at the end.
 * The steps share one application and build on each other.
 */
const assert = require('node:assert/strict');
const fs = require('node:fs');
const path = require('node:path');
const { describe, test, before, after } = require('node:test');
const { startApp, SUITE_LIMIT_MS } = require('./app');
const { makeWav, DEFAULT_TRANSCRIPT } = require('../support/fake-speech-server');
const capture = require('./window-capture');
const { webProcesses, assertConfined } = require('./confinement');

const ARTIFACTS = path.join(__dirname, '..', '..', 'test-artifacts');
const REFERENCE_NAME = 'my voice (take 2).wav';
const REFERENCE = makeWav({ sampleRate: 22050, durationMs: 250, frequency: 220 });
// Long enough to be heard playing for a while, so that its position can be seen moving.
const RESULT = makeWav({ sampleRate: 16000, durationMs: 3000, frequency: 330 });
const TYPED_TEXT = '  Bonjour, ceci est ma voix — café ✓\n';
const SPOKEN_TEXT = 'Bonjour, ceci est ma voix — café ✓';
const SAVED_NAMES = ['corvina_hifi.wav', 'corvina_hifi (1).wav'];

describe('the voice-cloning cycle in the application window', { timeout: SUITE_LIMIT_MS }, () => {
  let app;
  // The web processes there from the start, the page's among them; the whole cycle runs in it.
  let startingWebPids;
  before(async () => {
    app = await startApp();
    startingWebPids = await app.until(() => webProcesses(app.appPid()), (pids) => pids.length > 0, {
      what: 'the web process',
    });
  });
  after(async () => {
    await app?.stop();
  });

  const visible = (selector) =>
    app.session.execute('return document.querySelector(arguments[0]).checkVisibility()', selector);

  /** Shows or hides what the page puts in its top bar, and waits until the page has been drawn again. */
  const showBarItems = (shown) =>
    app.session.executeAsync(
      `for (const item of document.querySelector('.bar').children) item.style.visibility = arguments[0] ? '' : 'hidden';
       requestAnimationFrame(() => requestAnimationFrame(() => setTimeout(arguments[arguments.length - 1], 100)));`,
      shown,
    );

  // A click lends the page's script the right to start playback for a while (ten seconds after a request in
  // WebKit); a synthesis may take longer, so the window must let the page play without one.
  test('before anyone has touched the window, the page may start playing audio by itself', async () => {
    const outcome = await app.session.executeAsync(
      `const done = arguments[arguments.length - 1];
       const bytes = Uint8Array.from(atob(arguments[0]), (c) => c.charCodeAt(0));
       const audio = new Audio(URL.createObjectURL(new Blob([bytes], { type: 'audio/wav' })));
       audio.play().then(() => { audio.pause(); done('played'); }, (error) => done(error.name));`,
      RESULT.toString('base64'),
    );
    assert.equal(outcome, 'played');
  });

  test('connecting to the speech server reaches "Connected" and shows the transcript section', async () => {
    await app.connectTo(app.server.url);
    await app.until(() => app.text('#status'), (text) => text === 'Connected', { what: '"Connected"' });
    assert.equal(app.server.requestsTo('GET', '/health').length, 1);
    assert.equal(app.server.requestsTo('GET', '/v1/asr/status').length, 1);
    assert.equal(await visible('#transcriptWrap'), true, 'the transcript section shows');
    assert.equal(await app.text('#foot'), 'Ready — Hi-Fi Cloning with ASR');
  });

  test('a chosen reference file shows in the pill, is sent whole for transcription and its transcript appears', async () => {
    const file = path.join(app.home, REFERENCE_NAME);
    fs.writeFileSync(file, REFERENCE);
    await (await app.session.find('#fileInput')).sendKeys(file);

    await app.until(() => app.text('#dropInner .pill span'), (name) => name === REFERENCE_NAME, {
      what: 'the file pill',
    });
    const [transcription] = await app.server.waitForRequests('POST', '/v1/transcribe');
    assert.deepEqual(transcription.json(), { audio_base64: REFERENCE.toString('base64') });
    const transcript = await app.session.find('#transcript');
    await app.until(() => transcript.property('value'), (value) => value === DEFAULT_TRANSCRIPT, {
      what: 'the transcript',
    });
    assert.equal(await transcript.property('disabled'), false);
    assert.equal(await app.text('#foot'), 'Transcript ready · detected: en · edit if needed');
  });

  test('Generate sends the synthesis request, plays the result and shows its tags', async () => {
    const held = app.server.defer('POST', '/v1/speech');
    await (await app.session.find('#text')).sendKeys(TYPED_TEXT);
    const generate = await app.session.find('#gen');
    await app.until(() => generate.property('disabled'), (disabled) => disabled === false, {
      what: 'Generate to be enabled',
    });
    await generate.click();

    const synthesis = await held.received;
    const reference = REFERENCE.toString('base64');
    const expectedBody = JSON.stringify({
      text: SPOKEN_TEXT,
      prompt_audio_base64: reference,
      prompt_text: DEFAULT_TRANSCRIPT,
      reference_audio_base64: reference,
      cfg_value: 2,
      inference_timesteps: 15,
      normalize_text: true,
      denoise_conditioning_audio: true,
      retry_badcase: true,
      response_format: 'base64',
    });
    assert.equal(synthesis.text(), expectedBody);
    assert.equal(synthesis.headers['content-type'], 'application/json');
    assert.equal(await generate.text(), 'Generating…');
    assert.equal(await app.text('#foot'), 'Hi-Fi Cloning — generating…');
    held.send({
      json: { audio_base64: RESULT.toString('base64'), backend: 'voxfake <b>', device: 'cpu:0', sample_rate: 16000 },
    });

    await app.until(() => app.text('#foot'), (text) => text === 'Done ✓', { what: '"Done ✓"' });
    const tags = await app.session.execute(
      "return [...document.querySelectorAll('#meta .tag')].map((tag) => tag.textContent)",
    );
    assert.deepEqual(tags, ['hi-fi', 'voxfake <b>', 'cpu:0', '16000Hz']);
    assert.equal(await visible('#out'), true, 'the output panel shows');
    assert.equal(await generate.text(), 'Generate');

    // Autoplay: the player started by itself and its position moves on.
    const player = () =>
      app.session.execute(
        "const player = document.getElementById('player'); return { paused: player.paused, time: player.currentTime, error: player.error?.message ?? null };",
      );
    const first = await app.until(player, (state) => state.error !== null || state.time > 0, {
      what: 'the player to start',
    });
    assert.equal(first.error, null);
    assert.equal(first.paused, false);
    const later = await app.until(player, (state) => state.time > first.time + 0.2, { what: 'the playback to advance' });
    assert.equal(later.paused, false);
    // Playing asks the media framework for nothing that is missing (the application's output reaches the
    // driver's standard error).
    assert.doesNotMatch(app.driver.log, /GStreamer element \S+ not found/);
  });

  test('downloading twice saves the result under two names with its exact bytes', async () => {
    const download = await app.session.find('.dl');
    const saved = (name) => {
      try {
        return fs.readFileSync(path.join(app.downloads, name));
      } catch {
        return null;
      }
    };
    for (const name of SAVED_NAMES) {
      await download.click();
      await app.until(() => saved(name), (bytes) => bytes?.equals(RESULT), { what: `${name} with the result` });
    }
    // Nothing was overwritten, and nothing else (no partial file) is left.
    assert.ok(saved(SAVED_NAMES[0]).equals(RESULT));
    await app.until(() => fs.readdirSync(app.downloads).sort(), (names) => names.length === 2, {
      what: 'only the two saved files',
    });
    assert.deepEqual(fs.readdirSync(app.downloads).sort(), [...SAVED_NAMES].sort());
  });

  // The chosen reference was read by the page although its process cannot see the file: the engine reads
  // chosen files outside the sandbox.
  test("the page's process ran the whole cycle under bubblewrap, away from the home folder", () => {
    const privateFile = path.join(app.home, 'private-notes.txt');
    fs.writeFileSync(privateFile, 'not for the page\n');
    const webPids = webProcesses(app.appPid());
    for (const pid of startingWebPids) assert.ok(webPids.includes(pid), `web process ${pid} ran throughout, never replaced`);
    for (const pid of webPids) {
      assertConfined(app.appPid(), pid, privateFile);
      assertConfined(app.appPid(), pid, path.join(app.home, REFERENCE_NAME));
    }
  });

  test('the window shows the page under an overlay title strip with the title and buttons', async () => {
    const [window] = await app.until(() => capture.windowsOf(app.appPid(), 'Corvina'), (found) => found.length === 1, {
      what: 'the application window',
    });
    const png = capture.captureWindow(window);
    fs.mkdirSync(ARTIFACTS, { recursive: true });
    fs.writeFileSync(path.join(ARTIFACTS, 'window.png'), png);

    const page = await app.session.execute(`
      const bar = document.querySelector('.bar').getBoundingClientRect();
      return { width: innerWidth, height: innerHeight, barHeight: bar.height, barTop: bar.top,
               barColour: getComputedStyle(document.querySelector('.bar')).backgroundColor };`);
    // The page fills the window's content area, title-bar strip included: nothing is above its top bar.
    const { x: left, y: top, width, height } = window.content;
    assert.deepEqual({ width, height }, { width: page.width, height: page.height }, 'the page fills the window');
    assert.equal(page.barTop, 0, "the page's top bar starts at the window's top edge");

    const shot = capture.decodePng(png);
    const content = { x: left, y: top + page.barHeight, width, height: height - page.barHeight };
    const spread = capture.colourSpread(shot, content);
    assert.ok(spread.distinct > 30 && spread.topShare < 0.97, `the page is drawn: ${JSON.stringify(spread)}`);

    // With the page's own top-bar contents hidden, whatever differs from the bar's colour in the strip is the
    // shell's title and buttons.
    await showBarItems(false);
    const bare = capture.decodePng(capture.captureWindow(window));
    await showBarItems(true);

    const barColour = capture.parseCssColour(page.barColour);
    const strip = { y: top, height: Math.min(page.barHeight, 40) };
    const buttons = { ...strip, x: left, width: 140 };
    const title = { ...strip, x: left + width / 2 - 60, width: 120 };
    const between = { ...strip, x: left + 200, width: width / 2 - 280 };
    assert.equal(capture.countDiffering(bare, between, barColour), 0, 'the bar shows through the strip');
    assert.ok(capture.countDiffering(bare, buttons, barColour) > 100, 'window buttons over the top bar');
    assert.ok(capture.countDiffering(bare, title, barColour) > 50, 'the title over the top bar');
  });
});
