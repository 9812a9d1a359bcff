// Word error rate, language and CPU time of transcription, for each engine, on real recordings split into
// tuning and held-out sets (recognition_sets.hpp); the neural model's load and first answer; the real server's
// memory idle and with two transcriptions at once.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <fstream>
#include <thread>

#include <fcntl.h>
#include <spawn.h>
#include <unistd.h>
#include <sys/wait.h>

#include "figures.hpp"
#include "http_exchange.hpp"
#include "recognition_sets.hpp"
#include "audio/audio_decoder.hpp"
#include "corvina/base64.hpp"
#include "engines/engine_choice.hpp"

// POSIX leaves it to the program to declare this; server_memory passes it to posix_spawn so that
// the server gets this process's environment.
extern char** environ;

namespace corvina::speech::bench {
namespace {

using Clock = std::chrono::steady_clock;

constexpr auto longest_model_preparation = std::chrono::minutes(30);
// Goals on the held-out sets.
constexpr double clean_goal = 0.08, telephone_goal = 0.25, language_goal = 0.90, cpu_goal = 0.5;

// Wall time, from the steady clock, so a change of the system's time cannot bend a measurement.
double seconds_since(Clock::time_point start) {
    return std::chrono::duration<double>(Clock::now() - start).count();
}

// The neural engine's work runs on its runtime's own threads too, so the process's CPU time is counted; the
// classical engine decodes in the calling thread (while the process analyses its base voices beside it).
double cpu_seconds(EngineChoice engine) {
    // The two clocks count from different origins, so both readings of a difference need the same
    // engine, and for the classical one the same thread as well, as in score().
    if (engine == EngineChoice::Classical) return thread_cpu_seconds();
    timespec now{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return double(now.tv_sec) + double(now.tv_nsec) * 1e-9;
}

// Totals of one set under one engine, filled clip by clip by score(). It points at the set without
// owning it, so the set must outlive it.
struct ScoredSet {
    const RecognitionSet* set;
    std::size_t errors = 0, words = 0, languages_right = 0;
    double cpu = 0.0, audio = 0.0;
    nlohmann::json clips = nlohmann::json::array();

    // Errors are pooled over the set, not averaged by clip, so long clips weigh more: 2 errors in
    // 10 words and none in 30 give 2/40, 5 %, where a mean of the clips would give 10 %. Without
    // counted words, as in the other-language sets, it is 0.
    double word_error_rate() const { return words ? double(errors) / double(words) : 0.0; }
    // Needs at least one clip; installed_recognition_sets drops empty sets before they get here.
    double language_rate() const { return double(languages_right) / double(set->clips.size()); }
};

// Starts a service for one engine and polls it until it can transcribe. Only the engine differs
// from the caller's options, which stay untouched because a copy is changed. load_seconds is
// written on success only; a failure throws.
std::unique_ptr<SpeechService> ready_engine(EngineChoice engine, const ServerOptions& base, double& load_seconds) {
    ServerOptions options = base;
    options.engine = engine;
    // The model tool beside the server, as the server finds it.
    const auto model_tool = std::filesystem::path(CORVINA_SPEECH_SERVER_BINARY).parent_path() / "corvina-prepare-model";
    auto service = choose_engines(options, 1, [](const std::string& line) { std::fprintf(stderr, "  %s\n", line.c_str()); },
                                  model_tool);
    // Taken after the service is built, so load_seconds covers start() and the wait for the model,
    // not the choice of engines.
    const auto started = Clock::now();
    service->start();
    while (!service->transcription_available()) {
        const auto health = service->health().transcription;
        // Three ways to give up: no engine listed, the first one unavailable, or the time limit
        // passed. The empty test must stay first, since front() on an empty list is undefined.
        if (health.engines.empty() || health.engines.front().state == ModelState::Unavailable ||
            Clock::now() - started > longest_model_preparation)
            throw std::runtime_error(std::string(engine_name(engine)) + " transcription cannot be had" +
                                     (health.engines.empty() ? "" : ": " + describe(health.engines.front())));
        // The polling step is also the resolution of load_seconds: the model may have been ready
        // up to about 0.2 s earlier.
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
    }
    load_seconds = seconds_since(started);
    return service;
}

// Transcribes each clip of a set once, in order, and adds up errors, words, right languages, CPU
// and audio time. The first clip that fails throws and ends the run, so a total never covers just
// part of a set.
ScoredSet score(SpeechService& service, EngineChoice engine, const RecognitionSet& set) {
    ScoredSet scored{&set};
    for (const auto& clip : set.clips) {
        const auto bytes = read_file(clip.file);
        // Decoded here only for its length, and before the CPU reading starts, so this decoding is
        // not charged to the engine.
        const double audio_seconds = decode_audio(bytes, {}).value().seconds();
        const double started = cpu_seconds(engine);
        auto transcript = service.transcribe(bytes);
        const double cpu = cpu_seconds(engine) - started;
        if (!transcript) throw std::runtime_error(clip.file.string() + ": " + transcript.error().detail);
        // Words are compared for English sets only. For the others errors and words stay 0 and
        // only the language is judged.
        const bool english = set.kind != RecognitionKind::OtherLanguage;
        const std::size_t errors = english ? word_errors(scored_words(clip.words), scored_words(transcript->text)) : 0;
        const std::size_t words = english ? word_count(scored_words(clip.words)) : 0;
        scored.errors += errors;
        scored.words += words;
        // Adds 1 when the answered code equals the set's exactly, otherwise 0.
        scored.languages_right += transcript->language == set.language;
        scored.cpu += cpu;
        scored.audio += audio_seconds;
        scored.clips.push_back({{"file", clip.file.filename().string()}, {"reference", clip.words},
                                {"hypothesis", transcript->text}, {"language", transcript->language},
                                {"errors", errors}, {"words", words}, {"audio_seconds", audio_seconds}, {"cpu_seconds", cpu}});
    }
    return scored;
}

// An empty text means "no goal": measure_recognition tests for it before asking goal_met, so
// tuning sets are neither passed nor failed.
std::string goal_of(const RecognitionSet& set) {
    if (!set.held_out) return "";
    char text[48];
    switch (set.kind) {
    case RecognitionKind::CleanSpeech: std::snprintf(text, sizeof text, "WER <= %.0f %%", 100 * clean_goal); break;
    case RecognitionKind::TelephoneBand: std::snprintf(text, sizeof text, "WER <= %.0f %%", 100 * telephone_goal); break;
    case RecognitionKind::OtherLanguage: std::snprintf(text, sizeof text, "language >= %.0f %%", 100 * language_goal); break;
    }
    return text;
}

// Compares the unrounded rates, so a set at 8.04 % is printed as 8.0 % and still misses a goal of
// 8 %.
bool goal_met(const ScoredSet& scored) {
    switch (scored.set->kind) {
    case RecognitionKind::CleanSpeech: return scored.word_error_rate() <= clean_goal;
    case RecognitionKind::TelephoneBand: return scored.word_error_rate() <= telephone_goal;
    case RecognitionKind::OtherLanguage: return scored.language_rate() >= language_goal;
    }
    return false;
}

// Reads one field of Linux's process status, given with its colon. A line such as "VmRSS:   204800
// kB" is cut after the field, stol skips the blanks and stops at the unit, and 204800 / 1024 gives
// 200 MiB. The result is 0 when the process or the field is not there.
long resident_mib(pid_t pid, const char* field) {
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    for (std::string line; std::getline(status, line);)
        if (line.rfind(field, 0) == 0) return std::stol(line.substr(std::string(field).size())) / 1024;
    return 0;
}

// Port 0 lets the system pick an unused port. The acceptor closes on return, which frees the
// number for the server to bind.
int free_port() {
    asio::io_context io;
    tcp::acceptor acceptor(io, tcp::endpoint(asio::ip::address_v4::loopback(), 0));
    return acceptor.local_endpoint().port();
}

// The real server, --engine neural --jobs 2: resident memory once its model is ready, and its peak while two
// clients send a recording at once.
nlohmann::json server_memory(const ServerOptions& options, const RecognitionClip& clip) {
    const int port = free_port();
    std::vector<std::string> arguments{CORVINA_SPEECH_SERVER_BINARY, "--port", std::to_string(port), "--engine",
                                       "neural", "--jobs", "2", "--asr-model", options.asr_model,
                                       "--neural-threads", std::to_string(options.neural_threads)};
    if (!options.model_dir.empty()) arguments.insert(arguments.end(), {"--model-dir", options.model_dir.string()});
    std::vector<char*> argv;
    // argv points into the strings of `arguments`, so that vector must be complete before this
    // loop and stay unchanged until the spawn.
    for (auto& argument : arguments) argv.push_back(argument.data());
    // The argument list has to end with a null pointer.
    argv.push_back(nullptr);
    // The server's request log would interleave with the report.
    posix_spawn_file_actions_t quiet;
    posix_spawn_file_actions_init(&quiet);
    posix_spawn_file_actions_addopen(&quiet, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    pid_t pid = 0;
    // Takes the path as given, without searching PATH, and returns an error number instead of
    // setting errno; anything but 0 means that no server was started.
    const int spawned = posix_spawn(&pid, argv[0], &quiet, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&quiet);
    if (spawned != 0) throw std::runtime_error("cannot start " + arguments[0]);
    const auto started = Clock::now();
    // Readiness is the word "true" anywhere in the status answer; the JSON is not parsed. The wait
    // ends with an exception after ten minutes.
    while (exchange(port, http::verb::get, "/v1/asr/status", "").body.find("true") == std::string::npos) {
        if (seconds_since(started) > 600) throw std::runtime_error("the server's model did not get ready");
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
    }
    // Current resident memory, read before the first transcription request so that it shows the
    // loaded model at rest.
    const long idle = resident_mib(pid, "VmRSS:");

    // Built once, before the threads start. Both clients only read it, and they are joined while
    // it still exists.
    const std::string body = nlohmann::json{{"audio_base64", base64_encode(read_file(clip.file))}}.dump();
    std::vector<std::thread> clients;
    for (int i = 0; i < 2; ++i) clients.emplace_back([&] { exchange(port, http::verb::post, "/v1/transcribe", body); });
    for (auto& client : clients) client.join();
    // VmHWM is the kernel's high-water mark for the whole life of the process, so it can be read
    // after both clients are done, without sampling during the work. It must be read before the
    // server is stopped.
    const long peak = resident_mib(pid, "VmHWM:");
    kill(pid, SIGTERM);
    // Reaps the child, so the server has ended before the figures are returned.
    waitpid(pid, nullptr, 0);
    std::fprintf(stderr, "  server memory, --engine neural --jobs 2: %ld MiB idle (model ready), %ld MiB at the peak of "
                         "two transcriptions at once\n", idle, peak);
    return {{"idle_mib", idle}, {"peak_two_jobs_mib", peak}};
}

} // namespace

// Measures the engines one after the other: load, first answer, then each set. The service lives
// inside the loop body, so one engine's service is destroyed before the next is made. The server's
// memory comes last, from a separate process.
nlohmann::json measure_recognition(const std::filesystem::path& work_dir, const ServerOptions& options) {
    const auto sets = installed_recognition_sets(work_dir);
    nlohmann::json figures = nlohmann::json::object();
    for (const EngineChoice engine : {EngineChoice::Classical, EngineChoice::Neural}) {
        const std::string name(engine_name(engine));
        std::fprintf(stderr, "recognition, %s engine%s:\n", name.c_str(),
                     engine == EngineChoice::Neural ? (" (" + options.asr_model + ", " +
                                                       std::to_string(options.neural_threads) + " threads)").c_str() : "");
        double load_seconds = 0.0;
        auto service = ready_engine(engine, options, load_seconds);
        // The first answer is timed apart, in wall time, before any scoring. What an engine does
        // only on its first request is thus kept out of the CPU figures of the sets, although the
        // same clip is scored again below.
        const auto first_started = Clock::now();
        (void)service->transcribe(read_file(sets.front().clips.front().file));
        const double first_answer = seconds_since(first_started);
        std::fprintf(stderr, "  model ready %.1f s after start; first answer in %.2f s\n", load_seconds, first_answer);

        nlohmann::json rows = nlohmann::json::array();
        // Summed over the held-out sets and divided at the end, so each second of audio counts
        // alike: 30 s of CPU for 100 s and 20 s for another 100 s give 50/200 = 0.25.
        double held_out_cpu = 0.0, held_out_audio = 0.0;
        std::fprintf(stderr, "  %-40s %-8s %10s %10s %8s  %s\n", "set", "", "WER", "language", "CPU/s", "goal");
        for (const auto& set : sets) {
            const ScoredSet scored = score(*service, engine, set);
            const bool english = set.kind != RecognitionKind::OtherLanguage;
            // The dash stays for sets whose words are not scored.
            char wer[16] = "-";
            if (english) std::snprintf(wer, sizeof wer, "%.1f %%", 100 * scored.word_error_rate());
            char language[16];
            std::snprintf(language, sizeof language, "%zu/%zu", scored.languages_right, set.clips.size());
            const std::string goal = goal_of(set);
            std::fprintf(stderr, "  %-40s %-8s %10s %10s %8.3f  %s%s\n", set.name.c_str(), set.held_out ? "held-out" : "tuning",
                         wer, language, scored.cpu / scored.audio, goal.c_str(),
                         goal.empty() ? "" : (goal_met(scored) ? " met" : " NOT met"));
            if (set.held_out) {
                held_out_cpu += scored.cpu;
                held_out_audio += scored.audio;
            }
            // In the stored row goal_met is null for a set without a goal, which keeps "not
            // judged" apart from false.
            rows.push_back({{"set", set.name}, {"held_out", set.held_out}, {"word_error_rate", scored.word_error_rate()},
                            {"language_right", scored.language_rate()}, {"cpu_per_audio_second", scored.cpu / scored.audio},
                            {"goal", goal}, {"goal_met", goal.empty() ? nlohmann::json() : nlohmann::json(goal_met(scored))},
                            {"clips", scored.clips}});
        }
        std::fprintf(stderr, "  CPU per second of audio, held-out: %.3f (goal at most %.1f on %d threads)\n",
                     held_out_cpu / held_out_audio, cpu_goal, options.neural_threads);
        figures[name] = {{"model_ready_seconds", load_seconds}, {"first_answer_seconds", first_answer},
                         {"held_out_cpu_per_audio_second", held_out_cpu / held_out_audio}, {"sets", rows}};
    }
    figures["neural"]["server_memory"] = server_memory(options, sets.front().clips.front());
    return figures;
}

} // namespace corvina::speech::bench
