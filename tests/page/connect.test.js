'use strict';
const assert = require('node:assert/strict');
const { test } = require('node:test');
const {
  pageSuite,
  connectTo,
  clickConnect,
  settled,
  audioFile,
  pickFile,
  waitForPill,
  readyToGenerate,
  assertView,
  browserMessage,
  waitForText,
} = require('./harness');

const suite = pageSuite();

const CONNECTED_WITH_ASR = {
  dot: 'dot ok',
  status: 'Connected',
  foot: 'Ready \u2014 Hi-Fi Cloning with ASR',
  transcriptShown: true,
};
const CONNECTED_WITHOUT_ASR = {
  dot: 'dot ok',
  status: 'Connected \u00b7 ASR missing',
  foot: 'Ready \u2014 install faster-whisper for Hi-Fi',
  transcriptShown: false,
};
const failed = (message) => ({ dot: 'dot err', status: 'Failed', foot: `Error: ${message}`, transcriptShown: false });

test('the load-time check of the default address fails visibly and leaves Generate disabled', async () => {
  const page = await suite.open();
  await assertView(page, { ...failed('Failed to fetch'), generateEnabled: false });
  assert.equal(await page.inputValue('#apiUrl'), 'http://127.0.0.1:8000');
});

const OUTCOMES = [
  ['health 200, transcription available', { health: {}, status: { json: { available: true } } }, CONNECTED_WITH_ASR],
  ['any 2xx health counts', { health: { status: 204 }, status: { json: { available: true } } }, CONNECTED_WITH_ASR],
  ['available false', { health: {}, status: { json: { available: false } } }, CONNECTED_WITHOUT_ASR],
  ['available as the text "true"', { health: {}, status: { json: { available: 'true' } } }, CONNECTED_WITHOUT_ASR],
  ['available as the number 1', { health: {}, status: { json: { available: 1 } } }, CONNECTED_WITHOUT_ASR],
  ['status body null', { health: {}, status: { json: null } }, CONNECTED_WITHOUT_ASR],
  ['status 404', { health: {}, status: { status: 404, json: { available: true } } }, CONNECTED_WITHOUT_ASR],
  ['status connection dropped', { health: {}, status: { destroy: true } }, CONNECTED_WITHOUT_ASR],
  ['status refused by CORS', { health: {}, status: { cors: false, json: { available: true } } }, CONNECTED_WITHOUT_ASR],
  ['health 503', { health: { status: 503 }, status: { json: { available: true } } }, failed('HTTP 503')],
  ['health 503 wins over a bad status body', { health: { status: 503 }, status: { body: 'x' } }, failed('HTTP 503')],
  ['health connection dropped', { health: { destroy: true }, status: {} }, failed('Failed to fetch')],
  ['health refused by CORS', { health: { cors: false }, status: {} }, failed('Failed to fetch')],
];

for (const [name, answers, expected] of OUTCOMES) {
  test(`connection check: ${name}`, async () => {
    const [page, server] = await Promise.all([suite.open(), suite.speechServer()]);
    server.answer('GET', '/health', answers.health);
    server.answer('GET', '/v1/asr/status', answers.status);
    await connectTo(page, server.url);
    await assertView(page, expected);
  });
}

test('a status answer of 200 that is not JSON fails the whole check with the parse error', async () => {
  const [page, server] = await Promise.all([suite.open(), suite.speechServer()]);
  server.answer('GET', '/v1/asr/status', { body: 'not json' });
  await connectTo(page, server.url);
  const parseError = await browserMessage(page, "await new Response('not json').json();");
  await assertView(page, failed(parseError));
});

