/*
 * Decodes a complete audio file held in memory into mono float samples at the requested rate.
 * decode_audio runs a one-shot Decoder whose steps build on each other: opening the container
 * gives the streams, opening the codec picks one, and decoding sends its packets through the
 * codec. Each decoded frame then goes through convert, which resamples it and appends the result
 * to m_output. The length limit is tested twice, roughly against the container's duration and
 * exactly against the samples gathered. The first step to fail ends the run with its error.
 */
#include "audio/audio_decoder.hpp"

#include <algorithm>
#include <cstring>
#include <mutex>
#include <string>

#include "audio/ffmpeg_handles.hpp"

extern "C" {
#include <libavutil/avstring.h>
#include <libavutil/error.h>
}

namespace corvina::speech {
namespace {

// Demuxers that read one self-contained audio file. Playlists (hls), concat scripts and anything else
// that opens further files or URLs are left out, so a request can only ever read its own bytes.
constexpr const char* accepted_containers = "wav,w64,aiff,caf,flac,mp3,ogg,mov,matroska,aac,asf";
constexpr int io_buffer_size = 64 * 1024;
// No recording is sampled faster than this. A damaged header can claim gigahertz, and resampling from such
// a rate would build a filter of gigabytes.
constexpr int max_input_sample_rate = 768000;

std::string ffmpeg_message(int code) {
    char text[AV_ERROR_MAX_STRING_SIZE] = {};
    av_strerror(code, text, sizeof text);
    return text;
}

Error<SpeechError> undecodable(const std::string& reason) {
    return Error{ErrorKind::UndecodableAudio, "Cannot decode the audio: " + reason};
}

Error<SpeechError> too_long(double max_seconds) {
    return Error{ErrorKind::TooLarge,
                "The audio is longer than the limit of " + std::to_string(int(max_seconds)) + " s"};
}

// The request's bytes, read and sought by FFmpeg through a custom I/O context.
struct MemoryReader {
    std::span<const std::uint8_t> file;
    std::size_t position = 0;

    static int read(void* opaque, std::uint8_t* buffer, int size) {
        auto& self = *static_cast<MemoryReader*>(opaque);
        // Neither read nor seek lets position pass the end of the file, so this subtraction cannot
        // wrap. A file of 100000 bytes read 65536 at a time gives 65536, then 34464, then the
        // end-of-file code, which FFmpeg expects instead of a count of 0.
        const std::size_t count = std::min<std::size_t>(std::size_t(size), self.file.size() - self.position);
        if (count == 0) return AVERROR_EOF;
        std::memcpy(buffer, self.file.data() + self.position, count);
        self.position += count;
        return int(count);
    }

    static std::int64_t seek(void* opaque, std::int64_t offset, int whence) {
        auto& self = *static_cast<MemoryReader*>(opaque);
        const auto size = std::int64_t(self.file.size());
        std::int64_t target = 0;
        // AVSEEK_FORCE is a flag that may be added to the mode, so it is masked off before the
        // comparison. AVSEEK_SIZE only asks for the length and leaves the position alone.
        switch (whence & ~AVSEEK_FORCE) {
        case AVSEEK_SIZE: return size;
        case SEEK_SET: target = offset; break;
        case SEEK_CUR: target = std::int64_t(self.position) + offset; break;
        case SEEK_END: target = size + offset; break;
        default: return AVERROR(EINVAL);
        }
        if (target < 0 || target > size) return AVERROR(EINVAL);
        self.position = std::size_t(target);
        return target;
    }
};

// Demuxers that would open another resource (a playlist entry, a reference in a QuickTime file) get
// this instead of FFmpeg's default opener.
int refuse_nested_open(AVFormatContext*, AVIOContext**, const char*, int, AVDictionary**) {
    return AVERROR(EPERM);
}

// The log level applies to the whole process, not just to this decoder.
void silence_ffmpeg_log() {
    static std::once_flag once;
    std::call_once(once, [] { av_log_set_level(AV_LOG_QUIET); });
}

class Decoder {
public:
    Decoder(std::span<const std::uint8_t> file, const DecodeOptions& options)
        : m_reader{file}, m_options(options),
          m_max_samples(std::size_t(options.max_seconds * options.sample_rate)) {}

