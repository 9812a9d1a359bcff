'use strict';
/**
 * The real application saving its result into a download folder that is read-only or full: no file is left
 * that looks saved, the window shows the failure over the page, the result stays in the page, and a save after
 * the folder is usable again writes the exact bytes.
 *
 * A read-only or full folder for root (as CI runs) needs a small tmpfs mounted over the download folder, so
 * these tests run where mounting is allowed and are skipped, saying so, elsewhere.
 */
const assert = require('node:assert/strict');
const fs = require('node:fs');
const os = require('node:os');
const path = require('node:path');
const { execFileSync } = require('node:child_process');
const { describe, test } = require('node:test');
const { startApp, SUITE_LIMIT_MS } = require('../e2e/app');
const { makeWav } = require('../support/fake-speech-server');
const { windowsOf, captureWindow, decodePng, pixel, distance } = require('../e2e/window-capture');

const SAVED_NAME = 'corvina_hifi.wav';
// Larger than the full folder's room, so that the write must fail part-way.
const RESULT = makeWav({ durationMs: 2000 });

function mount(folder, options) {
  execFileSync('mount', ['-t', 'tmpfs', '-o', options, 'corvina-fault', folder], { stdio: 'pipe' });
}

function unmount(folder) {
  execFileSync('umount', [folder], { stdio: 'pipe' });
}

/** Fills the mounted folder to the last byte. */
function fill(folder) {
  const filler = fs.openSync(path.join(folder, 'filler'), 'w');
  try {
    for (;;) fs.writeSync(filler, Buffer.alloc(4096, 1));
  } catch (error) {
    if (error.code !== 'ENOSPC') throw error;
  } finally {
    fs.closeSync(filler);
  }
}

// The page's own colours at the bottom of the window: its background and its footer strip.
const PAGE_COLOURS = [[0x0a, 0x0a, 0x0c], [0x11, 0x11, 0x14]];

/**
 * Pixels in the lowest 80 rows of the window's content that show something else than the page's own colours:
 * the footer's text, and the shell's notice bar once it lies over the page.
 */
function coveredPixelsAtTheBottom(pid) {
  const [window] = windowsOf(pid, 'Corvina');
  assert.ok(window, 'the window is on the screen');
  const image = decodePng(captureWindow(window));
  const { x, y, width, height } = window.content;
  let count = 0;
  for (let row = y + height - 80; row < y + height; row++) {
    for (let column = x; column < x + width; column++) {
      const colour = pixel(image, column, row);
      if (!PAGE_COLOURS.some((own) => distance(colour, own) <= 4)) count++;
    }
  }
  return count;
}

/** The application with a generated result in its page, ready to be saved. */
async function appWithResult() {
  const app = await startApp();
  app.server.setDefault('POST', '/v1/speech', {
    json: { audio_base64: RESULT.toString('base64'), backend: 'fake', device: 'cpu', sample_rate: 16000 },
  });
  await app.connectTo(app.server.url);
  await app.until(() => app.text('#status'), (text) => text === 'Connected', { what: '"Connected"' });
  const reference = path.join(app.home, 'reference.wav');
  fs.writeFileSync(reference, makeWav());
  await (await app.session.find('#fileInput')).sendKeys(reference);
  const transcript = await app.session.find('#transcript');
  await app.until(() => transcript.property('disabled'), (disabled) => disabled === false, { what: 'the transcript' });
  await (await app.session.find('#text')).sendKeys('Save me.');
  await (await app.session.find('#gen')).click();
  await app.until(() => app.text('#foot'), (text) => text === 'Done ✓', { what: '"Done ✓"', limitMs: 30000 });
  return app;
}

function mountingAllowedHere() {
  const probe = fs.mkdtempSync(path.join(os.tmpdir(), 'corvina-mount-probe-'));
  try {
    mount(probe, 'size=16k');
    unmount(probe);
    return true;
  } catch {
    return false;
  } finally {
    fs.rmSync(probe, { recursive: true, force: true });
  }
}

describe('saving into a download folder that cannot take the file', () => {
  const allowed = mountingAllowedHere();

  for (const [kind, options, prepare] of [
    ['read-only', 'ro,size=16k', () => {}],
    ['full', 'size=16k', fill],
  ]) {
    test(`a ${kind} folder: nothing looks saved, the window shows the failure, and a later save works`, { timeout: SUITE_LIMIT_MS }, async (t) => {
      if (!allowed) return t.skip('mounting a tmpfs over the download folder is not allowed here');
      const app = await appWithResult();
      try {
        const coveredBefore = coveredPixelsAtTheBottom(app.appPid());
        mount(app.downloads, options);
        try {
          prepare(app.downloads);
          const before = fs.readdirSync(app.downloads);
          await (await app.session.find('.dl')).click();

          await app.until(() => coveredPixelsAtTheBottom(app.appPid()), (count) => count > coveredBefore + 10000, {
            what: 'the failure to show at the bottom of the window',
          });
          assert.deepEqual(fs.readdirSync(app.downloads), before, 'no file, whole or partial, is left behind');
          assert.equal(await app.text('#foot'), 'Done ✓', 'the page keeps its result');
        } finally {
          unmount(app.downloads);
        }

        await (await app.session.find('.dl')).click();
        const saved = path.join(app.downloads, SAVED_NAME);
        await app.until(() => fs.existsSync(saved) && fs.statSync(saved).size === RESULT.length, Boolean, {
          what: 'the file to be saved once the folder is usable',
        });
        assert.deepEqual(fs.readFileSync(saved), RESULT);
      } finally {
        await app.stop();
      }
    });
  }
});
