'use strict';
/**
 * 16-bit PCM WAV files for the tests: tones made to order, files read back, and the pitch of a tone.
 *
 *   wavFile([{ hz: 440, seconds: 1 }, { hz: 600, seconds: 1 }], 16000)   // a Buffer: the tones one after another
 *   readWav(buffer)        // { format, channels, sampleRate, bits, samples (Float32Array, first channel), seconds }
 *   dominantFrequency(samples, sampleRate)   // a pure tone's frequency, from its zero crossings
 */

function wavFile(tones, sampleRate) {
  const count = tones.reduce((total, tone) => total + Math.round(tone.seconds * sampleRate), 0);
  const file = Buffer.alloc(44 + count * 2);
  file.write('RIFF', 0, 'ascii');
  file.writeUInt32LE(36 + count * 2, 4);
  file.write('WAVEfmt ', 8, 'ascii');
  file.writeUInt32LE(16, 16);
  file.writeUInt16LE(1, 20);
  file.writeUInt16LE(1, 22);
  file.writeUInt32LE(sampleRate, 24);
  file.writeUInt32LE(sampleRate * 2, 28);
  file.writeUInt16LE(2, 32);
  file.writeUInt16LE(16, 34);
  file.write('data', 36, 'ascii');
  file.writeUInt32LE(count * 2, 40);
  let at = 0;
  for (const { hz, seconds } of tones) {
    const length = Math.round(seconds * sampleRate);
    for (let i = 0; i < length; i++, at++) {
      file.writeInt16LE(Math.round(0.5 * 32767 * Math.sin((2 * Math.PI * hz * i) / sampleRate)), 44 + at * 2);
    }
  }
  return file;
}

function readWav(buffer) {
  if (buffer.toString('ascii', 0, 4) !== 'RIFF' || buffer.toString('ascii', 8, 12) !== 'WAVE') {
    throw new Error('not a WAV file');
  }
  const wav = {};
  let data = null;
  for (let at = 12; at + 8 <= buffer.length; ) {
    const id = buffer.toString('ascii', at, at + 4);
    const size = buffer.readUInt32LE(at + 4);
    if (id === 'fmt ') {
      wav.format = buffer.readUInt16LE(at + 8);
      wav.channels = buffer.readUInt16LE(at + 10);
      wav.sampleRate = buffer.readUInt32LE(at + 12);
      wav.bits = buffer.readUInt16LE(at + 22);
    } else if (id === 'data') {
      data = buffer.subarray(at + 8, at + 8 + size);
    }
    at += 8 + size + (size % 2);
  }
  if (!data || wav.bits !== 16) throw new Error('no 16-bit PCM data');
  const frames = Math.floor(data.length / (2 * wav.channels));
  wav.samples = new Float32Array(frames);
  for (let i = 0; i < frames; i++) wav.samples[i] = data.readInt16LE(i * 2 * wav.channels) / 32768;
  wav.seconds = frames / wav.sampleRate;
  return wav;
}

function dominantFrequency(samples, sampleRate) {
  let crossings = 0;
  for (let i = 1; i < samples.length; i++) {
    if ((samples[i - 1] < 0 && samples[i] >= 0) || (samples[i - 1] >= 0 && samples[i] < 0)) crossings++;
  }
  return crossings / 2 / (samples.length / sampleRate);
}

module.exports = { wavFile, readWav, dominantFrequency };
