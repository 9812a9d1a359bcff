'use strict';
const assert = require('node:assert/strict');
const fs = require('node:fs');
const { test } = require('node:test');
const { makeWav, defaultSpeechWav } = require('../support/fake-speech-server');
const {
  pageSuite,
  clickConnect,
  settled,
  audioFile,
  pickFile,
  readyToGenerate,
  assertView,
  browserMessage,
  waitForText,
} = require('./harness');

const suite = pageSuite();

const GENERATING = 'Hi-Fi Cloning \u2014 generating\u2026';

/** Clicks Generate and waits until its request has been answered and handled. */
async function generateOnce(page) {
  await page.click('#gen');
  await page.waitForFunction((generating) => document.getElementById('foot').textContent !== generating, GENERATING);
}

function speechAnswerWith(audioBase64, fields = {}) {
  return { json: { audio_base64: audioBase64, backend: 'fake', device: 'cpu', sample_rate: 16000, ...fields } };
}

const speechAnswer = (wav, fields) => speechAnswerWith(wav.toString('base64'), fields);

function playerBytes(page) {
  return page.evaluate(async () => {
    const answer = await fetch(document.getElementById('player').src);
    return { type: answer.headers.get('content-type'), base64: btoa(String.fromCharCode(...new Uint8Array(await answer.arrayBuffer()))) };
  });
}

function urlIsReleased(page, url) {
  return page.evaluate((objectUrl) => fetch(objectUrl).then(() => false, () => true), url);
}

async function download(page) {
  const [saved] = await Promise.all([page.waitForEvent('download'), page.click('.dl')]);
  return { name: saved.suggestedFilename(), bytes: fs.readFileSync(await saved.path()), url: saved.url() };
}

const BREAK_ONE_CONDITION = [
  ['the server is not connected', async (page, server) => {
    server.answer('GET', '/health', { status: 503 });
    await clickConnect(page);
    await settled(page);
  }],
  ['the text is only white space', (page) => page.fill('#text', ' \t\n\u00a0\u3000\u2028 ')],
  ['there is no reference', (page) => page.click('.x')],
  ['the transcript is only white space', (page) => page.fill('#transcript', '\ufeff\u000b\r\n\u2029 ')],
  ['a transcription runs', async (page, server) => {
    const held = server.defer('POST', '/v1/transcribe');
    await pickFile(page, audioFile(Buffer.from('another'), 'another.wav'));
    await held.received;
    // The running transcription empties and locks the field; give it text anyway, so that only the
    // running transcription holds Generate back.
    await page.$eval('#transcript', (field) => {
      field.value = 'words';
      field.dispatchEvent(new Event('input'));
    });
  }],
];

for (const [name, breakIt] of BREAK_ONE_CONDITION) {
  test(`Generate is disabled when ${name}`, async () => {
    const [page, server] = await Promise.all([suite.open(), suite.speechServer()]);
    await readyToGenerate(page, server);
    await breakIt(page, server);
    await assertView(page, { generateEnabled: false });
    await page.click('#gen', { force: true });
    assert.equal(server.requestsTo('POST', '/v1/speech').length, 0);
  });
}

test('the synthesis request carries exactly the trimmed fields, the reference twice and the fixed settings', async () => {
  const [page, server] = await Promise.all([suite.open(), suite.speechServer()]);
  const reference = Buffer.from([0x52, 0x49, 0x46, 0x46, 0x00, 0xff, 0x10]);
  await readyToGenerate(page, server, { file: audioFile(reference, 'ref.wav') });
  await page.fill('#text', '\u00a0 Say "hi" \\ to\tme \u00fc\u0001\u0085 \u200b\n\u2029');
  await page.fill('#transcript', '\ufeff\u000b Hallo Welt \u{1F600}\r\n');
  await generateOnce(page);

  const [request] = server.requestsTo('POST', '/v1/speech');
  const b64 = reference.toString('base64');
  const expected =
    '{"text":"Say \\"hi\\" \\\\ to\\tme \u00fc\\u0001\u0085 \u200b",' +
    `"prompt_audio_base64":"${b64}","prompt_text":"Hallo Welt \u{1F600}","reference_audio_base64":"${b64}",` +
    '"cfg_value":2,"inference_timesteps":15,"normalize_text":true,"denoise_conditioning_audio":true,' +
    '"retry_badcase":true,"response_format":"base64"}';
  assert.deepEqual(request.body, Buffer.from(expected, 'utf8'));
  assert.equal(request.headers['content-type'], 'application/json');
});

