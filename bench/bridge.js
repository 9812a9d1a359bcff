'use strict';
// A native command's result reaching the page: read_file_as_base64 of a 30 MB file through the command bridge,
// from the page's call to the resolved promise, against FileReader.readAsDataURL of the same bytes in the same
// web view. Driven through the automation build of Corvina and WebKitWebDriver, so the shipped binary carries
// no hook of any kind.
const crypto = require('node:crypto');
const fs = require('node:fs');
const http = require('node:http');
const os = require('node:os');
const path = require('node:path');
const { WebDriverServer } = require('../tests/support/webdriver');
const { Series } = require('./lib/stats');

const FILE_BYTES = 30 * 1000 * 1000;

// Fetches the bytes once into a Blob that the FileReader runs read from memory later.
const LOAD_BLOB = `
  const [url, done] = arguments;
  fetch(url).then((answer) => answer.blob())
    .then((blob) => { window.benchmarkBlob = blob; done({ size: blob.size }); }, (error) => done({ error: String(error) }));`;

const THROUGH_BRIDGE = `
  const [path, done] = arguments;
  const started = performance.now();
  window.webkit.messageHandlers.corvina.postMessage({ cmd: 'read_file_as_base64', args: { path } }).then(
    (text) => done({ ms: performance.now() - started, length: text.length }),
    (error) => done({ error: String(error) }));`;

const THROUGH_FILE_READER = `
  const done = arguments[arguments.length - 1];
  const started = performance.now();
  const reader = new FileReader();
  reader.onload = () => {
    const ms = performance.now() - started;
    done({ ms, length: reader.result.length - reader.result.indexOf(',') - 1 });
  };
  reader.onerror = () => done({ error: String(reader.error) });
  reader.readAsDataURL(window.benchmarkBlob);`;

function serveWithCors(file) {
  const server = http.createServer((request, response) => {
    response.writeHead(200, { 'Access-Control-Allow-Origin': '*', 'Content-Type': 'application/octet-stream' });
    fs.createReadStream(file).pipe(response);
  });
  return new Promise((resolve) => server.listen(0, '127.0.0.1', () => resolve(server)));
}

async function timed(session, script, ...args) {
  const result = await session.executeAsync(script, ...args);
  if (result.error) throw new Error(result.error);
  const expected = Math.ceil(FILE_BYTES / 3) * 4;
  if (result.length !== expected) throw new Error(`got ${result.length} base64 characters, expected ${expected}`);
  return result.ms;
}

/** Series of milliseconds for the bridge and for FileReader, `rounds` alternating runs after a warm-up. */
async function measureBridge({ automationBinary, rounds }) {
  const folder = fs.mkdtempSync(path.join(os.tmpdir(), 'corvina-bench-bridge-'));
  const file = path.join(folder, 'reference.bin');
  fs.writeFileSync(file, crypto.randomBytes(FILE_BYTES));
  const server = await serveWithCors(file);
  let driver;
  let session;
  try {
    driver = await WebDriverServer.start({ env: process.env });
    session = await driver.newSession({ 'webkitgtk:browserOptions': { binary: automationBinary, args: [] } });
    await session.setScriptTimeout(300000);
    const loaded = await session.executeAsync(LOAD_BLOB, `http://127.0.0.1:${server.address().port}/`);
    if (loaded.error || loaded.size !== FILE_BYTES) throw new Error(`the page could not fetch the bytes: ${JSON.stringify(loaded)}`);
    const bridge = new Series('read_file_as_base64', 'ms');
    const fileReader = new Series('FileReader', 'ms');
    for (let round = 0; round <= rounds; round++) {
      const bridgeMs = await timed(session, THROUGH_BRIDGE, file);
      const fileReaderMs = await timed(session, THROUGH_FILE_READER);
      if (round === 0) continue; // warm-up
      bridge.add(bridgeMs);
      fileReader.add(fileReaderMs);
    }
    return { bridge, fileReader };
  } finally {
    if (session) await session.close().catch(() => {});
    if (driver) await driver.stop();
    server.close();
    fs.rmSync(folder, { recursive: true, force: true });
  }
}

module.exports = { measureBridge };
