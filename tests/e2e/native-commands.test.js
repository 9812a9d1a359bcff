'use strict';
/**
 * The shell's commands as the page's own script reaches them in the running application: the two native
 * commands answer, and the access rules refuse operations outside the page's grant.
 */
const assert = require('node:assert/strict');
const fs = require('node:fs');
const path = require('node:path');
const { describe, test, before, after } = require('node:test');
const { startApp, SUITE_LIMIT_MS } = require('./app');

describe('commands called from the page of the application window', { timeout: SUITE_LIMIT_MS }, () => {
  let app;
  let everyByte;
  let missing;
  before(async () => {
    app = await startApp();
    everyByte = path.join(app.home, 'every byte.bin');
    fs.writeFileSync(everyByte, Buffer.from(Array.from({ length: 256 }, (_, i) => i)));
    missing = path.join(app.home, 'no such file.wav');
  });
  after(async () => {
    await app?.stop();
  });

  test('the native commands answer with a file name, a file as base64 text, or the error text', async () => {
    const cases = [
      ['file_name', '/a/b.wav', { ok: true, value: 'b.wav' }],
      ['file_name', 'dir\\name.wav', { ok: true, value: 'dir\\name.wav' }],
      ['file_name', 'a/..', { ok: true, value: 'unknown' }],
      ['read_file_as_base64', everyByte, { ok: true, value: fs.readFileSync(everyByte).toString('base64') }],
      [
        'read_file_as_base64',
        missing,
        { ok: false, error: `Cannot read ${missing}: No such file or directory (os error 2)` },
      ],
    ];
    for (const [cmd, file, expected] of cases) {
      assert.deepEqual(await app.invoke(cmd, { path: file }), expected, `${cmd} ${file}`);
    }
  });

  test('a call without its path argument is rejected and names the missing key', async () => {
    const answer = await app.invoke('read_file_as_base64', {});
    assert.equal(answer.ok, false);
    assert.match(answer.error, /path/);
  });

  test('operations outside the grant are refused; unknown names are not found', async () => {
    const cases = [
      ['plugin:window|close', 'Command plugin:window|close not allowed by ACL'],
      ['plugin:window|set_position', 'Command plugin:window|set_position not allowed by ACL'],
      ['plugin:tray|new', 'Command plugin:tray|new not found'],
      ['File_name', 'Command File_name not found'],
    ];
    for (const [cmd, error] of cases) {
      assert.deepEqual(await app.invoke(cmd, {}), { ok: false, error }, cmd);
    }
    // The refused close left the window and its page in place.
    assert.equal(await app.session.execute('return document.title'), 'Corvina');
  });
});
