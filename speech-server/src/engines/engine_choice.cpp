/*
 * Turns the server's options into one speech service. Each engine has its own builder, and the
 * automatic choice wraps both, neural preferred and classical as the fallback. The neural service
 * is handed a loader and the path of the model tool rather than a loaded model, so building it
 * here loads no model.
 */
#include "engines/engine_choice.hpp"

#include <algorithm>

#include "engines/classical/classical_speech_service.hpp"
#include "engines/fallback_speech_service.hpp"
#include "engines/neural/neural_speech_service.hpp"
#include "engines/neural/whisper_recognizer.hpp"

namespace corvina::speech {
namespace {

std::unique_ptr<SpeechService> classical(const ServerOptions& options, int heavy_jobs, EngineLog log) {
    return std::make_unique<ClassicalSpeechService>(
        RecognizerOptions{.model_dir = options.pocketsphinx_model_dir, .max_decoders = heavy_jobs}, std::move(log));
}

std::unique_ptr<SpeechService> neural(const ServerOptions& options, int heavy_jobs, EngineLog log,
                                      const std::filesystem::path& model_tool) {
    // Each recogniser holds a copy of the model (whisper-base: about 0.35 GB, 0.5 GB while decoding), so the
    // neural engine takes fewer at once than the server's job threads on a machine with many cores.
    const int recognizers = std::min(heavy_jobs, options.neural_jobs);
    // The loader is kept by the service and may run after this function has returned, so it
    // captures the thread and recogniser counts by value, not the options. With 16 heavy jobs and
    // 4 neural jobs it asks for 4 recognisers.
    TranscriberLoader load = [threads = options.neural_threads, recognizers](const std::filesystem::path& dir)
        -> Result<std::unique_ptr<NeuralTranscriber>> {
        auto whisper = TRY(WhisperRecognizer::load({.model_dir = dir, .threads = threads, .max_recognizers = recognizers}));
        return std::unique_ptr<NeuralTranscriber>(std::move(whisper));
    };
    return std::make_unique<NeuralSpeechService>(
        NeuralOptions{.model = options.asr_model, .model_dir = options.model_dir, .tool = {model_tool.string()},
                      .load = std::move(load)},
        std::move(log));
}

} // namespace

// For a server at /opt/corvina/bin, the tool is looked for in that folder, then in
// /opt/corvina/lib/corvina. The installed path is taken only when it exists and the first does
// not; with neither, the path beside the executable is returned. If the link cannot be read, the
// bare name is all that is left.
std::filesystem::path default_model_tool() {
    constexpr const char* name = "corvina-prepare-model";
    std::error_code error;
    const auto executable = std::filesystem::read_symlink("/proc/self/exe", error);
    if (error) return name;
    const auto beside = executable.parent_path() / name;
    const auto installed = executable.parent_path().parent_path() / "lib" / "corvina" / name;
    return std::filesystem::exists(beside, error) || !std::filesystem::exists(installed, error) ? beside : installed;
}

std::unique_ptr<SpeechService> choose_engines(const ServerOptions& options, int heavy_jobs, EngineLog log,
                                              const std::filesystem::path& model_tool) {
    switch (options.engine) {
    case EngineChoice::Classical: return classical(options, heavy_jobs, std::move(log));
    case EngineChoice::Neural: return neural(options, heavy_jobs, std::move(log), model_tool);
    case EngineChoice::Auto: break;
    }
    // Both services need the log, so it is copied: the order in which arguments are evaluated is
    // not fixed, and a move could leave the other one empty.
    return std::make_unique<FallbackSpeechService>(neural(options, heavy_jobs, log, model_tool),
                                                   classical(options, heavy_jobs, log));
}

} // namespace corvina::speech
