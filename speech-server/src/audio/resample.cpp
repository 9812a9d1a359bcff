#include "audio/resample.hpp"

#include <stdexcept>

#include "audio/ffmpeg_handles.hpp"

namespace corvina::speech {

MonoAudio resample(const MonoAudio& audio, int sample_rate) {
    if (audio.sample_rate == sample_rate || audio.samples.empty())
        return MonoAudio{.samples = audio.samples, .sample_rate = sample_rate};

    AVChannelLayout mono = AV_CHANNEL_LAYOUT_MONO;
    SwrContext* raw = nullptr;
    if (swr_alloc_set_opts2(&raw, &mono, AV_SAMPLE_FMT_FLT, sample_rate, &mono, AV_SAMPLE_FMT_FLT,
                            audio.sample_rate, 0, nullptr) < 0)
        throw std::runtime_error("resampler unavailable");
    ffmpeg::Resampler resampler(raw);
    if (swr_init(resampler.get()) < 0) throw std::runtime_error("resampler unavailable");

    const int input_count = int(audio.samples.size());
    MonoAudio output{.samples = std::vector<float>(std::size_t(swr_get_out_samples(resampler.get(), input_count))),
                     .sample_rate = sample_rate};
    const auto* input = reinterpret_cast<const std::uint8_t*>(audio.samples.data());
    auto* out = reinterpret_cast<std::uint8_t*>(output.samples.data());
    const int converted = swr_convert(resampler.get(), &out, int(output.samples.size()), &input, input_count);
    if (converted < 0) throw std::runtime_error("resampling failed");
    // Whatever the filter still holds comes out with a flush.
    std::vector<float> tail(std::size_t(swr_get_out_samples(resampler.get(), 0)) + 1);
    auto* tail_out = reinterpret_cast<std::uint8_t*>(tail.data());
    const int flushed = swr_convert(resampler.get(), &tail_out, int(tail.size()), nullptr, 0);
    output.samples.resize(std::size_t(converted));
    if (flushed > 0) output.samples.insert(output.samples.end(), tail.begin(), tail.begin() + flushed);
    return output;
}

} // namespace corvina::speech
