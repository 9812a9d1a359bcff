/*
 * Turns speech samples into text with PocketSphinx, using a pool of decoders that grows on demand.
 * transcribe borrows a decoder, runs the samples through it as one utterance and gives it back;
 * while it is lent, no other caller can reach it. The mutex guards the idle list and the count of
 * decoders, and the condition variable wakes callers waiting for either to change. Loading builds
 * the first decoder at once, so a missing model shows up there and not at the first request.
 */
#include "engines/classical/asr/recognizer.hpp"

#include <algorithm>
#include <cstdint>

#include <pocketsphinx.h>

#include "corvina/pcm16.hpp"

namespace corvina::speech {
namespace {

struct ConfigDeleter {
    void operator()(cmd_ln_t* config) const { cmd_ln_free_r(config); }
};
struct DecoderDeleter {
    void operator()(ps_decoder_t* decoder) const { ps_free(decoder); }
};

std::vector<std::int16_t> to_pcm16(std::span<const float> samples) {
    std::vector<std::int16_t> pcm(samples.size());
    std::transform(samples.begin(), samples.end(), pcm.begin(), pcm16_from_float);
    return pcm;
}

} // namespace

struct Recognizer::Decoder {
    std::unique_ptr<ps_decoder_t, DecoderDeleter> handle;
};

Recognizer::Recognizer(RecognizerOptions options) : m_options(std::move(options)) {}
Recognizer::~Recognizer() = default;

Result<std::unique_ptr<Recognizer>> Recognizer::load(const RecognizerOptions& options) {
    auto decoder = TRY(make_decoder(options));
    std::unique_ptr<Recognizer> recognizer(new Recognizer(options));
    // The count covers decoders that are idle, lent or being built, so it includes this first one.
    recognizer->m_created = 1;
    recognizer->m_idle.push_back(std::move(decoder));
    return recognizer;
}

Result<std::unique_ptr<Recognizer::Decoder>> Recognizer::make_decoder(const RecognizerOptions& options) {
    const auto acoustic_model = options.model_dir / "en-us";
    const auto language_model = options.model_dir / "en-us.lm.bin";
    const auto dictionary = options.model_dir / "cmudict-en-us.dict";
    for (const auto& part : {acoustic_model, language_model, dictionary}) {
        std::error_code error;
        if (!std::filesystem::exists(part, error)) return Error{"speech model part missing: " + part.string()};
    }
    // Whole utterances are decoded in one call, which normalises the cepstra over the utterance itself.
    // The second and third search passes cost CPU and, measured on read speech, did not lower the word
    // error rate.
    std::unique_ptr<cmd_ln_t, ConfigDeleter> config(cmd_ln_init(
        nullptr, ps_args(), TRUE, "-hmm", acoustic_model.c_str(), "-lm", language_model.c_str(), "-dict",
        dictionary.c_str(), "-fwdflat", "no", "-bestpath", "no", "-logfn", "/dev/null", nullptr));
    if (!config) return Error{std::string("speech model configuration refused")};
    std::unique_ptr<ps_decoder_t, DecoderDeleter> decoder(ps_init(config.get()));
    if (!decoder) return Error{"speech model could not be loaded from " + options.model_dir.string()};
    return std::make_unique<Decoder>(Decoder{std::move(decoder)});
}

Result<std::unique_ptr<Recognizer::Decoder>> Recognizer::acquire() {
    std::unique_lock lock(m_mutex);
    // With max_decoders at 2 and both lent, a third caller sleeps here until release puts one back
    // or a failed build lowers the count.
    m_returned.wait(lock, [&] { return !m_idle.empty() || m_created < m_options.max_decoders; });
    if (!m_idle.empty()) {
        auto decoder = std::move(m_idle.back());
        m_idle.pop_back();
        return decoder;
    }
    // The place is claimed before the lock is dropped, so callers arriving during the load cannot
    // exceed the maximum, yet they can still take or return idle decoders.
    ++m_created;
    lock.unlock();
    auto decoder = make_decoder(m_options);
    if (!decoder) {
        lock.lock();
        --m_created;
        // A place is free again, so a waiting caller may try to build a decoder itself.
        m_returned.notify_one();
    }
    return decoder;
}

void Recognizer::release(std::unique_ptr<Decoder> decoder) {
    {
        std::lock_guard lock(m_mutex);
        m_idle.push_back(std::move(decoder));
    }
    m_returned.notify_one();
}

SpeechResult<std::string> Recognizer::transcribe(std::span<const float> samples) {
    auto acquired = acquire();
    if (!acquired) return Error{ErrorKind::Unavailable, "Transcription is unavailable: " + acquired.error()};
    auto decoder = std::move(acquired).value();
    ps_decoder_t* ps = decoder->handle.get();

    const auto pcm = to_pcm16(samples);
    std::string text;
    // Each request is a stream of its own: within a stream the decoder keeps its noise estimate from one
    // utterance to the next, and quiet speech after another client's loud noise lost its words.
    bool decoded = ps_start_stream(ps) >= 0 && ps_start_utt(ps) >= 0;
    if (decoded) {
        decoded = ps_process_raw(ps, pcm.data(), pcm.size(), FALSE, TRUE) >= 0;
        // The utterance is ended even when processing failed, hence the call before the &&, so the
        // decoder does not go back to the pool in the middle of one.
        decoded = ps_end_utt(ps) >= 0 && decoded;
    }
    // The hypothesis is memory of the decoder, so it is copied before release lets another caller
    // use it. After a successful decode, a null one leaves the text empty and is not an error.
    if (const char* hypothesis = decoded ? ps_get_hyp(ps, nullptr) : nullptr) text = hypothesis;
    release(std::move(decoder));
    if (!decoded) return Error{ErrorKind::Internal, "The recogniser failed on this audio"};
    return text;
}

} // namespace corvina::speech
