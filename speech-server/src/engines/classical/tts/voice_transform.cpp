#include "engines/classical/tts/voice_transform.hpp"

#include <algorithm>
#include <cmath>
#include <span>

#include <rubberband/RubberBandStretcher.h>

#include "audio/resample.hpp"

namespace corvina::speech {
namespace {

using RubberBand::RubberBandStretcher;

constexpr std::size_t block_size = 4096;

void retrieve_available(RubberBandStretcher& stretcher, std::vector<float>& out) {
    while (true) {
        const int available = stretcher.available();
        if (available <= 0) return;
        const std::size_t start = out.size();
        out.resize(start + std::size_t(available));
        float* destination = out.data() + start;
        out.resize(start + stretcher.retrieve(&destination, std::size_t(available)));
    }
}

} // namespace

SpeechResult<MonoAudio> transform_voice(const MonoAudio& audio, const VoiceTransform& transform) {
    if (audio.samples.empty()) return audio;
    // The finer (R3) engine is the one that can scale formants apart from the pitch. Its single short
    // window costs about a third less CPU and, measured on speech, moved the timbre no further off.
    RubberBandStretcher stretcher(std::size_t(audio.sample_rate), 1,
                                  RubberBandStretcher::OptionProcessOffline | RubberBandStretcher::OptionEngineFiner |
                                      RubberBandStretcher::OptionFormantPreserved | RubberBandStretcher::OptionWindowShort,
                                  1.0, transform.pitch_scale);
    // Rubber Band's formant scale applies on top of the pitch scale (its default, when formants are
    // preserved, is the reciprocal of the pitch scale); ours is relative to the original envelope.
    stretcher.setFormantScale(transform.formant_scale / transform.pitch_scale);
    stretcher.setMaxProcessSize(block_size);

    const std::span<const float> input(audio.samples);
    for (std::size_t start = 0; start < input.size(); start += block_size) {
        const float* block = input.data() + start;
        const std::size_t count = std::min(block_size, input.size() - start);
        stretcher.study(&block, count, start + count == input.size());
    }
    MonoAudio output{.samples = {}, .sample_rate = audio.sample_rate};
    output.samples.reserve(input.size());
    for (std::size_t start = 0; start < input.size(); start += block_size) {
        const float* block = input.data() + start;
        const std::size_t count = std::min(block_size, input.size() - start);
        stretcher.process(&block, count, start + count == input.size());
        retrieve_available(stretcher, output.samples);
    }
    retrieve_available(stretcher, output.samples);
    if (output.samples.empty()) return Error{ErrorKind::Internal, "Rubber Band gave back no audio from the pitch shift"};
    return output;
}

SpeechResult<MonoAudio> play_faster(MonoAudio audio, double factor) {
    // The samples taken as recorded at a higher rate, then brought back to the audio's own.
    const int own_rate = audio.sample_rate;
    audio.sample_rate = int(std::lround(own_rate * factor));
    return resample(audio, own_rate);
}

void normalise_peak(MonoAudio& audio, float peak) {
    float loudest = 0.0f;
    for (float sample : audio.samples) loudest = std::max(loudest, std::abs(sample));
    if (loudest <= 0.0f) return;
    const float gain = peak / loudest;
    for (float& sample : audio.samples) sample *= gain;
}

} // namespace corvina::speech
