'use strict';
const assert = require('node:assert/strict');
const { test, after } = require('node:test');
const { FakeSpeechServer, makeWav, DEFAULT_TRANSCRIPT } = require('./fake-speech-server');

const servers = [];
after(() => Promise.all(servers.map((server) => server.close())));

async function start(options) {
  const server = await FakeSpeechServer.start(options);
  servers.push(server);
  return server;
}

const ORIGIN = 'corvina://localhost';

test('built-in answers carry CORS headers for the asking origin and close their connection', async () => {
  const server = await start();
  const get = (path) => fetch(server.url + path, { headers: { Origin: ORIGIN } });
  const health = await get('/health');
  assert.equal(health.status, 200);
  assert.equal(health.headers.get('access-control-allow-origin'), ORIGIN);
  assert.equal(health.headers.get('connection'), 'close');
  assert.deepEqual(await (await get('/v1/asr/status')).json(), { available: true });
  const missing = await get('/nowhere');
  assert.deepEqual([missing.status, await missing.json()], [404, { detail: 'Not Found' }]);
  assert.equal(missing.headers.get('access-control-allow-origin'), ORIGIN);

  const post = (path) => fetch(server.url + path, { method: 'POST', body: '{}' }).then((r) => r.json());
  assert.deepEqual(await post('/v1/transcribe'), { text: DEFAULT_TRANSCRIPT, language: 'en' });
  const speech = await post('/v1/speech');
  assert.deepEqual(Buffer.from(speech.audio_base64, 'base64'), makeWav());
  assert.deepEqual([speech.backend, speech.device, speech.sample_rate], ['fake', 'cpu', 16000]);
});

test('preflights are answered with the allowed methods and headers; a fixed origin is sent as it is', async () => {
  const server = await start({ allowOrigin: 'http://allowed.test' });
  const preflight = await fetch(`${server.url}/v1/speech`, {
    method: 'OPTIONS',
    headers: { Origin: ORIGIN, 'Access-Control-Request-Method': 'POST', 'Access-Control-Request-Headers': 'content-type' },
  });
  assert.equal(preflight.status, 204);
  assert.deepEqual(
    ['allow-origin', 'allow-methods', 'allow-headers', 'max-age'].map((name) =>
      preflight.headers.get(`access-control-${name}`),
    ),
    ['http://allowed.test', 'GET, POST, OPTIONS', 'content-type', '600'],
  );
  assert.deepEqual(server.requests.map((r) => [r.method, r.path]), [['OPTIONS', '/v1/speech']]);
});

test('queued answers are used once each, in order, before the default', async () => {
  const server = await start();
  server.answer('GET', '/health', { status: 503, json: { detail: 'warming up' } }, { status: 500, body: 'raw', cors: false });
  server.setDefault('GET', '/health', { status: 204 });
  const statuses = [];
  for (let i = 0; i < 3; i++) {
    const answer = await fetch(`${server.url}/health`);
    statuses.push([answer.status, await answer.text(), answer.headers.has('access-control-allow-origin')]);
  }
  assert.deepEqual(statuses, [
    [503, '{"detail":"warming up"}', true],
    [500, 'raw', false],
    [204, '', true],
  ]);
});

test('deferred answers wait for send, and requests are recorded byte for byte', async () => {
  const server = await start();
  const held = server.defer('POST', '/v1/transcribe');
  const body = Buffer.from('{"audio_base64":"AAE="}\u00e4', 'utf8');
  const pending = fetch(`${server.url}/v1/transcribe`, { method: 'POST', headers: { 'Content-Type': 'application/json' }, body });
  const request = await held.received;
  assert.deepEqual([request.method, request.path, request.headers['content-type']], ['POST', '/v1/transcribe', 'application/json']);
  assert.deepEqual(request.body, body);
  held.send({ delayMs: 50, json: { text: 'late', language: 'en' } });
  assert.deepEqual(await (await pending).json(), { text: 'late', language: 'en' });
  assert.equal((await server.waitForRequests('POST', '/v1/transcribe', 1)).length, 1);
});

test('held, stalled and dropped answers fail on the client side', async () => {
  const server = await start();
  server.answer('GET', '/health', { destroy: true });
  await assert.rejects(fetch(`${server.url}/health`));

  server.answer('GET', '/v1/asr/status', { stallBody: true, body: '{"avail' });
  const stalled = await fetch(`${server.url}/v1/asr/status`, { signal: AbortSignal.timeout(300) });
  assert.equal(stalled.status, 200);
  await assert.rejects(stalled.text(), { name: 'TimeoutError' });

  server.answer('POST', '/v1/speech', { hold: true });
  const held = fetch(`${server.url}/v1/speech`, { method: 'POST', body: '{}' });
  await server.waitForRequests('POST', '/v1/speech');
  await server.close();
  await assert.rejects(held);
});
