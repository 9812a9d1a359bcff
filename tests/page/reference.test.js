'use strict';
const assert = require('node:assert/strict');
const crypto = require('node:crypto');
const fs = require('node:fs');
const os = require('node:os');
const path = require('node:path');
const { test } = require('node:test');
const {
  pageSuite,
  clickConnect,
  settled,
  audioFile,
  pickFile,
  dropFiles,
  waitForPill,
  assertView,
  waitForText,
} = require('./harness');

const suite = pageSuite();

const EMPTY_LOOK = ['\u{1F3A4}', 'Drop or click \u2014 reference audio', '5\u201330s clean audio, any format'];

function emptyLook(page) {
  return page.$$eval('#dropInner > div', (parts) => parts.map((part) => [part.className, part.textContent]));
}

// Every byte value once, in a scrambled order.
const ALL_BYTE_VALUES = Buffer.from(Array.from({ length: 256 }, (_, i) => (i * 167) % 256));

test('the file bytes reach the transcription request unchanged, chosen or dropped', async () => {
  const { page, server } = await suite.openConnected();
  const files = [
    ['pick', audioFile(Buffer.from([0xff]), 'one.wav')],
    ['drop', audioFile(Buffer.from([0x00, 0xfe]), 'two.mp3', 'audio/mpeg')],
    ['pick', audioFile(Buffer.from('ab\n'), 'three.ogg', 'audio/ogg')],
    ['drop', audioFile(ALL_BYTE_VALUES, 'stimme \u00e4\u00f6\u00fc \u{1F600}.flac', 'audio/flac')],
    ['pick', audioFile(crypto.randomBytes(100_000), 'long.wav')],
  ];
  for (const [index, [how, file]] of files.entries()) {
    await (how === 'pick' ? pickFile(page, file) : dropFiles(page, [file]));
    await waitForPill(page, file.name);
    const requests = await server.waitForRequests('POST', '/v1/transcribe', index + 1);
    const request = requests[index];
    assert.equal(request.text(), `{"audio_base64":"${file.buffer.toString('base64')}"}`, file.name);
    assert.equal(request.headers['content-type'], 'application/json');
  }
});

test('a drop of several files loads the first one, whatever its type, and ignores the rest', async () => {
  const { page, server } = await suite.openConnected();
  await dropFiles(page, [
    audioFile(Buffer.from('first'), 'notes.txt', 'text/plain'),
    audioFile(Buffer.from('second'), 'b.wav'),
    audioFile(Buffer.from('third'), 'c.wav'),
  ]);
  await waitForPill(page, 'notes.txt');
  await waitForText(page, 'foot', 'Transcript ready \u00b7 detected: en \u00b7 edit if needed');
  const requests = server.requestsTo('POST', '/v1/transcribe');
  assert.deepEqual(requests.map((r) => r.json().audio_base64), [Buffer.from('first').toString('base64')]);
  assert.equal(await page.getAttribute('#dropZone', 'class'), 'drop');
});

test('a drag over the zone marks it and takes the drop; leaving or a drop without files unmarks it', async () => {
  const { page, server } = await suite.openConnected();
  const drag = (type) =>
    page.evaluate((eventType) => {
      // The invisible picker is what lies under the pointer; the zone hears the event as it bubbles.
      const event = new DragEvent(eventType, { bubbles: true, cancelable: true, dataTransfer: new DataTransfer() });
      document.getElementById('fileInput').dispatchEvent(event);
      return { taken: event.defaultPrevented, zone: document.getElementById('dropZone').className };
    }, type);

  assert.deepEqual(await drag('dragover'), { taken: true, zone: 'drop over' });
  assert.deepEqual(await drag('dragleave'), { taken: false, zone: 'drop' });
  await drag('dragover');
  assert.deepEqual(await drag('drop'), { taken: true, zone: 'drop' });
  assert.deepEqual(await emptyLook(page), [
    ['drop-icon', EMPTY_LOOK[0]],
    ['drop-hint', EMPTY_LOOK[1]],
    ['drop-sub', EMPTY_LOOK[2]],
  ]);
  assert.equal(server.requestsTo('POST', '/v1/transcribe').length, 0);
});

test('clicking the zone opens a chooser for one file, and the chosen file is loaded', async () => {
  const { page, server } = await suite.openConnected();
  const [chooser] = await Promise.all([page.waitForEvent('filechooser'), page.click('#dropZone')]);
  assert.equal(chooser.isMultiple(), false);
  assert.equal(await chooser.element().getAttribute('accept'), 'audio/*');
  await chooser.setFiles(audioFile(Buffer.from('chosen'), 'chosen.wav'));
  await waitForPill(page, 'chosen.wav');
  const [request] = await server.waitForRequests('POST', '/v1/transcribe');
  assert.equal(request.json().audio_base64, Buffer.from('chosen').toString('base64'));
});

test('an empty file shows its pill but counts as no reference', async () => {
  const { page, server } = await suite.openConnected();
  await pickFile(page, audioFile(Buffer.alloc(0), 'empty.wav'));
  await waitForPill(page, 'empty.wav');
  await page.fill('#transcript', 'typed transcript');
  await page.fill('#text', 'typed text');
  await assertView(page, { transcriptEnabled: true, transcribing: false, generateEnabled: false });
  assert.equal(server.requestsTo('POST', '/v1/transcribe').length, 0);
});

