'use strict';
/**
 * Debian's Chromium driven by playwright-core. Nothing is ever downloaded: the browser is the system one.
 *
 *   const { launchBrowser } = require('../support/browser');
 *   const browser = await launchBrowser();       // headless; each browser.newContext() is a fresh profile
 *   launchBrowser({ args: ['--use-fake-device-for-media-stream'] })   // with switches of its own
 */
const { chromium } = require('playwright-core');

const CHROMIUM_PATH = '/usr/bin/chromium';
const CHROMIUM_ARGS = [
  '--no-sandbox',
  '--disable-gpu',
  '--disable-quic',
  '--no-first-run',
  '--disable-background-networking',
  '--disable-component-update',
  '--disable-sync',
];

function launchBrowser({ args = [] } = {}) {
  return chromium.launch({ executablePath: CHROMIUM_PATH, headless: true, args: [...CHROMIUM_ARGS, ...args] });
}

module.exports = { launchBrowser, CHROMIUM_PATH, CHROMIUM_ARGS };
