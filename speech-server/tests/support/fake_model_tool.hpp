#pragma once
// Stand-ins for the neural engine's outside parts: a model tool that is a shell script written by the test
// (it prints the tool's JSON lines, or fails as the test wants), and a recogniser that answers a fixed text.
#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "engines/neural/neural_transcriber.hpp"
#include "support/temp_dir.hpp"

namespace corvina::speech::testing {

// Shell text that waits until FakeModelTool::go() is called, so that a test sees the state before the end.
inline constexpr const char* wait_for_go = "while [ ! -e '@GO@' ]; do sleep 0.02; done\n";

// A model tool that runs `script` with /bin/sh, "@GO@" in it standing for go_file(); its arguments are "$@"
// (prepare REPO [--model-dir DIR]).
class FakeModelTool {
public:
    explicit FakeModelTool(std::string script) {
        for (auto at = script.find("@GO@"); at != std::string::npos; at = script.find("@GO@"))
            script.replace(at, 4, go_file().string());
        std::ofstream(m_dir / "tool.sh") << script;
    }
    std::vector<std::string> command() const { return {"/bin/sh", (m_dir / "tool.sh").string()}; }
    std::filesystem::path go_file() const { return m_dir / "go"; }
    void go() const { std::ofstream(go_file()) << "go"; }
    const std::filesystem::path& dir() const { return m_dir.path(); }

private:
    TempDir m_dir;
};

class FixedTranscriber final : public NeuralTranscriber {
public:
    SpeechResult<Heard> transcribe(std::span<const float>) override { return Heard{"heard by whisper", "de"}; }
};

// Loads the fixed recogniser from any folder, and remembers the folder.
inline TranscriberLoader fixed_loader(std::filesystem::path* loaded_from = nullptr) {
    return [loaded_from](const std::filesystem::path& dir) -> Result<std::unique_ptr<NeuralTranscriber>> {
        if (loaded_from) *loaded_from = dir;
        return std::unique_ptr<NeuralTranscriber>(std::make_unique<FixedTranscriber>());
    };
}

inline bool eventually(const std::function<bool()>& condition, std::chrono::milliseconds limit = std::chrono::seconds(10)) {
    const auto end = std::chrono::steady_clock::now() + limit;
    while (!condition()) {
        if (std::chrono::steady_clock::now() > end) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return true;
}

} // namespace corvina::speech::testing