    // Can run only once per Decoder, because the result is moved out of m_output at the end. A
    // file that decodes without an error but yields no samples is still refused.
    SpeechResult<MonoAudio> run() {
        if (m_reader.file.empty()) return undecodable("the file is empty");
        TRY(open_container());
        TRY(open_codec());
        TRY(decode_all());
        if (m_output.samples.empty()) return undecodable("the file holds no audio samples");
        return std::move(m_output);
    }

private:
    using Step = SpeechResult<bool>;

    Step open_container() {
        auto* buffer = static_cast<std::uint8_t*>(av_malloc(io_buffer_size));
        if (!buffer) return Error{ErrorKind::Internal, "Out of memory"};
        m_io.reset(avio_alloc_context(buffer, io_buffer_size, 0, &m_reader, &MemoryReader::read, nullptr,
                                      &MemoryReader::seek));
        // Until the context exists the buffer has no other owner, so it is freed by hand here.
        if (!m_io) {
            av_free(buffer);
            return Error{ErrorKind::Internal, "Out of memory"};
        }

        const AVInputFormat* container = nullptr;
        if (av_probe_input_buffer2(m_io.get(), &container, "", nullptr, 0, 0) < 0 || !container)
            return undecodable("the format is not recognised");
        // A demuxer's name can itself be a list, such as "mov,mp4,m4a,3gp,3g2,mj2"; one name in
        // common with the accepted ones is enough.
        if (av_match_list(container->name, accepted_containers, ',') <= 0)
            return undecodable(std::string("the format \"") + container->name + "\" is not accepted");

        AVFormatContext* format = avformat_alloc_context();
        if (!format) return Error{ErrorKind::Internal, "Out of memory"};
        format->pb = m_io.get();
        format->flags |= AVFMT_FLAG_CUSTOM_IO;
        format->io_open = &refuse_nested_open;
        // FFmpeg frees both lists together with the context, so they have to be copies from its
        // own allocator.
        format->format_whitelist = av_strdup(accepted_containers);
        format->protocol_whitelist = av_strdup("none");
        // avformat_open_input frees the context itself when it fails.
        if (int error = avformat_open_input(&format, nullptr, container, nullptr); error < 0)
            return undecodable(ffmpeg_message(error));
        m_format.reset(format);
        if (int error = avformat_find_stream_info(m_format.get(), nullptr); error < 0)
            return undecodable(ffmpeg_message(error));
        // The duration counts millionths of a second and may be an estimate, hence one second of
        // slack. With a limit of 300, a value of 302000000 is refused here, while 300500000 or an
        // unknown duration goes on to the exact count in append_converted.
        if (m_format->duration != AV_NOPTS_VALUE && m_format->duration > 0 &&
            double(m_format->duration) / AV_TIME_BASE > m_options.max_seconds + 1.0)
            return too_long(m_options.max_seconds);
        return true;
    }

    Step open_codec() {
        const AVCodec* codec = nullptr;
        m_stream_index = av_find_best_stream(m_format.get(), AVMEDIA_TYPE_AUDIO, -1, -1, &codec, 0);
        if (m_stream_index < 0 || !codec) return undecodable("the file has no audio stream that can be decoded");
        m_codec.reset(avcodec_alloc_context3(codec));
        if (!m_codec) return Error{ErrorKind::Internal, "Out of memory"};
        if (int error = avcodec_parameters_to_context(m_codec.get(), m_format->streams[m_stream_index]->codecpar);
            error < 0)
            return undecodable(ffmpeg_message(error));
        m_codec->thread_count = 1; // the server bounds its parallelism per job, not per codec
        if (int error = avcodec_open2(m_codec.get(), codec, nullptr); error < 0)
            return undecodable(ffmpeg_message(error));
        return true;
    }

    Step decode_all() {
        ffmpeg::Packet packet(av_packet_alloc());
        m_frame.reset(av_frame_alloc());
        m_converted.reset(av_frame_alloc());
        if (!packet || !m_frame || !m_converted) return Error{ErrorKind::Internal, "Out of memory"};

        while (av_read_frame(m_format.get(), packet.get()) >= 0) {
            Step step = true;
            // A damaged packet is skipped; the audio around it is still worth having.
            if (packet->stream_index == m_stream_index && avcodec_send_packet(m_codec.get(), packet.get()) >= 0)
                step = receive_frames();
            av_packet_unref(packet.get());
            if (!step) return step;
        }
        // A null packet tells the codec that no more input comes, so it hands out the frames it
        // was holding back. The resampler is flushed last, as those frames still pass through it;
        // without any frame it was never created.
        avcodec_send_packet(m_codec.get(), nullptr);
        if (auto step = receive_frames(); !step) return step;
        if (m_resampler) return convert(nullptr);
        return true;
    }

