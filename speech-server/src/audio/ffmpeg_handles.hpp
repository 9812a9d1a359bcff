/*
 * Ties FFmpeg's C objects to scope through unique_ptr, which skips the deleter for null, so that
 * an early return releases whatever was already allocated.
 */
#pragma once
// Owning handles for the FFmpeg objects of one decode or filter run, each freed by FFmpeg's own function.
#include <memory>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavfilter/avfilter.h>
#include <libavformat/avformat.h>
#include <libswresample/swresample.h>
}

namespace corvina::speech::ffmpeg {

struct IoContextDeleter {
    // FFmpeg's free functions take a pointer's address to null it; in these deleters that is the
    // parameter, a local copy.
    void operator()(AVIOContext* io) const {
        av_freep(&io->buffer); // may have been replaced by FFmpeg; it owns whichever is current
        avio_context_free(&io);
    }
};
struct FormatContextDeleter {
    // Leaves a caller-supplied AVIOContext alone, so an IoContext used with this is freed
    // separately and should be destroyed after it.
    void operator()(AVFormatContext* format) const { avformat_close_input(&format); }
};
struct CodecContextDeleter {
    void operator()(AVCodecContext* codec) const { avcodec_free_context(&codec); }
};
struct ResamplerDeleter {
    void operator()(SwrContext* resampler) const { swr_free(&resampler); }
};
struct PacketDeleter {
    void operator()(AVPacket* packet) const { av_packet_free(&packet); }
};
struct FrameDeleter {
    void operator()(AVFrame* frame) const { av_frame_free(&frame); }
};

struct FilterGraphDeleter {
    // Frees the filters in the graph too, so pointers to them die with it.
    void operator()(AVFilterGraph* graph) const { avfilter_graph_free(&graph); }
};
struct FilterInOutDeleter {
    // Frees the whole linked list with its names, but not the filters it points to.
    void operator()(AVFilterInOut* inout) const { avfilter_inout_free(&inout); }
};

using IoContext = std::unique_ptr<AVIOContext, IoContextDeleter>;
using FormatContext = std::unique_ptr<AVFormatContext, FormatContextDeleter>;
using CodecContext = std::unique_ptr<AVCodecContext, CodecContextDeleter>;
using Resampler = std::unique_ptr<SwrContext, ResamplerDeleter>;
using Packet = std::unique_ptr<AVPacket, PacketDeleter>;
using Frame = std::unique_ptr<AVFrame, FrameDeleter>;
using FilterGraph = std::unique_ptr<AVFilterGraph, FilterGraphDeleter>;
using FilterInOut = std::unique_ptr<AVFilterInOut, FilterInOutDeleter>;

} // namespace corvina::speech::ffmpeg
