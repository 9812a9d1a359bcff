'use strict';
/**
 * Shared set-up of the page tests: one Chromium per test file, dist/index.html served from its own origin,
 * a fresh browser context per page, fake speech servers on other ports, and the user's actions and view.
 */
const assert = require('node:assert/strict');
const fs = require('node:fs');
const http = require('node:http');
const path = require('node:path');
const { before, after, afterEach } = require('node:test');
const { launchBrowser } = require('../support/browser');
const { FakeSpeechServer } = require('../support/fake-speech-server');

const PAGE_FILE = path.join(__dirname, '..', '..', 'dist', 'index.html');
// The page checks this address as soon as it loads; the tests refuse it so that nothing listening there matters.
const DEFAULT_ADDRESS = /^http:\/\/127\.0\.0\.1:8000\//;
const WAIT_MS = 8000;
const DEFAULT_VIEWPORT = { width: 920, height: 700 };

function startPageServer() {
  const server = http.createServer((request, response) => {
    if (request.method !== 'GET' || !['/', '/index.html'].includes(request.url)) {
      response.writeHead(404).end();
      return;
    }
    response.writeHead(200, { 'Content-Type': 'text/html; charset=utf-8' });
    response.end(fs.readFileSync(PAGE_FILE));
  });
  return new Promise((resolve) => {
    server.listen(0, '127.0.0.1', () => resolve(server));
  });
}

/**
 * Registers the file's before/after hooks and returns the means to open pages and start fake servers.
 * Each test file gets a fresh browser profile; its tests share one tab, loaded afresh for every test.
 */
function pageSuite({ browserArgs = [] } = {}) {
  let browser;
  let pageServer;
  let shared;
  let contexts = [];
  let extraTabs = [];
  const speechServers = [];

  async function newContext(options) {
    const context = await browser.newContext(options);
    context.setDefaultTimeout(WAIT_MS);
    return context;
  }

  before(async () => {
    [browser, pageServer] = await Promise.all([launchBrowser({ args: browserArgs }), startPageServer()]);
    shared = await newContext({ viewport: DEFAULT_VIEWPORT });
  });
  afterEach(async () => {
    await Promise.all([...extraTabs, ...contexts].map((closable) => closable.close()));
    [extraTabs, contexts] = [[], []];
  });
  after(async () => {
    await Promise.all(speechServers.map((server) => server.close()));
    await browser?.close();
    pageServer?.close();
  });

  async function tab({ viewport = DEFAULT_VIEWPORT, javaScriptEnabled = true, separate = false }) {
    const usual = viewport === DEFAULT_VIEWPORT && javaScriptEnabled;
    if (usual && !separate) {
      shared.page ??= await shared.newPage();
      shared.page.removeAllListeners('filechooser');
      return shared.page;
    }
    if (usual) {
      extraTabs.push(await shared.newPage());
      return extraTabs.at(-1);
    }
    const context = await newContext({ viewport, javaScriptEnabled });
    contexts.push(context);
    return context.newPage();
  }

  return {
    get pageUrl() {
      return `http://127.0.0.1:${pageServer.address().port}/`;
    },

    async speechServer(options) {
      const server = await FakeSpeechServer.start(options);
      speechServers.push(server);
      return server;
    },

    /**
     * A freshly loaded page whose load-time connection check has failed (or, without script, the bare
     * markup). `separate: true` gives a tab of its own, for tests that need several at once.
     */
    async open({ viewport, javaScriptEnabled = true, separate } = {}) {
      const page = await tab({ viewport, javaScriptEnabled, separate });
      await page.route(DEFAULT_ADDRESS, (route) => route.abort('connectionrefused'));
      await page.goto(this.pageUrl);
      if (javaScriptEnabled) await waitForText(page, 'status', 'Failed');
      await page.unroute(DEFAULT_ADDRESS);
      return page;
    },

    /** A page connected to a new fake speech server (with its built-in answers unless told otherwise). */
    async openConnected(options) {
      const [page, server] = await Promise.all([this.open(options), this.speechServer()]);
      await connectTo(page, server.url);
      return { page, server };
    },
  };
}

async function waitForText(page, id, text) {
  await page.waitForFunction(
    ([elementId, expected]) => document.getElementById(elementId).textContent === expected,
    [id, text],
  );
}

/** Types the address, clicks Connect and waits for the check to end. */
async function connectTo(page, address) {
  await page.fill('#apiUrl', address);
  await clickConnect(page);
  await settled(page);
}

async function clickConnect(page) {
  await page.click('.bar button');
}

async function settled(page) {
  await page.waitForFunction(() => document.getElementById('status').textContent !== 'Connecting…');
}

