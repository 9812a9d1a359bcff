'use strict';
/**
 * A scriptable stand-in for the speech server: plain node:http on 127.0.0.1, answering the four endpoints the
 * page uses with CORS headers on every answer (errors and preflights included), and recording what it got.
 *
 *   const { FakeSpeechServer, makeWav } = require('../support/fake-speech-server');
 *   const server = await FakeSpeechServer.start();  // options: { port = 0, allowOrigin = '*', keepAlive = false }
 *   server.url                                              // 'http://127.0.0.1:<port>', no trailing slash
 *
 * Answers. Each endpoint (method + path) has a queue of answers, used once each in order, and a default used
 * when its queue is empty:
 *   server.answer('GET', '/health', { status: 503 }, ...)   // queue one or more answers
 *   server.setDefault('GET', '/v1/asr/status', { json: { available: false } })
 *   const held = server.defer('POST', '/v1/transcribe');    // queue an answer decided later:
 *   const request = await held.received;                    //   resolves when the request has arrived
 *   held.send({ json: { text: 'hi', language: 'en' } });    //   answers it (may also be called before)
 * An answer is an object with these fields, all optional:
 *   status     HTTP status, default 200
 *   json       a value sent as JSON (content-type application/json)
 *   body       a string or Buffer sent as it is (instead of json)
 *   headers    extra response headers
 *   delayMs    wait this long before answering
 *   cors       false leaves the CORS headers out, so that a browser refuses the answer
 *   hold       true never answers: the socket stays open until close()
 *   stallBody  true sends the status, headers and `body` but never ends the answer
 *   destroy    true closes the connection without any answer
 * Built-in defaults: /health 200 {"status":"ok"}; /v1/asr/status 200 {"available":true}; /v1/transcribe 200
 * {"text":DEFAULT_TRANSCRIPT,"language":"en"}; /v1/speech 200 with a short WAV (defaultSpeechWav()) and
 * backend "fake", device "cpu", sample_rate 16000; any other path 404 {"detail":"Not Found"}. A CORS preflight
 * (OPTIONS) gets 204 with the CORS headers unless an OPTIONS answer is queued for that path.
 *
 * Records. server.requests lists every request, preflights included, in arrival order, each as
 *   { method, path, headers, body }   headers as node gives them (lower-case names), body a Buffer
 * with the helpers text() (body as UTF-8) and json(). server.requestsTo(method, path) filters them and
 * await server.waitForRequests(method, path, count) resolves once that many have arrived.
 *
 * CORS. allowOrigin '*' (the default) echoes the request's Origin; any other value is sent as it is, so a page
 * from another origin is refused. Every answer also carries Vary: Origin, Access-Control-Allow-Methods,
 * Access-Control-Allow-Headers: content-type and Access-Control-Max-Age.
 *
 * Connections. Every answer closes its connection (Connection: close) unless keepAlive is true: a browser
 * silently repeats a request whose reused keep-alive connection closes unanswered, which would hide `destroy`.
 *
 * await server.close() ends every connection, held ones included.
 */
const http = require('node:http');
const { EventEmitter } = require('node:events');

const DEFAULT_TRANSCRIPT = 'Hello from the reference recording.';

/** A mono 16-bit PCM WAV file holding a sine tone. */
function makeWav({ sampleRate = 16000, durationMs = 100, frequency = 440 } = {}) {
  const samples = Math.round((sampleRate * durationMs) / 1000);
  const wav = Buffer.alloc(44 + samples * 2);
  wav.write('RIFF', 0, 'ascii');
  wav.writeUInt32LE(36 + samples * 2, 4);
  wav.write('WAVEfmt ', 8, 'ascii');
  wav.writeUInt32LE(16, 16); // fmt chunk size
  wav.writeUInt16LE(1, 20); // PCM
  wav.writeUInt16LE(1, 22); // mono
  wav.writeUInt32LE(sampleRate, 24);
  wav.writeUInt32LE(sampleRate * 2, 28); // byte rate
  wav.writeUInt16LE(2, 32); // block align
  wav.writeUInt16LE(16, 34); // bits per sample
  wav.write('data', 36, 'ascii');
  wav.writeUInt32LE(samples * 2, 40);
  for (let i = 0; i < samples; i++) {
    wav.writeInt16LE(Math.round(8000 * Math.sin((2 * Math.PI * frequency * i) / sampleRate)), 44 + i * 2);
  }
  return wav;
}

const defaultSpeechWav = () => makeWav();

function builtInDefaults() {
  return new Map([
    ['GET /health', { json: { status: 'ok' } }],
    ['GET /v1/asr/status', { json: { available: true } }],
    ['POST /v1/transcribe', { json: { text: DEFAULT_TRANSCRIPT, language: 'en' } }],
    [
      'POST /v1/speech',
      {
        json: {
          audio_base64: defaultSpeechWav().toString('base64'),
          backend: 'fake',
          device: 'cpu',
          sample_rate: 16000,
        },
      },
    ],
  ]);
}

