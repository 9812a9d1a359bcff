'use strict';
const assert = require('node:assert/strict');
const { test } = require('node:test');
const {
  pageSuite,
  connectTo,
  audioFile,
  pickFile,
  dropFiles,
  waitForPill,
  assertView,
  countJsonReads,
  waitForJsonReads,
  browserMessage,
} = require('./harness');

const suite = pageSuite();

const READY = (language) => `Transcript ready \u00b7 detected: ${language} \u00b7 edit if needed`;
const FAILED_PLACEHOLDER = 'Transcription failed \u2014 type transcript manually';

function transcriptionEnded(page) {
  return page.waitForFunction(() => !document.getElementById('transcript').disabled);
}

test('while a transcription runs the field is emptied and locked, and Generate waits for it', async () => {
  const { page, server } = await suite.openConnected();
  await page.fill('#transcript', 'old words');
  await page.fill('#text', 'to speak');
  const answer = server.defer('POST', '/v1/transcribe');
  await pickFile(page, audioFile(Buffer.from('voice'), 'voice.wav'));
  await answer.received;
  await assertView(page, {
    transcribing: true,
    transcript: '',
    placeholder: 'Transcribing\u2026',
    transcriptEnabled: false,
    foot: 'Transcribing reference audio\u2026',
    generateEnabled: false,
  });
  assert.equal(await page.textContent('#asrBusy'), 'transcribing\u2026');

  answer.send({ json: { text: 'Words heard in it.', language: 'en' } });
  await transcriptionEnded(page);
  await assertView(page, {
    transcribing: false,
    transcript: 'Words heard in it.',
    placeholder: 'Edit transcript if needed',
    transcriptEnabled: true,
    foot: READY('en'),
    generateEnabled: true,
  });
});

const ANSWERS = [
  ['speech found', { text: 'Bonjour.', language: 'fr' }, { transcript: 'Bonjour.', placeholder: 'Edit transcript if needed', foot: READY('fr') }],
  ['no speech', { text: '', language: 'en' }, { transcript: '', placeholder: '(no speech detected)', foot: READY('en') }],
  ['text absent', { language: 'en' }, { transcript: '', placeholder: '(no speech detected)', foot: READY('en') }],
  ['only spaces', { text: '   ', language: 'en' }, { transcript: '   ', placeholder: 'Edit transcript if needed', foot: READY('en') }],
  ['markup', { text: '<b>x</b>', language: '<i>xx</i>' }, { transcript: '<b>x</b>', placeholder: 'Edit transcript if needed', foot: READY('<i>xx</i>') }],
];

test('successful answers fill the field as given', async () => {
  const { page, server } = await suite.openConnected();
  await page.fill('#text', 'to speak');
  for (const [name, json, expected] of ANSWERS) {
    server.answer('POST', '/v1/transcribe', { json });
    await pickFile(page, audioFile(Buffer.from(name), `${name}.wav`));
    await waitForPill(page, `${name}.wav`);
    await transcriptionEnded(page);
    const usable = expected.transcript.trim() !== '';
    await assertView(page, { ...expected, transcribing: false, generateEnabled: usable }, name);
  }
  assert.equal(await page.$$eval('#foot *', (found) => found.length), 0);
});

const FAILURES = [
  ['detail', { status: 422, json: { detail: 'audio too short' } }, 'audio too short'],
  ['error when detail is empty', { status: 500, json: { detail: '', error: 'model missing' } }, 'model missing'],
  ['detail with markup', { status: 400, json: { detail: '<img src=x>bad' } }, '<img src=x>bad'],
  ['empty body', { status: 500 }, 'HTTP 500'],
  ['body not JSON', { status: 502, body: '<html>Bad Gateway</html>' }, 'HTTP 502'],
  ['empty detail and error', { status: 400, json: { detail: null, error: 0 } }, 'HTTP 400'],
  ['detail that is a list', { status: 422, json: { detail: ['a', 'b'] } }, 'a,b'],
  ['connection dropped', { destroy: true }, 'Failed to fetch'],
  ['refused by CORS', { cors: false, json: { text: 'x', language: 'en' } }, 'Failed to fetch'],
];