    // Takes out the frames the codec has ready, which also makes room for its next packet. Needing
    // more input, being drained and failing to decode all end the loop alike; only an error from
    // convert is passed on.
    Step receive_frames() {
        while (avcodec_receive_frame(m_codec.get(), m_frame.get()) >= 0) {
            auto step = convert(m_frame.get());
            av_frame_unref(m_frame.get());
            if (!step) return step;
        }
        return true;
    }

    // Resamples to mono float at the requested rate; a frame whose layout or rate differs from the
    // last one (a chained Ogg stream) reconfigures the resampler after draining it.
    Step convert(AVFrame* input) {
        // Some files give a number of channels but no arrangement. The default layout for that
        // number is put in, stereo for 2. The number is read first because uninit clears it.
        if (input && input->ch_layout.order == AV_CHANNEL_ORDER_UNSPEC) {
            const int channel_count = input->ch_layout.nb_channels;
            av_channel_layout_uninit(&input->ch_layout);
            av_channel_layout_default(&input->ch_layout, channel_count);
        }
        if (input && (input->sample_rate <= 0 || input->sample_rate > max_input_sample_rate))
            return undecodable("a sample rate of " + std::to_string(input->sample_rate) +
                               " Hz is not supported (at most " + std::to_string(max_input_sample_rate) + " Hz)");
        if (!m_resampler) m_resampler.reset(swr_alloc());
        if (!m_resampler) return Error{ErrorKind::Internal, "Out of memory"};

        prepare_output_frame();
        int result = swr_convert_frame(m_resampler.get(), m_converted.get(), input);
        // The resampler refuses a frame that no longer matches its setup, say 48000 Hz after
        // 44100, without consuming it. The samples it still holds are taken out first; closing it
        // then makes the second call configure it afresh from the same frame.
        if (result == AVERROR_INPUT_CHANGED) {
            if (auto drained = drain_resampler(); !drained) return drained;
            swr_close(m_resampler.get());
            prepare_output_frame();
            result = swr_convert_frame(m_resampler.get(), m_converted.get(), input);
        }
        if (result < 0) return undecodable(ffmpeg_message(result));
        return append_converted();
    }

    Step drain_resampler() {
        prepare_output_frame();
        if (int result = swr_convert_frame(m_resampler.get(), m_converted.get(), nullptr); result < 0)
            return undecodable(ffmpeg_message(result));
        return append_converted();
    }

    // Unreferencing wipes the fields as well as the data, so the wanted format is set again before
    // each conversion. With no buffer attached, swr_convert_frame allocates one of a fitting size
    // itself.
    void prepare_output_frame() {
        av_frame_unref(m_converted.get());
        av_channel_layout_default(&m_converted->ch_layout, 1);
        m_converted->format = AV_SAMPLE_FMT_FLT;
        m_converted->sample_rate = m_options.sample_rate;
    }

    Step append_converted() {
        const auto* samples = reinterpret_cast<const float*>(m_converted->data[0]);
        const auto count = std::size_t(std::max(m_converted->nb_samples, 0));
        // Tested before the samples are added, so m_output never outgrows the limit. At 16000 Hz
        // and 300 s that is 4800000 samples: 4799500 held plus 1024 new ones is refused, while
        // reaching 4800000 exactly is accepted.
        if (m_output.samples.size() + count > m_max_samples) return too_long(m_options.max_seconds);
        if (samples) m_output.samples.insert(m_output.samples.end(), samples, samples + count);
        return true;
    }

    // Declaration order matters: members are destroyed in reverse, so m_format goes before the
    // m_io it reads through, and m_io before the m_reader behind it. m_options must also precede
    // m_output, whose initialiser reads it.
    MemoryReader m_reader;
    DecodeOptions m_options;
    std::size_t m_max_samples;
    ffmpeg::IoContext m_io;
    ffmpeg::FormatContext m_format;
    ffmpeg::CodecContext m_codec;
    ffmpeg::Resampler m_resampler;
    ffmpeg::Frame m_frame;
    ffmpeg::Frame m_converted;
    int m_stream_index = -1;
    MonoAudio m_output{.samples = {}, .sample_rate = m_options.sample_rate};
};

} // namespace

SpeechResult<MonoAudio> decode_audio(std::span<const std::uint8_t> file, const DecodeOptions& options) {
    silence_ffmpeg_log();
    return Decoder(file, options).run();
}

} // namespace corvina::speech