test('a file name with markup is shown literally in the pill', async () => {
  const { page } = await suite.openConnected();
  const name = `<img src=x onerror="document.title='run'"><b>bold</b>&amp;.wav`;
  await pickFile(page, audioFile(Buffer.from('x'), name));
  await waitForPill(page, name);
  assert.equal(await page.$$eval('#dropInner img, #dropInner b', (found) => found.length), 0);
  assert.equal(await page.title(), 'Corvina');
});

test('the remove button clears the reference without opening the chooser, and the same file loads again', async () => {
  const { page, server } = await suite.openConnected();
  const file = audioFile(Buffer.from('voice bytes'), 'voice.wav');
  await pickFile(page, file);
  await waitForText(page, 'foot', 'Transcript ready \u00b7 detected: en \u00b7 edit if needed');
  await page.fill('#text', 'kept text');

  let choosers = 0;
  page.on('filechooser', () => choosers++);
  await page.evaluate(() => {
    window.zoneClicks = 0;
    document.getElementById('dropZone').addEventListener('click', () => window.zoneClicks++);
  });
  assert.equal(await page.getAttribute('.x', 'aria-label'), 'Remove reference audio');
  assert.equal(await page.textContent('.x'), '\u00d7');
  await page.click('.x');
  assert.equal(await page.evaluate(() => window.zoneClicks), 0, 'the click stops at the remove button');

  await assertView(page, {
    pill: null,
    transcript: '',
    placeholder: 'Waiting for reference audio\u2026',
    generateEnabled: false,
    foot: 'Transcript ready \u00b7 detected: en \u00b7 edit if needed',
  });
  assert.deepEqual((await emptyLook(page)).map(([, text]) => text), EMPTY_LOOK);
  assert.equal(await page.$eval('#fileInput', (picker) => picker.files.length), 0);
  assert.equal(await page.inputValue('#text'), 'kept text');

  await pickFile(page, file);
  await waitForPill(page, 'voice.wav');
  await server.waitForRequests('POST', '/v1/transcribe', 2);
  assert.equal(choosers, 0, 'no file chooser was opened');
});

test('a second file replaces the first; only with transcription available is it transcribed', async () => {
  const { page, server } = await suite.openConnected();
  await pickFile(page, audioFile(Buffer.from('first'), 'first.wav'));
  await waitForText(page, 'foot', 'Transcript ready \u00b7 detected: en \u00b7 edit if needed');

  server.answer('POST', '/v1/transcribe', { json: { text: 'second words', language: 'de' } });
  await dropFiles(page, [audioFile(Buffer.from('second'), 'second.wav')]);
  await waitForPill(page, 'second.wav');
  await waitForText(page, 'foot', 'Transcript ready \u00b7 detected: de \u00b7 edit if needed');
  const [, second] = server.requestsTo('POST', '/v1/transcribe');
  assert.equal(second.json().audio_base64, Buffer.from('second').toString('base64'));

  server.setDefault('GET', '/v1/asr/status', { json: { available: false } });
  await clickConnect(page);
  await settled(page);
  await pickFile(page, audioFile(Buffer.from('third'), 'third.wav'));
  await waitForPill(page, 'third.wav');
  await page.fill('#text', 'speak');
  await assertView(page, { transcript: 'second words', transcribing: false, generateEnabled: true });
  assert.equal(server.requestsTo('POST', '/v1/transcribe').length, 2);
});

test('a file that cannot be read changes nothing', async () => {
  const { page, server } = await suite.openConnected();
  await pickFile(page, audioFile(Buffer.from('good'), 'good.wav'));
  await waitForText(page, 'foot', 'Transcript ready \u00b7 detected: en \u00b7 edit if needed');

  // A file taken from disk and changed afterwards can no longer be read by the page.
  const directory = fs.mkdtempSync(path.join(os.tmpdir(), 'corvina-page-'));
  const onDisk = path.join(directory, 'changed.wav');
  fs.writeFileSync(onDisk, 'original bytes');
  await page.evaluate(() => {
    const holder = document.createElement('input');
    holder.type = 'file';
    holder.id = 'holder';
    holder.hidden = true;
    document.body.append(holder);
  });
  await page.setInputFiles('#holder', onDisk);
  // Reading the size makes the browser take its snapshot of the file now, before the change.
  assert.equal(await page.$eval('#holder', (holder) => holder.files[0].size), 'original bytes'.length);
  fs.writeFileSync(onDisk, 'changed afterwards, and longer');
  const readError = await page.evaluate(async () => {
    const file = document.getElementById('holder').files[0];
    const transfer = new DataTransfer();
    transfer.items.add(file);
    const drop = new DragEvent('drop', { bubbles: true, cancelable: true, dataTransfer: transfer });
    document.getElementById('dropZone').dispatchEvent(drop);
    // A read of our own, started after the page's, fails no earlier than the page's did.
    return new Promise((resolve) => {
      const reader = new FileReader();
      reader.onerror = () => resolve(reader.error.name);
      reader.onload = () => resolve('read');
      reader.readAsDataURL(file);
    });
  });
  fs.rmSync(directory, { recursive: true });

  assert.equal(readError, 'NotReadableError');
  await assertView(page, {
    pill: 'good.wav',
    transcript: 'Hello from the reference recording.',
    foot: 'Transcript ready \u00b7 detected: en \u00b7 edit if needed',
  });
  assert.equal(server.requestsTo('POST', '/v1/transcribe').length, 1);
});
