/*
 * Converts a whole mono recording to another sample rate with two calls to FFmpeg's resampler: one
 * takes all the input, the other flushes what the filter still holds. Both write into buffers
 * sized beforehand from FFmpeg's own estimate, and the result is cut to the counts the calls
 * report.
 */
#include "audio/resample.hpp"

#include <climits>
#include <optional>

#include "audio/ffmpeg_handles.hpp"

namespace corvina::speech {
namespace {

Error<SpeechError> resampler_failed(const std::string& what) {
    return Error{ErrorKind::Internal, "FFmpeg's resampler " + what};
}

// Room for `count` output samples, or nothing when FFmpeg reports an error (a negative count).
std::optional<std::vector<float>> output_room(int count) {
    if (count < 0) return std::nullopt;
    return std::vector<float>(std::size_t(count));
}

} // namespace

SpeechResult<MonoAudio> resample(const MonoAudio& audio, int sample_rate) {
    // Empty audio is only relabelled with the new rate, so no resampler is set up for it.
    if (audio.sample_rate == sample_rate || audio.samples.empty())
        return MonoAudio{.samples = audio.samples, .sample_rate = sample_rate};
    if (audio.samples.size() > std::size_t(INT_MAX))
        return Error{ErrorKind::TooLarge, "The audio holds too many samples to change its rate"};

    AVChannelLayout mono = AV_CHANNEL_LAYOUT_MONO;
    SwrContext* raw = nullptr;
    if (swr_alloc_set_opts2(&raw, &mono, AV_SAMPLE_FMT_FLT, sample_rate, &mono, AV_SAMPLE_FMT_FLT,
                            audio.sample_rate, 0, nullptr) < 0)
        return resampler_failed("could not be set up for " + std::to_string(audio.sample_rate) + " Hz to " +
                                std::to_string(sample_rate) + " Hz");
    ffmpeg::Resampler resampler(raw);
    if (swr_init(resampler.get()) < 0)
        return resampler_failed("could not start for " + std::to_string(audio.sample_rate) + " Hz to " +
                                std::to_string(sample_rate) + " Hz");

    const int input_count = int(audio.samples.size());
    // This is an upper bound, not the exact count; converted tells how many samples were really
    // written.
    auto room = output_room(swr_get_out_samples(resampler.get(), input_count));
    if (!room) return resampler_failed("could not size its output");
    MonoAudio output{.samples = std::move(*room), .sample_rate = sample_rate};
    const auto* input = reinterpret_cast<const std::uint8_t*>(audio.samples.data());
    auto* out = reinterpret_cast<std::uint8_t*>(output.samples.data());
    const int converted = swr_convert(resampler.get(), &out, int(output.samples.size()), &input, input_count);
    if (converted < 0) return resampler_failed("failed");
    // Whatever the filter still holds comes out with a flush.
    auto tail = output_room(swr_get_out_samples(resampler.get(), 0));
    if (!tail) return resampler_failed("could not size its output");
    // One spare element gives the buffer a real address even when the estimate is 0.
    tail->push_back(0.0f);
    auto* tail_out = reinterpret_cast<std::uint8_t*>(tail->data());
    const int flushed = swr_convert(resampler.get(), &tail_out, int(tail->size()), nullptr, 0);
    if (flushed < 0) return resampler_failed("failed");
    // Unwritten room must go before the tail is added, or zeros would sit between the two parts.
    // With room for 5400, 5300 converted and 16 flushed, the result holds 5316 samples.
    output.samples.resize(std::size_t(converted));
    output.samples.insert(output.samples.end(), tail->begin(), tail->begin() + flushed);
    return output;
}

} // namespace corvina::speech