test('Enter in the text field types a line break that is sent', async () => {
  const [page, server] = await Promise.all([suite.open(), suite.speechServer()]);
  await readyToGenerate(page, server);
  await page.fill('#text', '');
  await page.click('#text');
  await page.keyboard.type('Line one');
  await page.keyboard.press('Enter');
  await page.keyboard.type('Line two');
  await generateOnce(page);
  assert.equal(server.requestsTo('POST', '/v1/speech')[0].json().text, 'Line one\nLine two');
});

test('a generation shows its spinner, holds Generate until it ends, then plays and tags the result', async () => {
  const [page, server] = await Promise.all([suite.open(), suite.speechServer()]);
  await readyToGenerate(page, server);
  const answer = server.defer('POST', '/v1/speech');
  await page.click('#gen');
  await answer.received;
  await assertView(page, { generateLabel: 'Generating\u2026', spinner: true, generateEnabled: false, foot: GENERATING });

  await page.fill('#text', 'edited while generating');
  await page.fill('#transcript', 'also edited');
  await assertView(page, { generateEnabled: false, spinner: true }, 'one click sends one request');
  await page.click('#gen', { force: true });

  const wav = makeWav({ sampleRate: 22050, durationMs: 50 });
  answer.send(speechAnswer(wav, { backend: '<b>torch</b>', device: 'cuda & <i>mps</i>', sample_rate: 22050 }));
  await waitForText(page, 'foot', 'Done \u2713');
  await assertView(page, {
    generateLabel: 'Generate',
    spinner: false,
    generateEnabled: true,
    outputShown: true,
    tags: ['hi-fi', '<b>torch</b>', 'cuda & <i>mps</i>', '22050Hz'],
  });
  assert.equal(await page.$eval('#out', (panel) => getComputedStyle(panel).display), 'flex');
  assert.equal(await page.$$eval('#meta .tag', (tags) => tags.filter((tag) => tag.children.length).length), 0);
  assert.deepEqual(await playerBytes(page), { type: 'audio/wav', base64: wav.toString('base64') });
  // The clip lasts 50 ms and the player pauses again at its end, so what shows that it played is its played range.
  await page.waitForFunction(() => document.getElementById('player').played.length > 0, null, { timeout: 15000 });
  assert.equal(server.requestsTo('POST', '/v1/speech').length, 1);
});

test('failed generations report their message and keep Generate usable', async () => {
  const [page, server] = await Promise.all([suite.open(), suite.speechServer()]);
  await readyToGenerate(page, server);
  const parseError = await browserMessage(page, "await new Response('not json').json();");
  const alphabetError = await browserMessage(page, "atob('-_8');");
  const failures = [
    ['detail', { status: 500, json: { detail: 'GPU out of memory' } }, 'GPU out of memory'],
    ['error when detail is empty', { status: 503, json: { detail: '', error: 'busy' } }, 'busy'],
    ['empty body', { status: 500 }, 'HTTP 500'],
    ['body not JSON', { status: 502, body: 'Bad Gateway' }, 'HTTP 502'],
    ['detail with markup', { status: 400, json: { detail: '<script>x</script>' } }, '<script>x</script>'],
    ['connection dropped', { destroy: true }, 'Failed to fetch'],
    ['success not JSON', { body: 'not json' }, parseError],
    ['URL-safe alphabet', speechAnswerWith('-_8'), alphabetError],
    ['no audio', { json: { backend: 'fake', device: 'cpu', sample_rate: 16000 } }, 'The answer carries no audio_base64 text'],
    ['audio null', speechAnswerWith(null), 'The answer carries no audio_base64 text'],
  ];
  for (const [name, answer, message] of failures) {
    server.answer('POST', '/v1/speech', answer);
    await generateOnce(page);
    await assertView(
      page,
      { foot: `Error: ${message}`, generateLabel: 'Generate', spinner: false, generateEnabled: true, outputShown: false },
      name,
    );
  }
  assert.equal(await page.$$eval('#foot *', (found) => found.length), 0);
});

test('the result downloads as corvina_hifi.wav, even when its base64 is wrapped and unpadded', async () => {
  const [page, server] = await Promise.all([suite.open(), suite.speechServer()]);
  await readyToGenerate(page, server, { file: audioFile(Buffer.from('x'), 'my voice.mp3', 'audio/mpeg') });
  const wav = defaultSpeechWav();
  assert.notEqual(wav.length % 3, 0, 'the base64 text of this WAV ends in padding');
  const wrapped = wav.toString('base64').replace(/=+$/, '').replace(/.{76}/g, '$&\r\n ');
  server.answer('POST', '/v1/speech', speechAnswerWith(wrapped));
  await generateOnce(page);
  await assertView(page, { foot: 'Done \u2713' });

  const first = await download(page);
  assert.equal(first.name, 'corvina_hifi.wav');
  assert.deepEqual(first.bytes, wav);
  const second = await download(page);
  assert.equal(second.name, 'corvina_hifi.wav');
  assert.deepEqual(second.bytes, wav);
  assert.equal(await urlIsReleased(page, first.url), true, 'an earlier download link is released');
});

