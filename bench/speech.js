'use strict';
// The speech server's figures, taken by its own benchmark program (corvina-speech-bench --json) and folded
// into the table: recognition on the read speech of pocketsphinx-testdata, matched synthesis, and /health
// while every heavy-job worker is busy. They have no peer; their goals bound the figures themselves.
const { execFileSync } = require('node:child_process');
const { Series } = require('./lib/stats');
const { lessThan, below, notAbove, everyBelow, everyAtMost, everyAtLeast } = require('./lib/goals');

const GOALS = {
  wordErrorRate: notAbove(35, '%'),
  recognitionCpu: below(0.35, 's per s'),
  synthesisCpu: everyBelow(1, 's'),
  pitchError: everyAtMost(10, '%'),
  timbre: lessThan(1.0, 'default voice'),
  health: everyBelow(100, 'ms'),
  werOverDefault: everyAtMost(5, 'points'),
  pitchStability: everyAtMost(8, '%'),
  rateError: everyAtMost(15, '%'),
  repeatSaving: everyAtLeast(30, '%'),
};

// Per reference set (tuning, held-out, and the same for real people): the matched voice's bounds, each
// reference a sample.
function addVoiceSetRows(table, sets) {
  for (const [name, set] of Object.entries(sets)) {
    const percent = (values) => values.map((value) => 100 * value);
    table.add({ measure: `6 voice (${name}): WER over the default voice's`,
      subject: series('WER over default', 'points', percent(set.wer_over_default)), goal: GOALS.werOverDefault });
    table.add({ measure: `6 voice (${name}): pitch spread between sentences`,
      subject: series('pitch spread', '%', percent(set.pitch_stability)), goal: GOALS.pitchStability });
    // Real people's words are not known, so their sets have no rate held to the goal.
    if (set.rate_error.length > 0)
      table.add({ measure: `6 voice (${name}): speaking rate off the reference's`,
        subject: series('rate error', '%', percent(set.rate_error.map(Math.abs))), goal: GOALS.rateError });
    table.add({ measure: `6 voice (${name}): repeated request cheaper by`,
      subject: series('saving', '%', percent(set.repeat_saving)), goal: GOALS.repeatSaving });
  }
}

function series(label, unit, values) {
  const result = new Series(label, unit);
  for (const value of values) result.add(value);
  return result;
}

function readFigures(program) {
  const output = execFileSync(program, ['--json'], { maxBuffer: 64 * 1024 * 1024, stdio: ['ignore', 'pipe', 'inherit'] });
  return JSON.parse(output);
}

async function measureSpeech({ program, table, section, requireFile }) {
  await section('6 speech server', Object.values(GOALS), async () => {
    const { recognition, synthesis, health_under_load: load } = readFigures(requireFile(program));
    table.add({ measure: '6 recognition: word error rate, read speech',
      subject: series('word error rate', '%', [100 * recognition.word_error_rate]), goal: GOALS.wordErrorRate });
    table.add({ measure: '6 recognition: CPU time per s of audio, per file',
      subject: series('CPU', 's per s', recognition.files.map((file) => file.cpu_per_audio_second)), goal: GOALS.recognitionCpu });
    table.add({ measure: '6 synthesis: CPU per sentence',
      subject: series('CPU', 's', synthesis.cpu_seconds_per_sentence), goal: GOALS.synthesisCpu });
    table.add({ measure: '6 synthesis: output pitch off the reference\'s',
      subject: series('pitch error', '%', synthesis.pitch_error.map((error) => 100 * error)), goal: GOALS.pitchError });
    table.add({ measure: '6 synthesis: MFCC distance to the reference',
      subject: series('matched', '', synthesis.mfcc_distance_matched),
      peer: series('default voice', '', synthesis.mfcc_distance_default_voice), goal: GOALS.timbre });
    addVoiceSetRows(table, synthesis.sets);
    table.add({ measure: `6 /health latency, ${load.heavy_job_workers} heavy jobs busy`,
      subject: series('latency', 'ms', load.latency_ms), goal: GOALS.health });
  });
}

module.exports = { measureSpeech };