test('both check requests are plain GETs to the typed address, trimmed and with one trailing slash removed', async () => {
  const server = await suite.speechServer();
  const page = await suite.open();
  const cases = [
    [server.url, '/health'],
    [` \t\u00a0\u3000\ufeff${server.url}/\u2028\u2029\n\r\u000b\u000c `, '/health'],
    [`${server.url}//`, '//health'],
    [`${server.url}/prefix/`, '/prefix/health'],
  ];
  for (const [typed, healthPath] of cases) {
    const statusPath = healthPath.replace('health', 'v1/asr/status');
    server.setDefault('GET', healthPath, {});
    server.setDefault('GET', statusPath, { json: { available: true } });
    server.requests.length = 0;
    await connectTo(page, typed);
    await assertView(page, { status: 'Connected' }, typed);
    assert.deepEqual(
      server.requests.map((r) => `${r.method} ${r.path}`).sort(),
      [`GET ${healthPath}`, `GET ${statusPath}`].sort(),
      typed,
    );
    for (const request of server.requests) {
      assert.equal(request.body.length, 0);
      assert.equal(request.headers['content-type'], undefined);
      assert.equal(request.headers.origin, suite.pageUrl.slice(0, -1));
    }
  }
});

test('while a check runs the dot is neutral and Generate keeps its state until the outcome', async () => {
  const [page, server] = await Promise.all([suite.open(), suite.speechServer()]);
  await readyToGenerate(page, server);
  const health = server.defer('GET', '/health');
  await clickConnect(page);
  await health.received;
  await assertView(page, { dot: 'dot', status: 'Connecting\u2026', generateEnabled: true });
  health.send({ status: 500 });
  await settled(page);
  await assertView(page, { ...failed('HTTP 500'), transcriptShown: true, generateEnabled: false });
});

test('a failed check after a success keeps transcription on: the section stays and a new file is transcribed', async () => {
  const [page, server] = await Promise.all([suite.open(), suite.speechServer()]);
  await connectTo(page, server.url);
  server.answer('GET', '/health', { status: 502 });
  await clickConnect(page);
  await settled(page);
  await assertView(page, { ...failed('HTTP 502'), transcriptShown: true });
  await pickFile(page, audioFile(Buffer.from('abc')));
  const [request] = await server.waitForRequests('POST', '/v1/transcribe');
  assert.equal(request.text(), '{"audio_base64":"YWJj"}');
});

test('a check without transcription hides the transcript section only while the field holds no text', async () => {
  const [page, server] = await Promise.all([suite.open(), suite.speechServer()]);
  await connectTo(page, server.url);
  await pickFile(page, audioFile(Buffer.from('abc')));
  await waitForText(page, 'foot', 'Transcript ready \u00b7 detected: en \u00b7 edit if needed');

  server.setDefault('GET', '/v1/asr/status', { json: { available: false } });
  await clickConnect(page);
  await settled(page);
  await assertView(page, { status: 'Connected \u00b7 ASR missing', transcriptShown: true });

  await page.fill('#transcript', ' \n ');
  await clickConnect(page);
  await settled(page);
  await assertView(page, { status: 'Connected \u00b7 ASR missing', transcriptShown: false });
});

test('a check also keeps the section while a transcription that will fill it is running', async () => {
  const [page, server] = await Promise.all([suite.open(), suite.speechServer()]);
  await connectTo(page, server.url);
  const transcription = server.defer('POST', '/v1/transcribe');
  await pickFile(page, audioFile(Buffer.from('abc')));
  await transcription.received;
  server.setDefault('GET', '/v1/asr/status', { json: { available: false } });
  await clickConnect(page);
  await settled(page);
  transcription.send({ json: { text: 'heard words', language: 'en' } });
  await page.waitForFunction(() => document.getElementById('transcript').value === 'heard words');
  await assertView(page, { transcriptShown: true, transcript: 'heard words' });
});