test('a failure keeps the previous result; a new result replaces it and releases the old addresses', async () => {
  const [page, server] = await Promise.all([suite.open(), suite.speechServer()]);
  await readyToGenerate(page, server);
  const firstWav = makeWav({ frequency: 300 });
  server.answer('POST', '/v1/speech', speechAnswer(firstWav, { backend: 'one' }));
  await generateOnce(page);
  const firstPlayerUrl = await page.getAttribute('#player', 'src');
  const firstDownload = await download(page);

  server.answer('POST', '/v1/speech', { status: 500, json: { detail: 'failed this time' } });
  await generateOnce(page);
  await assertView(page, { foot: 'Error: failed this time', outputShown: true, tags: ['hi-fi', 'one', 'cpu', '16000Hz'] });
  assert.equal(await page.getAttribute('#player', 'src'), firstPlayerUrl);
  assert.deepEqual((await download(page)).bytes, firstWav);

  await page.click('.x');
  await assertView(page, { outputShown: true, pill: null });
  assert.deepEqual((await download(page)).bytes, firstWav, 'clearing the reference keeps the result');

  await pickFile(page, audioFile(Buffer.from('again'), 'again.wav'));
  await page.waitForFunction(() => !document.getElementById('gen').disabled);
  const secondWav = makeWav({ frequency: 600 });
  server.answer('POST', '/v1/speech', speechAnswer(secondWav, { backend: 'two' }));
  await generateOnce(page);
  await assertView(page, { foot: 'Done \u2713', tags: ['hi-fi', 'two', 'cpu', '16000Hz'] });
  assert.deepEqual(await playerBytes(page), { type: 'audio/wav', base64: secondWav.toString('base64') });
  assert.deepEqual((await download(page)).bytes, secondWav);
  assert.equal(await urlIsReleased(page, firstPlayerUrl), true, 'the earlier player source is released');
  assert.equal(await urlIsReleased(page, firstDownload.url), true, 'the earlier download link is released');
});

/** The output panel's place in the scrolling column: whether it shows whole, and how far the column is scrolled. */
function resultPlace(page) {
  return page.evaluate(() => {
    const column = document.querySelector('.content').getBoundingClientRect();
    const panel = document.getElementById('out').getBoundingClientRect();
    return {
      whole: panel.height > 0 && panel.top >= column.top && panel.bottom <= column.bottom,
      scrolled: document.querySelector('.content').scrollTop,
    };
  });
}

const resultShowsWhole = (page) =>
  page.waitForFunction(() => {
    const column = document.querySelector('.content').getBoundingClientRect();
    const panel = document.getElementById('out').getBoundingClientRect();
    // Whole, with the column's bottom padding below it.
    return panel.height > 0 && panel.top >= column.top && panel.bottom <= column.bottom - 19;
  });

// Clicked from the script, so that nothing but the page scrolls the column.
async function generateInPlace(page) {
  await page.$eval('#gen', (button) => button.click());
  await page.waitForFunction((generating) => document.getElementById('foot').textContent !== generating, GENERATING);
}

test('a finished result is scrolled into view, each time, in a short window', async () => {
  const [page, server] = await Promise.all([suite.open({ viewport: { width: 700, height: 500 } }), suite.speechServer()]);
  await readyToGenerate(page, server, { file: audioFile(makeWav(), 'voice.wav') });
  await page.waitForSelector('#wave', { state: 'visible' });
  const top = () => page.$eval('.content', (column) => column.scrollTo({ top: 0, behavior: 'instant' }));
  await top();

  await generateInPlace(page);
  await assertView(page, { foot: 'Done \u2713' });
  await resultShowsWhole(page);
  assert.ok((await resultPlace(page)).scrolled > 0, 'the column scrolled down to the result');

  // Scrolled back up, the next result comes into view again; a failure scrolls nowhere.
  await top();
  assert.deepEqual(await resultPlace(page), { whole: false, scrolled: 0 });
  server.answer('POST', '/v1/speech', { status: 500, json: { detail: 'failed this time' } });
  await generateInPlace(page);
  await page.evaluate(() => new Promise((resolve) => setTimeout(resolve, 500)));
  assert.deepEqual(await resultPlace(page), { whole: false, scrolled: 0 });

  await generateInPlace(page);
  await assertView(page, { foot: 'Done \u2713' });
  await resultShowsWhole(page);
});