const NOT_FOUND = { status: 404, json: { detail: 'Not Found' } };
const PREFLIGHT = { status: 204 };

function endpoint(method, path) {
  return `${method.toUpperCase()} ${path}`;
}

class RecordedRequest {
  constructor(request, body) {
    this.method = request.method;
    this.path = request.url;
    this.headers = request.headers;
    this.body = body;
  }

  text() {
    return this.body.toString('utf8');
  }

  json() {
    return JSON.parse(this.text());
  }
}

/** An answer queued now and chosen later: `received` resolves with the request, `send` answers it. */
class DeferredAnswer {
  constructor() {
    this.received = new Promise((resolve) => (this.markReceived = resolve));
    this.decided = new Promise((resolve) => (this.send = resolve));
  }
}

class FakeSpeechServer {
  static async start(options = {}) {
    const server = new FakeSpeechServer(options);
    await server.listen(options.port ?? 0);
    return server;
  }

  constructor({ allowOrigin = '*', keepAlive = false } = {}) {
    this.allowOrigin = allowOrigin;
    this.keepAlive = keepAlive;
    this.requests = [];
    this.queues = new Map();
    this.defaults = builtInDefaults();
    this.arrivals = new EventEmitter();
    this.http = http.createServer((request, response) => {
      // A client that goes away mid-request leaves nothing to answer.
      this.handle(request, response).catch(() => request.socket.destroy());
    });
  }

  listen(port) {
    return new Promise((resolve, reject) => {
      this.http.once('error', reject);
      this.http.listen(port, '127.0.0.1', () => {
        this.url = `http://127.0.0.1:${this.http.address().port}`;
        resolve();
      });
    });
  }

  answer(method, path, ...answers) {
    const key = endpoint(method, path);
    this.queues.set(key, [...(this.queues.get(key) ?? []), ...answers]);
  }

  setDefault(method, path, answer) {
    this.defaults.set(endpoint(method, path), answer);
  }

  defer(method, path) {
    const deferred = new DeferredAnswer();
    this.answer(method, path, deferred);
    return deferred;
  }

  requestsTo(method, path) {
    return this.requests.filter((r) => r.method === method.toUpperCase() && r.path === path);
  }

  waitForRequests(method, path, count = 1) {
    return new Promise((resolve) => {
      const check = () => {
        const matching = this.requestsTo(method, path);
        if (matching.length < count) return;
        this.arrivals.off('request', check);
        resolve(matching);
      };
      this.arrivals.on('request', check);
      check();
    });
  }

  close() {
    this.http.closeAllConnections();
    return new Promise((resolve) => this.http.close(() => resolve()));
  }

  async handle(request, response) {
    const chunks = [];
    for await (const chunk of request) chunks.push(chunk);
    const recorded = new RecordedRequest(request, Buffer.concat(chunks));
    this.requests.push(recorded);
    this.arrivals.emit('request');

    let answer = this.nextAnswer(request.method, request.url);
    if (answer instanceof DeferredAnswer) {
      answer.markReceived(recorded);
      answer = await answer.decided;
    }
    if (answer.delayMs) await new Promise((resolve) => setTimeout(resolve, answer.delayMs));
    this.reply(request, response, answer);
  }

  nextAnswer(method, path) {
    const key = endpoint(method, path);
    const queued = this.queues.get(key)?.shift();
    if (queued) return queued;
    if (method === 'OPTIONS') return PREFLIGHT;
    return this.defaults.get(key) ?? NOT_FOUND;
  }

  reply(request, response, answer) {
    if (answer.hold || response.destroyed) return;
    if (answer.destroy) {
      request.socket.destroy();
      return;
    }
    const headers = { ...(answer.cors === false ? {} : this.corsHeaders(request)), ...answer.headers };
    let body = answer.body ?? '';
    if (answer.json !== undefined) {
      body = JSON.stringify(answer.json);
      headers['Content-Type'] ??= 'application/json';
    }
    response.shouldKeepAlive = this.keepAlive;
    response.writeHead(answer.status ?? 200, headers);
    if (answer.stallBody) {
      response.flushHeaders();
      if (body.length) response.write(body);
      return;
    }
    response.end(body);
  }

  corsHeaders(request) {
    const origin = this.allowOrigin === '*' ? request.headers.origin ?? '*' : this.allowOrigin;
    return {
      'Access-Control-Allow-Origin': origin,
      'Access-Control-Allow-Methods': 'GET, POST, OPTIONS',
      'Access-Control-Allow-Headers': 'content-type',
      'Access-Control-Max-Age': '600',
      Vary: 'Origin',
    };
  }
}

module.exports = { FakeSpeechServer, makeWav, defaultSpeechWav, DEFAULT_TRANSCRIPT };
