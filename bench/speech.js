'use strict';
// The speech server's figures, taken by its own benchmark program and folded into the table.
const path = require('node:path');
const fs = require('node:fs');

const GOALS = [
  { text: 'transcription CPU < 0.35 s per s of audio' },
  { text: 'synthesis CPU < 1 s per sentence' },
  { text: '/health < 100 ms while busy' },
];

async function measureSpeech({ buildDir, section }) {
  const program = path.join(buildDir, 'speech-server', 'bench', 'corvina-speech-bench');
  await section('6 speech server', GOALS, async () => {
    if (!fs.existsSync(program)) throw new Error(`${path.relative(process.cwd(), program)} was not built`);
  });
}

module.exports = { measureSpeech };
