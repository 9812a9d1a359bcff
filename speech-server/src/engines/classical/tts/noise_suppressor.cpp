/*
 * Runs a recording through the Speex denoiser in place, in consecutive 20 ms frames converted to
 * 16-bit samples and back. One preprocessor state serves the whole recording, since its noise
 * estimate builds up from frame to frame, so frames must go in order.
 */
#include "engines/classical/tts/noise_suppressor.hpp"

#include <cstdint>
#include <memory>

#include <speex/speex_preprocess.h>

#include "corvina/pcm16.hpp"
#include "engines/classical/tts/voice_tuning.hpp"

namespace corvina::speech {
namespace {

struct PreprocessDeleter {
    void operator()(SpeexPreprocessState* state) const { speex_preprocess_state_destroy(state); }
};

} // namespace

SpeechResult<MonoAudio> suppress_noise(MonoAudio audio) {
    // At 16000 Hz a frame is 320 samples. A rate below 50 Hz gives 0, and the audio is returned
    // unchanged before the division further down.
    const int frame_length = audio.sample_rate / 50;
    if (frame_length <= 0) return audio;
    std::unique_ptr<SpeexPreprocessState, PreprocessDeleter> state(
        speex_preprocess_state_init(frame_length, audio.sample_rate));
    if (!state)
        return Error{ErrorKind::Internal,
                    "The Speex noise suppressor could not be set up for " + std::to_string(audio.sample_rate) + " Hz"};
    int enabled = 1, suppression = tuning::suppression_db;
    // Speex takes its settings through pointers to int; the suppression is a limit on attenuation
    // in dB, given as a negative number.
    speex_preprocess_ctl(state.get(), SPEEX_PREPROCESS_SET_DENOISE, &enabled);
    speex_preprocess_ctl(state.get(), SPEEX_PREPROCESS_SET_NOISE_SUPPRESS, &suppression);

    std::vector<spx_int16_t> frame(static_cast<std::size_t>(frame_length));
    // A remainder shorter than a frame is left as it was.
    const std::size_t whole_frames = audio.samples.size() / std::size_t(frame_length);
    for (std::size_t index = 0; index < whole_frames; ++index) {
        float* samples = audio.samples.data() + index * std::size_t(frame_length);
        for (std::size_t i = 0; i < frame.size(); ++i)
            frame[i] = pcm16_from_float(samples[i]);
        speex_preprocess_run(state.get(), frame.data());
        for (std::size_t i = 0; i < frame.size(); ++i) samples[i] = float_from_pcm16(frame[i]);
    }
    return audio;
}

} // namespace corvina::speech
