'use strict';
const assert = require('node:assert/strict');
const crypto = require('node:crypto');
const fs = require('node:fs');
const os = require('node:os');
const path = require('node:path');
const { test } = require('node:test');
const { makeWav } = require('../support/fake-speech-server');
const {
  pageSuite,
  connectTo,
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
      // Dispatched on the invisible picker inside the zone; the zone hears the event as it bubbles.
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
    foot: 'Reference removed',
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

/**
 * The spots of a grid over the drop zone where the page would show a tooltip of its own: where the element
 * under the pointer is a file picker (whose tooltip names its file, or says there is none), or where it or an
 * element around it has a title. Each spot's element must lie in the zone.
 */
function tooltipSpots(page) {
  return page.evaluate(() => {
    const zone = document.getElementById('dropZone');
    const box = zone.getBoundingClientRect();
    const spots = [];
    for (let column = 0; column <= 24; column++) {
      for (let row = 0; row <= 8; row++) {
        // Inside the rounded corners.
        const [x, y] = [box.left + 6 + ((box.width - 12) * column) / 24, box.top + 6 + ((box.height - 12) * row) / 8];
        const hit = document.elementFromPoint(x, y);
        if (!zone.contains(hit)) throw new Error(`the zone is not under ${x}, ${y}`);
        for (let element = hit; element; element = element.parentElement) {
          if (element.matches('input[type=file]') || element.title) {
            spots.push({ x, y, element: element.id || element.className, title: element.title });
            break;
          }
        }
      }
    }
    return spots;
  });
}

const TOOLTIP_STAGES = [
  ['before any file', async () => {}],
  ['with a file loaded', (page) => pickFile(page, audioFile(Buffer.from('one'), 'one.wav')).then(() => waitForPill(page, 'one.wav'))],
  ['with a second file dropped', (page) => dropFiles(page, [audioFile(Buffer.from('two'), 'two.wav')]).then(() => waitForPill(page, 'two.wav'))],
  ['after the reference is cleared', (page) => page.click('.x')],
];

test('no tooltip of the file picker shows over the drop zone, before or after a file is loaded', async () => {
  const { page } = await suite.openConnected();
  for (const [stage, reach] of TOOLTIP_STAGES) {
    await reach(page);
    assert.deepEqual(await tooltipSpots(page), [], stage);
  }
});

test('a click anywhere in the zone, or Enter or Space on the focused picker, opens one chooser', async () => {
  const { page } = await suite.openConnected();
  let choosers = 0;
  page.on('filechooser', () => choosers++);
  const opens = async (what, act) => {
    const before = choosers;
    await Promise.all([page.waitForEvent('filechooser'), act()]);
    await page.evaluate(() => new Promise(requestAnimationFrame));
    assert.equal(choosers - before, 1, what);
  };
  await opens('the hint', () => page.click('.drop-hint'));
  await opens('the zone\u2019s corner', () => page.click('#dropZone', { position: { x: 4, y: 4 } }));
  await pickFile(page, audioFile(Buffer.from('x'), 'voice.wav'));
  await waitForPill(page, 'voice.wav');
  await opens('the file name in the pill', () => page.click('.pill span'));
  await page.focus('#fileInput');
  await opens('Enter on the picker', () => page.keyboard.press('Enter'));
  await opens('Space on the picker', () => page.keyboard.press('Space'));
});

const EMPTY_MESSAGE = '\u201cempty.wav\u201d is empty \u2014 choose a recording with sound';
const EMPTY_FILE = audioFile(Buffer.alloc(0), 'empty.wav');

test('an empty file is named in the footer line, and what the user typed stays', async () => {
  const cases = [
    ['as the first reference, not connected', () => suite.open(), {}],
    ['as the first reference, with transcription', async () => (await suite.openConnected()).page, {}],
    ['after a transcribed reference', async () => {
      const { page } = await suite.openConnected();
      await pickFile(page, audioFile(Buffer.from('good'), 'good.wav'));
      await waitForText(page, 'foot', 'Transcript ready \u00b7 detected: en \u00b7 edit if needed');
      return page;
    }, { transcript: 'Hello from the reference recording.' }],
  ];
  for (const [name, open, kept] of cases) {
    const page = await open();
    await page.fill('#text', 'typed text');
    await pickFile(page, EMPTY_FILE);
    await waitForText(page, 'foot', EMPTY_MESSAGE);
    await assertView(
      page,
      { pill: 'empty.wav', transcribing: false, transcriptEnabled: true, generateEnabled: false, transcript: '', ...kept },
      name,
    );
    assert.equal(await page.isHidden('#wave'), true, `${name}: no waveform`);
    assert.equal(await page.inputValue('#text'), 'typed text', name);
  }
});

test('an empty file that replaces one being transcribed keeps its word in the footer line', async () => {
  for (const late of [{ json: { text: 'late words', language: 'en' } }, { status: 500, json: { detail: 'model crashed' } }]) {
    const { page, server } = await suite.openConnected();
    const answer = server.defer('POST', '/v1/transcribe');
    await pickFile(page, audioFile(Buffer.from('voice'), 'voice.wav'));
    await answer.received;
    await pickFile(page, EMPTY_FILE);
    await waitForText(page, 'foot', EMPTY_MESSAGE);
    answer.send(late);
    await page.waitForFunction(() => !document.getElementById('transcript').disabled);
    await assertView(page, { pill: 'empty.wav', transcript: '', transcribing: false, foot: EMPTY_MESSAGE, generateEnabled: false });
    assert.equal(server.requestsTo('POST', '/v1/transcribe').length, 1);
  }
});

/** Counts the page's audio decodings that have ended, well or not (see countJsonReads for why this is enough). */
async function countDecodings(page) {
  await page.evaluate(() => {
    window.decodings = 0;
    const decode = BaseAudioContext.prototype.decodeAudioData;
    BaseAudioContext.prototype.decodeAudioData = function countedDecode(...args) {
      return decode.apply(this, args).finally(() => window.decodings++);
    };
  });
}

test('without transcription, a file the page cannot play is loaded with a word in the footer line', async () => {
  const [page, server] = await Promise.all([suite.open(), suite.speechServer()]);
  server.setDefault('GET', '/v1/asr/status', { json: { available: false } });
  await connectTo(page, server.url);
  await waitForText(page, 'foot', 'Ready \u2014 install faster-whisper for Hi-Fi');
  await countDecodings(page);

  await pickFile(page, audioFile(Buffer.from('plain words, no sound'), 'notes.txt', 'text/plain'));
  await waitForText(page, 'foot', 'Cannot play \u201cnotes.txt\u201d as audio \u2014 the speech server may refuse it');
  await assertView(page, { pill: 'notes.txt', transcribing: false });
  assert.equal(await page.isHidden('#wave'), true);

  // A file it can play replaces that word, and shows its waveform.
  await pickFile(page, audioFile(makeWav(), 'tone.wav'));
  await page.waitForSelector('#wave', { state: 'visible' });
  await page.waitForFunction(() => window.decodings === 2);
  await assertView(page, { pill: 'tone.wav', foot: 'Reference \u201ctone.wav\u201d loaded' });
  assert.equal(server.requestsTo('POST', '/v1/transcribe').length, 0);
});

test('a late finding that the page cannot play the file does not replace what was said after it', async () => {
  const [page, server] = await Promise.all([suite.open(), suite.speechServer()]);
  server.setDefault('GET', '/v1/asr/status', { json: { available: false } });
  await connectTo(page, server.url);
  await waitForText(page, 'foot', 'Ready \u2014 install faster-whisper for Hi-Fi');
  // The engine's decoding is held until the test lets it fail.
  await page.evaluate(() => {
    const decode = BaseAudioContext.prototype.decodeAudioData;
    let release;
    window.releaseDecoding = new Promise((resolve) => { release = resolve; });
    window.letDecodingGo = () => release();
    BaseAudioContext.prototype.decodeAudioData = function heldDecode(...args) {
      return window.releaseDecoding.then(() => decode.apply(this, args));
    };
  });

  await pickFile(page, audioFile(Buffer.from('plain words, no sound'), 'notes.txt', 'text/plain'));
  // Blanked so that the wait below sees the second check's word, not the first's.
  await page.evaluate(() => { document.getElementById('foot').textContent = ''; });
  await page.click('.bar button'); // a new connection check says something after the file was taken
  await waitForText(page, 'foot', 'Ready \u2014 install faster-whisper for Hi-Fi');
  await page.evaluate(() => window.letDecodingGo());
  await page.waitForFunction(() => !document.querySelector('#wave') || getComputedStyle(document.querySelector('#wave')).display === 'none');
  await new Promise((resolve) => setTimeout(resolve, 300));
  await assertView(page, { foot: 'Ready \u2014 install faster-whisper for Hi-Fi', pill: 'notes.txt' });
});

test('with transcription, the server\u2019s answer speaks for a file the page cannot play', async () => {
  const { page, server } = await suite.openConnected();
  await countDecodings(page);
  const answer = server.defer('POST', '/v1/transcribe');
  await pickFile(page, audioFile(Buffer.from('plain words'), 'notes.txt', 'text/plain'));
  await answer.received;
  await page.waitForFunction(() => window.decodings === 1);
  await assertView(page, { foot: 'Transcribing reference audio\u2026' });
  answer.send({ status: 422, json: { detail: 'Cannot decode the audio: not a known format' } });
  await waitForText(page, 'foot', 'ASR error: Cannot decode the audio: not a known format');
  await assertView(page, { placeholder: 'Transcription failed \u2014 type transcript manually', transcriptEnabled: true });
});

const READY = 'Transcript ready \u00b7 detected: en \u00b7 edit if needed';
const NEXT_LOADED = 'Reference \u201cnext.wav\u201d loaded';

// Ways to a footer message about the reference, on a server that can transcribe or not. A way may give back
// what ends it later (the answer of a transcription still running).
const SAY_ABOUT_A_REFERENCE = {
  'a transcript ready': async (page) => {
    await pickFile(page, audioFile(Buffer.from('voice'), 'voice.wav'));
    await waitForText(page, 'foot', READY);
  },
  'a transcription failure': async (page, server) => {
    server.answer('POST', '/v1/transcribe', { status: 500, json: { detail: 'model crashed' } });
    await pickFile(page, audioFile(Buffer.from('voice'), 'voice.wav'));
    await waitForText(page, 'foot', 'ASR error: model crashed');
  },
  'a running transcription': async (page, server) => {
    const held = server.defer('POST', '/v1/transcribe');
    await pickFile(page, audioFile(Buffer.from('voice'), 'voice.wav'));
    await held.received;
    return () => held.send({ json: { text: 'late words', language: 'en' } });
  },
  'a transcript that came after a check found no transcription': async (page, server) => {
    const held = server.defer('POST', '/v1/transcribe');
    await pickFile(page, audioFile(Buffer.from('voice'), 'voice.wav'));
    await held.received;
    server.setDefault('GET', '/v1/asr/status', { json: { available: false } });
    await clickConnect(page);
    await settled(page);
    held.send({ json: { text: 'late words', language: 'en' } });
    await waitForText(page, 'foot', READY);
  },
  'an empty file': async (page) => {
    await pickFile(page, EMPTY_FILE);
    await waitForText(page, 'foot', EMPTY_MESSAGE);
  },
  'a file the page cannot play': async (page) => {
    await pickFile(page, audioFile(Buffer.from('plain words'), 'notes.txt', 'text/plain'));
    await waitForText(page, 'foot', 'Cannot play \u201cnotes.txt\u201d as audio \u2014 the speech server may refuse it');
  },
  'a removed reference': async (page) => {
    await pickFile(page, EMPTY_FILE);
    await waitForText(page, 'foot', EMPTY_MESSAGE);
    await page.click('.x');
    await waitForText(page, 'foot', 'Reference removed');
  },
};

const TAKE_AWAY = {
  clear: (page) => page.click('.x'),
  replace: async (page) => {
    await pickFile(page, audioFile(makeWav(), 'next.wav'));
    await waitForPill(page, 'next.wav');
    await page.waitForSelector('#wave', { state: 'visible' }); // its decoding has ended
  },
};

// What the footer line says once the reference its message was about has gone.
const GONE_REFERENCE = [
  ['a transcript ready', { asr: true }, 'clear', 'Reference removed'],
  ['a transcription failure', { asr: true }, 'clear', 'Reference removed'],
  ['a running transcription', { asr: true }, 'clear', 'Reference removed'],
  ['an empty file', { asr: true }, 'clear', 'Reference removed'],
  ['a file the page cannot play', { asr: false }, 'clear', 'Reference removed'],
  ['a transcript ready', { asr: true }, 'replace', 'Transcribing reference audio\u2026'],
  ['a transcript that came after a check found no transcription', { asr: true }, 'replace', NEXT_LOADED],
  ['an empty file', { asr: false }, 'replace', NEXT_LOADED],
  ['a file the page cannot play', { asr: false }, 'replace', NEXT_LOADED],
  ['a removed reference', { asr: false }, 'replace', NEXT_LOADED],
];

for (const [said, { asr }, takeAway, expected] of GONE_REFERENCE) {
  test(`the footer line drops ${said} once the reference goes (${takeAway}, ${asr ? 'with' : 'without'} transcription)`, async () => {
    const [page, server] = await Promise.all([suite.open(), suite.speechServer()]);
    if (!asr) server.setDefault('GET', '/v1/asr/status', { json: { available: false } });
    await connectTo(page, server.url);
    const finish = await SAY_ABOUT_A_REFERENCE[said](page, server);
    server.defer('POST', '/v1/transcribe'); // a transcription of the next file, if one starts, stays running
    await TAKE_AWAY[takeAway](page, server);
    await assertView(page, { foot: expected });
    if (finish) {
      finish();
      await page.waitForFunction(() => !document.getElementById('transcript').disabled);
      await assertView(page, { foot: expected });
    }
  });
}

test('a clear leaves a footer message that is about no reference', async () => {
  const { page } = await suite.openConnected();
  await pickFile(page, audioFile(Buffer.from('voice'), 'voice.wav'));
  await waitForText(page, 'foot', 'Transcript ready \u00b7 detected: en \u00b7 edit if needed');
  await clickConnect(page);
  await settled(page);
  await page.click('.x');
  await assertView(page, { pill: null, foot: 'Ready \u2014 Hi-Fi Cloning with ASR' });
});
