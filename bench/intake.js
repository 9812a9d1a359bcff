'use strict';
// A dropped or opened file reaching the page: corvina-intake-bench hands a 30 MB file to a web view made as the
// main window makes it, through the shell's own file opener, until the page's drop handler has read it as the
// page does (FileReader.readAsDataURL), timed in the bench's process; the peer is FileReader alone on the same
// file as the page's own file chooser gives it, timed by the page.
const crypto = require('node:crypto');
const fs = require('node:fs');
const os = require('node:os');
const path = require('node:path');
const { execFileSync } = require('node:child_process');
const { Series } = require('./lib/stats');

const FILE_BYTES = 30 * 1000 * 1000;

/** Series of milliseconds for the intake and for FileReader, `rounds` runs each after a warm-up. */
function measureIntake({ intakeBench, rounds }) {
  const folder = fs.mkdtempSync(path.join(os.tmpdir(), 'corvina-bench-intake-'));
  const file = path.join(folder, 'reference.wav');
  fs.writeFileSync(file, crypto.randomBytes(FILE_BYTES));
  try {
    const output = execFileSync(intakeBench, [file, String(rounds)], { encoding: 'utf8', timeout: 300000 });
    const figures = JSON.parse(output);
    const intake = new Series('file opener', 'ms');
    const fileReader = new Series('FileReader', 'ms');
    figures.intake.forEach((ms) => intake.add(ms));
    figures.fileReader.forEach((ms) => fileReader.add(ms));
    return { intake, fileReader };
  } finally {
    fs.rmSync(folder, { recursive: true, force: true });
  }
}

module.exports = { measureIntake };
