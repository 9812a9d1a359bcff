/*
 * Runs a whole mono recording through an FFmpeg filter graph that applies a gain curve. equalise
 * turns the curve into a textual filter description, build_graph links it between a source and a
 * sink, and the audio goes in as one frame and comes back in pieces. The pieces are trimmed by
 * their timestamps, so the result has as many samples as the input and starts at the same moment.
 * The graph owns the source and the sink, so it has to live until the last piece is read.
 */
#include "audio/equaliser.hpp"

#include <algorithm>
#include <climits>
#include <cstdio>
#include <cstring>
#include <memory>

#include "audio/ffmpeg_handles.hpp"

extern "C" {
#include <libavfilter/buffersink.h>
#include <libavfilter/buffersrc.h>
}

namespace corvina::speech {
namespace {

Error<SpeechError> equaliser_failed(const std::string& what) {
    return Error{ErrorKind::Internal, "FFmpeg's equaliser " + what};
}

// "firequalizer=gain_entry='entry(100,-2.5);entry(250,1.0)':zero_phase=on,aformat=sample_fmts=flt"
std::string filter_description(const std::vector<GainPoint>& curve) {
    std::string entries;
    for (const GainPoint& point : curve) {
        char entry[64];
        std::snprintf(entry, sizeof entry, "%sentry(%.1f,%.2f)", entries.empty() ? "" : ";", double(point.hz),
                      double(point.db));
        entries += entry;
    }
    // The quotes keep the semicolons between the entries from being read as separators of filter
    // chains. The closing aformat ensures packed float, which equalise assumes when it reads the
    // output.
    return "firequalizer=gain_entry='" + entries + "':zero_phase=on,aformat=sample_fmts=flt";
}

// source -> description -> sink, with the source taking mono float audio at `sample_rate`.
Result<ffmpeg::FilterGraph> build_graph(const std::string& description, int sample_rate, AVFilterContext*& source,
                                AVFilterContext*& sink) {
    ffmpeg::FilterGraph graph(avfilter_graph_alloc());
    if (!graph) return Error{std::string("could not be allocated")};
    const std::string source_args = "sample_rate=" + std::to_string(sample_rate) + ":sample_fmt=flt:channel_layout=mono";
    if (avfilter_graph_create_filter(&source, avfilter_get_by_name("abuffer"), "in", source_args.c_str(), nullptr,
                                     graph.get()) < 0 ||
        avfilter_graph_create_filter(&sink, avfilter_get_by_name("abuffersink"), "out", nullptr, nullptr, graph.get()) < 0)
        return Error{std::string("could not create its source and sink")};
    // The open ends of the description: its input is fed by the source, its output feeds the sink.
    ffmpeg::FilterInOut source_end(avfilter_inout_alloc()), sink_end(avfilter_inout_alloc());
    if (!source_end || !sink_end) return Error{std::string("could not be allocated")};
    source_end->name = av_strdup("in");
    source_end->filter_ctx = source;
    sink_end->name = av_strdup("out");
    sink_end->filter_ctx = sink;
    // The lists are named for the open pads of the two ends: the sink lacks an input and the
    // source an output, so they only look swapped. Parsing rewrites both pointers, which is why
    // the handles let go of them and whatever is left is freed by hand, on success or failure.
    AVFilterInOut* inputs = sink_end.release();
    AVFilterInOut* outputs = source_end.release();
    const int parsed = avfilter_graph_parse_ptr(graph.get(), description.c_str(), &inputs, &outputs, nullptr);
    avfilter_inout_free(&inputs);
    avfilter_inout_free(&outputs);
    if (parsed < 0 || avfilter_graph_config(graph.get(), nullptr) < 0)
        return Error{std::string("could not be configured")};
    return graph;
}

} // namespace

SpeechResult<MonoAudio> equalise(const MonoAudio& audio, const std::vector<GainPoint>& curve) {
    if (curve.empty() || audio.samples.empty()) return audio;
    // One frame carries the whole recording, and its sample count is an int.
    if (audio.samples.size() > std::size_t(INT_MAX)) return Error{ErrorKind::TooLarge, "The audio is too long to equalise"};
    AVFilterContext* source = nullptr;
    AVFilterContext* sink = nullptr;
    auto graph = build_graph(filter_description(curve), audio.sample_rate, source, sink);
    if (!graph) return equaliser_failed(graph.error());

    ffmpeg::Frame frame(av_frame_alloc());
    if (!frame) return equaliser_failed("could not allocate a frame");
    frame->format = AV_SAMPLE_FMT_FLT;
    frame->sample_rate = audio.sample_rate;
    frame->nb_samples = int(audio.samples.size());
    av_channel_layout_default(&frame->ch_layout, 1);
    if (av_frame_get_buffer(frame.get(), 0) < 0) return equaliser_failed("could not allocate a frame");
    std::memcpy(frame->data[0], audio.samples.data(), audio.samples.size() * sizeof(float));
    // Time zero marks the first input sample, so output stamped below zero is the filter's delay.
    frame->pts = 0;
    // The first call takes over the frame's data and leaves the frame blank, ready to receive
    // output below. The null frame marks the end of the input, so the filter also gives out its
    // tail.
    if (av_buffersrc_add_frame(source, frame.get()) < 0 || av_buffersrc_add_frame(source, nullptr) < 0)
        return equaliser_failed("did not take the audio");

    // The filter's delay comes out first, stamped before the input's start; the samples from the input's
    // start on, as many as went in, are the equalised audio.
    const AVRational time_base = av_buffersink_get_time_base(sink);
    MonoAudio output{.samples = {}, .sample_rate = audio.sample_rate};
    output.samples.reserve(audio.samples.size());
    while (output.samples.size() < audio.samples.size()) {
        const int got = av_buffersink_get_frame(sink, frame.get());
        if (got == AVERROR_EOF) break;
        if (got < 0) return equaliser_failed("failed");
        const auto* samples = reinterpret_cast<const float*>(frame->data[0]);
        // At 16000 Hz with a time base of 1/16000, a piece of 1024 samples stamped -800 is 800
        // early: 800 are skipped and 224 kept. The next one, stamped 224, gives -224, which the
        // clamp turns into 0.
        const std::int64_t early = -av_rescale_q(frame->pts, time_base, AVRational{1, audio.sample_rate});
        const auto skipped = std::size_t(std::clamp<std::int64_t>(early, 0, frame->nb_samples));
        const std::size_t wanted = std::min(std::size_t(frame->nb_samples) - skipped, audio.samples.size() - output.samples.size());
        output.samples.insert(output.samples.end(), samples + skipped, samples + skipped + wanted);
        av_frame_unref(frame.get());
    }
    if (output.samples.size() != audio.samples.size()) return equaliser_failed("gave back less audio than it was given");
    return output;
}

} // namespace corvina::speech
