'use strict';
const assert = require('node:assert/strict');
const { test } = require('node:test');
const { pageSuite, audioFile, pickFile, waitForPill, readyToGenerate, waitForText, axeViolations } = require('./harness');

const suite = pageSuite();

// The page in each of the looks a user meets: controls appear and change as the workflows run.
const STATES = [
  ['after a failed connection check', () => suite.open()],
  ['connected, with a reference and its transcript', async () => {
    const { page } = await suite.openConnected();
    await pickFile(page, audioFile(Buffer.from('voice'), 'voice.wav'));
    await waitForPill(page, 'voice.wav');
    return page;
  }],
  ['while a transcription runs', async () => {
    const { page, server } = await suite.openConnected();
    const held = server.defer('POST', '/v1/transcribe');
    await pickFile(page, audioFile(Buffer.from('voice'), 'voice.wav'));
    await held.received;
    return page;
  }],
  ['with a generated result', async () => {
    const [page, server] = await Promise.all([suite.open(), suite.speechServer()]);
    await readyToGenerate(page, server);
    await page.click('#gen');
    await waitForText(page, 'foot', 'Done \u2713');
    return page;
  }],
];

for (const [name, reach] of STATES) {
  test(`axe-core finds no accessibility violation ${name}`, async () => {
    const page = await reach();
    assert.deepEqual(await axeViolations(page), []);
  });
}

test('assistive technology finds the brand as the level-one heading, the landmarks and the picker by its name', async () => {
  const page = await suite.open();
  assert.deepEqual(
    {
      heading: await page.getByRole('heading', { level: 1 }).allTextContents(),
      connectInBanner: await page.getByRole('banner').getByRole('button', { name: 'Connect' }).count(),
      generateInMain: await page.getByRole('main').getByRole('button', { name: 'Generate' }).count(),
      picker: await page.getByLabel('Reference audio file').evaluateAll((found) => found.map((element) => element.id)),
    },
    { heading: ['Corvina'], connectInBanner: 1, generateInMain: 1, picker: ['fileInput'] },
  );
});
