#pragma once
// The neural engine: Whisper transcription once its model is prepared. At start the model tool prepares
// the model in the background (download, conversion, check) while health() tells how far it is; the folder
// it reports is then loaded. There is no neural voice yet, so synthesis is refused with the reason.
#include <atomic>
#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "engines/neural/neural_transcriber.hpp"
#include "engines/neural/preparation_events.hpp"
#include "engines/neural/tool_process.hpp"
#include "service/speech_service.hpp"

namespace corvina::speech {

struct NeuralOptions {
    std::string model;                  // hub repository, e.g. openai/whisper-base
    std::filesystem::path model_dir;    // a prepared folder to use as it is; empty: the tool's own cache
    std::vector<std::string> tool;      // the model tool's program and any first arguments
    TranscriberLoader load;
};

class NeuralSpeechService final : public SpeechService {
public:
    static constexpr const char* engine = "neural";
    static constexpr double max_audio_seconds = 300.0;
    using LogSink = std::function<void(const std::string&)>;

    NeuralSpeechService(NeuralOptions options, LogSink log);
    // Ends the model tool if it still runs.
    ~NeuralSpeechService() override;
    NeuralSpeechService(const NeuralSpeechService&) = delete;
    NeuralSpeechService& operator=(const NeuralSpeechService&) = delete;

    void start() override;
    ServiceHealth health() const override;
    bool transcription_available() const override;
    SpeechResult<Transcript> transcribe(std::span<const std::uint8_t> audio_file) override;
    SpeechResult<SynthesizedSpeech> synthesise(const SpeechRequest& request) override;

    // The tool's command line for `options`: its program, "prepare", the repository, and the folder if given.
    static std::vector<std::string> preparation_command(const NeuralOptions& options);

private:
    void prepare();
    void take_event(const PreparationEvent& event, std::filesystem::path& ready_dir, std::string& failure);
    void load(const std::filesystem::path& dir);
    void set_progress(LoadProgress progress, double rate, const std::string& file);
    void set_unavailable(std::string why);
    void log_state(const EngineHealth& health);

    NeuralOptions m_options;
    LogSink m_log;
    ToolProcess m_tool;
    std::atomic<bool> m_stopping = false;

    mutable std::mutex m_mutex;
    EngineHealth m_health;
    std::shared_ptr<NeuralTranscriber> m_transcriber;
    std::chrono::steady_clock::time_point m_last_progress_log{};

    std::thread m_preparation;
};

} // namespace corvina::speech
