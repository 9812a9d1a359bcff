'use strict';
/**
 * One application window per display at a time. The test runner may run several test files at once; their
 * windows would open at the same centred place, and a picture of one could show another on top of it.
 *
 *   const release = await lockDisplay(limitMs);   // waits for the display, then holds it
 *   release();
 */
const fs = require('node:fs');
const os = require('node:os');
const path = require('node:path');

const POLL_MS = 100;

function lockPath() {
  const display = (process.env.DISPLAY ?? 'none').replace(/[^A-Za-z0-9.]/g, '_');
  return path.join(os.tmpdir(), `corvina-e2e-display-${display}.lock`);
}

function holderIsAlive(file) {
  try {
    process.kill(Number(fs.readFileSync(file, 'utf8')), 0);
    return true;
  } catch (error) {
    return error.code === 'EPERM'; // alive but someone else's; a missing file or process means no holder
  }
}

async function lockDisplay(limitMs) {
  const file = lockPath();
  const deadline = Date.now() + limitMs;
  for (;;) {
    try {
      fs.writeFileSync(file, String(process.pid), { flag: 'wx' });
      return () => fs.rmSync(file, { force: true });
    } catch (error) {
      if (error.code !== 'EEXIST') throw error;
    }
    // A holder that died without releasing (a killed test run) leaves the file behind.
    if (!holderIsAlive(file)) {
      fs.rmSync(file, { force: true });
      continue;
    }
    if (Date.now() > deadline) throw new Error(`the display is still taken after ${limitMs} ms (${file})`);
    await new Promise((resolve) => setTimeout(resolve, POLL_MS));
  }
}

module.exports = { lockDisplay };
