/*
 * Runs the model tool on a background thread, loads the folder it yields and then answers
 * transcription requests with the loaded recogniser; synthesis requests get an error. Control goes
 * from start() to prepare(), which collects the tool's events and ends in load() or
 * set_unavailable(), unless the object is being destroyed. Once that thread runs, the health, the
 * transcriber and the time of the last log line are shared with callers under m_mutex, while the
 * loader, the decoding and the log sink run outside it.
 */
#include "engines/neural/neural_speech_service.hpp"

#include <cstdio>

#include "audio/audio_decoder.hpp"

namespace corvina::speech {
namespace {

constexpr auto progress_log_interval = std::chrono::seconds(1);
constexpr const char* no_voice = "there is no neural voice for synthesis yet";

// Trailing blanks go first, so a final newline does not count as an empty last line: "a\nboom\n"
// gives "boom". Text of blanks alone gives an empty string.
std::string last_line(const std::string& text) {
    const auto end = text.find_last_not_of(" \t\r\n");
    if (end == std::string::npos) return {};
    const auto start = text.find_last_of('\n', end);
    return text.substr(start == std::string::npos ? 0 : start + 1, end - (start == std::string::npos ? 0 : start + 1) + 1);
}

// Why the tool gave no folder, from how it ended and what it said.
std::string failure_of(const ToolOutcome& outcome, const std::string& reported) {
    // A reason the tool reported itself wins over how the process ended, even over an exit status
    // of 0.
    if (!reported.empty()) return reported;
    const std::string said = last_line(outcome.error_output);
    std::string why;
    if (!outcome.started) {
        why = "the model tool cannot be run (" + outcome.failure + ")";
    } else if (!outcome.failure.empty()) {
        // The failure text continues the sentence, as in "the model tool ended by signal 15
        // (Terminated)".
        why = "the model tool " + outcome.failure;
    } else if (outcome.exit_status != 0) {
        why = "the model tool failed (exit status " + std::to_string(outcome.exit_status) + ")";
    } else {
        why = "the model tool ended without reporting a prepared model";
    }
    return said.empty() ? why : why + ": " + said;
}

std::string rate_text(double bytes_per_second) {
    char text[32];
    std::snprintf(text, sizeof text, "%.1f MB/s", bytes_per_second / 1e6);
    return text;
}

} // namespace

// The health takes the model name from m_options because `options` has been moved from by then;
// m_options must stay declared before m_health.
NeuralSpeechService::NeuralSpeechService(NeuralOptions options, LogSink log)
    : m_options(std::move(options)), m_log(std::move(log)),
      m_health(EngineHealth::loading(engine, m_options.model, "waiting")) {}

NeuralSpeechService::~NeuralSpeechService() {
    // The flag is set before the tool is stopped, so that prepare(), once run() returns, sees it
    // and neither loads a model nor reports a failure. The thread uses this object's members, so
    // it must be joined before they go; a load already under way is waited for.
    m_stopping = true;
    m_tool.stop();
    if (m_preparation.joinable()) m_preparation.join();
}

std::vector<std::string> NeuralSpeechService::preparation_command(const NeuralOptions& options) {
    std::vector<std::string> command = options.tool;
    command.insert(command.end(), {"prepare", options.model});
    if (!options.model_dir.empty()) command.insert(command.end(), {"--model-dir", options.model_dir.string()});
    return command;
}

void NeuralSpeechService::start() {
    // A finished thread stays joinable until it is joined, so the preparation runs at most once
    // for each object, and a failed one is not tried again.
    if (m_preparation.joinable()) return;
    m_preparation = std::thread([this] { prepare(); });
}

void NeuralSpeechService::prepare() {
    set_progress(LoadProgress{"prepare", 0, 0}, 0, "");
    std::filesystem::path ready_dir;
    std::string failure;
    // run() blocks until the tool ends and calls the lambda on this same thread, so the two locals
    // need no lock.
    const ToolOutcome outcome = m_tool.run(preparation_command(m_options), [&](std::string_view line) {
        if (const auto event = read_preparation_event(line)) take_event(*event, ready_dir, failure);
    });
    if (m_stopping) return;
    // A prepared folder given by hand needs no tool to be used.
    if (!outcome.started && !m_options.model_dir.empty()) return load(m_options.model_dir);
    // A reported folder counts only if the tool also exits with 0 and reported no error at any
    // point; a later ready event does not clear an earlier failure.
    if (outcome.started && outcome.failure.empty() && outcome.exit_status == 0 && !ready_dir.empty() && failure.empty())
        return load(ready_dir);
    set_unavailable(failure_of(outcome, failure));
}

void NeuralSpeechService::take_event(const PreparationEvent& event, std::filesystem::path& ready_dir, std::string& failure) {
    if (const auto* progress = std::get_if<PreparationProgress>(&event)) {
        set_progress({.stage = progress->stage, .done = progress->done, .total = progress->total}, progress->rate,
                     progress->file);
    } else if (const auto* ready = std::get_if<PreparationReady>(&event)) {
        ready_dir = ready->dir;
    } else {
        failure = std::get<PreparationFailed>(event).message;
    }
}

void NeuralSpeechService::load(const std::filesystem::path& dir) {
    set_progress(LoadProgress{"load", 0, 0}, 0, "");
    // Runs without m_mutex, so health() can still answer during a long load.
    auto transcriber = m_options.load(dir);
    if (!transcriber) return set_unavailable("cannot load the prepared model: " + transcriber.error());
    EngineHealth ready;
    {
        // The transcriber and the Ready state change under one lock, so a caller that has seen
        // Ready then finds a transcriber.
        std::lock_guard lock(m_mutex);
        m_transcriber = std::move(transcriber).value();
        m_health.state = ModelState::Ready;
        m_health.progress = {};
        ready = m_health;
    }
    log_state(ready);
}

void NeuralSpeechService::set_progress(LoadProgress progress, double rate, const std::string& file) {
    const auto now = std::chrono::steady_clock::now();
    bool log = false;
    {
        // Health takes every report, even one that is not logged. If a stage logs at 0 s, its
        // report at 0.4 s is skipped and one at 1.1 s is logged.
        std::lock_guard lock(m_mutex);
        // A new stage is logged at once, the bytes of one stage at most once a second.
        log = progress.stage != m_health.progress.stage || now - m_last_progress_log >= progress_log_interval;
        m_health.progress = std::move(progress);
        if (log) m_last_progress_log = now;
    }
    if (!log || !m_log) return;
    // health() locks m_mutex itself, and the mutex is not recursive, so this must stay outside the
    // block above.
    std::string line = "transcription model " + describe(health().transcription.engines.front());
    if (!file.empty()) line += " (" + file + ")";
    if (rate > 0) line += " at " + rate_text(rate);
    m_log(line);
}

void NeuralSpeechService::set_unavailable(std::string why) {
    EngineHealth unavailable;
    {
        std::lock_guard lock(m_mutex);
        m_health.state = ModelState::Unavailable;
        m_health.progress = {};
        m_health.why = std::move(why);
        unavailable = m_health;
    }
    log_state(unavailable);
}

void NeuralSpeechService::log_state(const EngineHealth& health) {
    if (m_log) m_log("transcription model " + describe(health));
}

// The transcription list has exactly one engine, which the calls to front() in this class rely on.
ServiceHealth NeuralSpeechService::health() const {
    std::lock_guard lock(m_mutex);
    return {.transcription = {.engines = {m_health}},
            .synthesis = {.engines = {EngineHealth::unavailable(engine, "", no_voice)}}};
}

bool NeuralSpeechService::transcription_available() const {
    std::lock_guard lock(m_mutex);
    return m_transcriber != nullptr;
}

SpeechResult<Transcript> NeuralSpeechService::transcribe(std::span<const std::uint8_t> audio_file) {
    std::shared_ptr<NeuralTranscriber> transcriber;
    {
        std::lock_guard lock(m_mutex);
        // The copied pointer keeps the recogniser alive for this call and lets the lock go before
        // the slow work, so requests do not wait for each other here.
        transcriber = m_transcriber;
    }
    if (!transcriber) return Error{ErrorKind::Unavailable, unavailable_detail("Transcription", health().transcription)};
    auto audio = TRY(decode_audio(audio_file, {.sample_rate = NeuralTranscriber::sample_rate, .max_seconds = max_audio_seconds}));
    auto heard = TRY(transcriber->transcribe(audio.samples));
    return Transcript{.text = std::move(heard.text), .language = std::move(heard.language), .engine = engine};
}

SpeechResult<SynthesizedSpeech> NeuralSpeechService::synthesise(const SpeechRequest&) {
    const EngineHealth recognition = health().transcription.engines.front();
    std::string detail = recognition.state == ModelState::Loading
                             ? "Synthesis is unavailable: the neural engine is loading " + recognition.model + " and has no voice yet"
                             : std::string("Synthesis is unavailable: the neural engine has no voice yet");
    detail += "; start the server with --engine auto or --engine classical to synthesise";
    return Error{ErrorKind::Unavailable, std::move(detail)};
}

} // namespace corvina::speech