test('failed transcriptions report the server message and leave the field to the user', async () => {
  const { page, server } = await suite.openConnected();
  await page.fill('#text', 'to speak');
  const parseError = await browserMessage(page, "await new Response('{oops').json();");
  for (const [name, answer, message] of [...FAILURES, ['success not JSON', { body: '{oops' }, parseError]]) {
    server.answer('POST', '/v1/transcribe', answer);
    await pickFile(page, audioFile(Buffer.from(name), `${name}.wav`));
    await waitForPill(page, `${name}.wav`);
    await transcriptionEnded(page);
    await assertView(
      page,
      {
        transcript: '',
        placeholder: FAILED_PLACEHOLDER,
        transcriptEnabled: true,
        transcribing: false,
        foot: `ASR error: ${message}`,
        generateEnabled: false,
        status: 'Connected',
      },
      name,
    );
  }
  await page.fill('#transcript', 'typed by hand');
  await assertView(page, { generateEnabled: true });
});

test('an answer for a cleared reference is dropped', async () => {
  const { page, server } = await suite.openConnected();
  const answer = server.defer('POST', '/v1/transcribe');
  await pickFile(page, audioFile(Buffer.from('voice'), 'voice.wav'));
  await answer.received;
  await page.click('.x');
  answer.send({ json: { text: 'late words', language: 'en' } });
  await transcriptionEnded(page);
  await assertView(page, {
    pill: null,
    transcript: '',
    placeholder: 'Waiting for reference audio\u2026',
    transcribing: false,
    foot: 'Reference removed',
  });
});

// Answers dropped because the reference they belong to was replaced by one that is not transcribed.
const DROPPED_ANSWERS = [
  ['a transcript', { json: { text: 'words of the first', language: 'en' } }],
  ['a failure', { status: 500, json: { detail: 'model crashed' } }],
];

for (const [name, late] of DROPPED_ANSWERS) {
  test(`a dropped late answer (${name}) leaves an idle empty field waiting for reference audio`, async () => {
    const { page, server } = await suite.openConnected();
    const first = server.defer('POST', '/v1/transcribe');
    await pickFile(page, audioFile(Buffer.from('first'), 'first.wav'));
    await first.received;
    const withoutTranscription = await suite.speechServer();
    withoutTranscription.setDefault('GET', '/v1/asr/status', { json: { available: false } });
    await connectTo(page, withoutTranscription.url);
    await pickFile(page, audioFile(Buffer.from('second'), 'second.wav'));
    await waitForPill(page, 'second.wav');
    await assertView(page, { placeholder: 'Transcribing\u2026', transcribing: true, status: 'Connected \u00b7 ASR missing' });

    first.send(late);
    await transcriptionEnded(page);
    await assertView(page, {
      pill: 'second.wav',
      transcriptShown: true,
      transcript: '',
      placeholder: 'Waiting for reference audio\u2026',
      transcriptEnabled: true,
      transcribing: false,
    });
    assert.equal(withoutTranscription.requestsTo('POST', '/v1/transcribe').length, 0);
  });
}

test('an answer for a replaced reference is dropped, and busy lasts until the current one is transcribed', async () => {
  const { page, server } = await suite.openConnected();
  await countJsonReads(page);
  await page.fill('#text', 'to speak');
  const first = server.defer('POST', '/v1/transcribe');
  const second = server.defer('POST', '/v1/transcribe');
  await pickFile(page, audioFile(Buffer.from('first'), 'first.wav'));
  await first.received;
  await dropFiles(page, [audioFile(Buffer.from('second'), 'second.wav')]);
  await second.received;

  first.send({ json: { text: 'words of the first', language: 'en' } });
  await waitForJsonReads(page, 1);
  await assertView(page, {
    pill: 'second.wav',
    transcript: '',
    transcriptEnabled: false,
    transcribing: true,
    foot: 'Transcribing reference audio\u2026',
    generateEnabled: false,
  });

  second.send({ json: { text: 'words of the second', language: 'de' } });
  await transcriptionEnded(page);
  await assertView(page, { transcript: 'words of the second', foot: READY('de'), generateEnabled: true });
});

test('a late answer for an earlier reference does not overwrite the current transcript', async () => {
  const { page, server } = await suite.openConnected();
  await countJsonReads(page);
  const first = server.defer('POST', '/v1/transcribe');
  await pickFile(page, audioFile(Buffer.from('first'), 'first.wav'));
  await first.received;
  server.answer('POST', '/v1/transcribe', { json: { text: 'second words', language: 'de' } });
  await pickFile(page, audioFile(Buffer.from('second'), 'second.wav'));
  await transcriptionEnded(page);
  first.send({ json: { text: 'first words', language: 'en' } });
  await waitForJsonReads(page, 2);
  await assertView(page, {
    transcript: 'second words',
    placeholder: 'Edit transcript if needed',
    foot: READY('de'),
    transcribing: false,
  });
});