test('time limits of 5000 ms on the check requests', async () => {
  const scenarios = {
    // status never answers: the check waits for its limit, then succeeds without transcription
    statusHeld: { health: {}, status: { hold: true } },
    // health never answers: the check fails when its limit expires
    healthHeld: { health: { hold: true }, status: {} },
    // the status head arrives but its body never ends: the limit covers reading the body
    statusBodyStalled: { health: {}, status: { stallBody: true, headers: { 'Content-Type': 'application/json' } } },
    // a transport failure of health ends the check at once, without waiting for the status request
    healthDropped: { health: { destroy: true }, status: { hold: true } },
  };
  const runs = await Promise.all(
    Object.entries(scenarios).map(async ([name, answers]) => {
      const [page, server] = await Promise.all([suite.open({ separate: true }), suite.speechServer()]);
      server.answer('GET', '/health', answers.health);
      server.answer('GET', '/v1/asr/status', answers.status);
      await page.fill('#apiUrl', server.url);
      const started = Date.now();
      await clickConnect(page);
      await settled(page);
      return [name, { page, elapsed: Date.now() - started }];
    }),
  );
  const result = Object.fromEntries(runs);
  const timeout = await browserMessage(
    result.healthHeld.page,
    'const signal = AbortSignal.timeout(1); await new Promise((_, reject) => (signal.onabort = () => reject(signal.reason)));',
  );

  await assertView(result.statusHeld.page, CONNECTED_WITHOUT_ASR);
  await assertView(result.healthHeld.page, failed(timeout));
  await assertView(result.statusBodyStalled.page, failed(timeout));
  await assertView(result.healthDropped.page, failed('Failed to fetch'));
  for (const name of ['statusHeld', 'healthHeld', 'statusBodyStalled']) {
    assert.ok(result[name].elapsed >= 4900, `${name} ended after ${result[name].elapsed} ms`);
    assert.ok(result[name].elapsed < 7500, `${name} ended after ${result[name].elapsed} ms`);
  }
  assert.ok(result.healthDropped.elapsed < 2500, `healthDropped ended after ${result.healthDropped.elapsed} ms`);
});

test('each Connect click starts one check, and the check that completes last decides', async () => {
  const [page, server] = await Promise.all([suite.open(), suite.speechServer()]);
  await page.fill('#apiUrl', server.url);
  const slow = server.defer('GET', '/health');
  await clickConnect(page);
  await slow.received;
  server.answer('GET', '/health', { status: 500 });
  await clickConnect(page);
  await waitForText(page, 'status', 'Failed');
  slow.send({});
  await waitForText(page, 'status', 'Connected');
  assert.equal(server.requestsTo('GET', '/health').length, 2);
});

test('a check asks the server again even when its last health answer was cacheable', async () => {
  const [page, server] = await Promise.all([suite.open(), suite.speechServer()]);
  server.answer('GET', '/health', { headers: { 'Cache-Control': 'max-age=3600' }, json: { status: 'ok' } });
  await connectTo(page, server.url);
  await assertView(page, { status: 'Connected' });
  server.answer('GET', '/health', { status: 503 });
  await clickConnect(page);
  await settled(page);
  await assertView(page, { ...failed('HTTP 503'), transcriptShown: true });
});

test('Enter in the address field starts a check of the typed address, as Connect does; other keys start none', async () => {
  const [page, server] = await Promise.all([suite.open(), suite.speechServer()]);
  await page.fill('#apiUrl', `  ${server.url}/x`);
  // A check shows "Connecting…" at once, within the key's own event.
  for (const key of ['Space', 'Backspace', 'Backspace', 'ArrowLeft', 'End']) {
    await page.press('#apiUrl', key);
    assert.equal(await page.textContent('#status'), 'Failed', `${key} starts no check`);
  }

  await page.press('#apiUrl', 'Enter');
  await settled(page);
  await assertView(page, CONNECTED_WITH_ASR);
  assert.equal(server.requestsTo('GET', '/health').length, 1);
  assert.equal(server.requestsTo('GET', '/v1/asr/status').length, 1);

  // Enter again checks again, and the outcome shows as after a click.
  server.answer('GET', '/health', { status: 503 });
  await page.press('#apiUrl', 'Enter');
  await waitForText(page, 'status', 'Failed');
  await assertView(page, { ...failed('HTTP 503'), transcriptShown: true });
  assert.equal(server.requestsTo('GET', '/health').length, 2);
});