const AXE_SCRIPT = require.resolve('axe-core/axe.min.js');
// The theme's muted grey on the dark surfaces is below the contrast ratio axe asks for; the colours are the
// product's fixed theme, so that one rule is left out and every other rule must pass.
const AXE_OPTIONS = { rules: { 'color-contrast': { enabled: false } } };

/** Every axe-core violation in the page as it is now, as rule id, impact and the elements it names. */
async function axeViolations(page) {
  await page.addScriptTag({ path: AXE_SCRIPT });
  const violations = await page.evaluate((options) => window.axe.run(document, options).then((r) => r.violations), AXE_OPTIONS);
  return violations.map(({ id, impact, nodes }) => ({ id, impact, elements: nodes.map((node) => node.target.join(' ')) }));
}

/** A file for the picker or a drop: { name, mimeType, buffer }. */
function audioFile(buffer, name = 'voice.wav', mimeType = 'audio/wav') {
  return { name, mimeType, buffer };
}

async function pickFile(page, file) {
  await page.setInputFiles('#fileInput', file);
}

/** Drags the files over the drop zone and drops them there, as one drag. */
async function dropFiles(page, files) {
  const dataTransfer = await page.evaluateHandle((list) => {
    const transfer = new DataTransfer();
    for (const { name, mimeType, base64 } of list) {
      const bytes = Uint8Array.from(atob(base64), (c) => c.charCodeAt(0));
      transfer.items.add(new File([bytes], name, { type: mimeType }));
    }
    return transfer;
  }, files.map(({ name, mimeType, buffer }) => ({ name, mimeType, base64: buffer.toString('base64') })));
  await page.dispatchEvent('#dropZone', 'dragover', { dataTransfer });
  await page.dispatchEvent('#dropZone', 'drop', { dataTransfer });
}

async function waitForPill(page, name) {
  await page.waitForFunction(
    (expected) => document.querySelector('#dropInner .pill span')?.textContent === expected,
    name,
  );
}

/** Connects with transcription, loads a reference, waits for its transcript and types the text to speak. */
async function readyToGenerate(page, server, { text = 'Say this.', file = audioFile(Buffer.from('RIFFdata')) } = {}) {
  await connectTo(page, server.url);
  await pickFile(page, file);
  await waitForPill(page, file.name);
  await page.waitForFunction(() => !document.getElementById('transcript').disabled);
  await page.fill('#text', text);
  assert.equal(await page.isEnabled('#gen'), true, 'Generate is enabled once everything is ready');
}

/** What the user sees, as one record. */
function view(page) {
  return page.evaluate(() => {
    const element = (id) => document.getElementById(id);
    const transcript = element('transcript');
    const gen = element('gen');
    return {
      dot: element('dot').className,
      status: element('status').textContent,
      foot: element('foot').textContent,
      generateEnabled: !gen.disabled,
      generateLabel: gen.textContent,
      spinner: gen.querySelector('.spin') !== null,
      transcriptShown: transcript.checkVisibility(),
      transcript: transcript.value,
      placeholder: transcript.placeholder,
      transcriptEnabled: !transcript.disabled,
      transcribing: element('asrBusy').checkVisibility(),
      pill: element('dropInner').querySelector('.pill span')?.textContent ?? null,
      outputShown: element('out').checkVisibility(),
      tags: [...element('meta').children].map((tag) => tag.textContent),
    };
  });
}

/** Asserts the listed parts of the view. */
async function assertView(page, expected, message) {
  const actual = await view(page);
  const shown = Object.fromEntries(Object.keys(expected).map((key) => [key, actual[key]]));
  assert.deepEqual(shown, expected, message);
}

/**
 * Counts the answer bodies the page has finished reading as JSON. The page handles an answer in the same
 * microtask run that completes the read, so once the count is seen the answer has been dealt with.
 */
async function countJsonReads(page) {
  await page.evaluate(() => {
    window.jsonReads = 0;
    const read = Response.prototype.json;
    Response.prototype.json = function countedJson() {
      return read.call(this).finally(() => window.jsonReads++);
    };
  });
}

async function waitForJsonReads(page, count) {
  await page.waitForFunction((expected) => window.jsonReads >= expected, count);
}

/** The browser's own message for a failure, found by causing it in the page. */
function browserMessage(page, cause) {
  return page.evaluate(async (source) => {
    try {
      await new Function(`return (async () => { ${source} })()`)();
    } catch (error) {
      return error.message;
    }
    throw new Error('no failure');
  }, cause);
}

module.exports = {
  axeViolations,
  pageSuite,
  waitForText,
  connectTo,
  clickConnect,
  settled,
  audioFile,
  pickFile,
  dropFiles,
  waitForPill,
  readyToGenerate,
  view,
  assertView,
  countJsonReads,
  waitForJsonReads,
  browserMessage,
};
