// corvina-scripted-speech-server: the speech server's real HTTP side (request guard, admission, limits, client
// time budget) over engines that do what the request's text says, so that tests can make an engine fail,
// throw or take its time in a real server process:
//   "fail: DETAIL"  the engine reports a fault of the server with DETAIL
//   "throw"         a library inside the engine throws std::bad_alloc
//   "hold MS"       the engine works for MS milliseconds, then succeeds
//   "big BYTES"     the engine succeeds with a "WAV" of BYTES bytes
//   "break status"  the engine succeeds, and the next /v1/asr/status throws inside its connection's handler
//   anything else   the engine succeeds at once
#include <atomic>
#include <csignal>
#include <iostream>
#include <new>
#include <stdexcept>
#include <thread>

#include "http/http_server.hpp"
#include "service/capacity.hpp"
#include "service/speech_service.hpp"

namespace {

using namespace corvina::speech;

class ScriptedService final : public SpeechService {
public:
    ServiceHealth health() const override {
        const EngineHealth ready = EngineHealth::ready("scripted", "scripted");
        return {.transcription = {.engines = {ready}}, .synthesis = {.engines = {ready}}};
    }

    // Asked on the I/O thread, inside the connection's own coroutine.
    bool transcription_available() const override {
        if (m_status_broken.exchange(false)) throw std::runtime_error("scripted fault in the status check");
        return true;
    }

    SpeechResult<Transcript> transcribe(std::span<const std::uint8_t>) override {
        return Transcript{.text = "scripted", .language = "en", .engine = "scripted"};
    }

    SpeechResult<SynthesizedSpeech> synthesise(const SpeechRequest& request) override {
        const std::string& text = request.text;
        if (text.starts_with("fail: ")) return corvina::Error{ErrorKind::Internal, text.substr(6)};
        if (text == "throw") throw std::bad_alloc();
        if (text == "break status") m_status_broken = true;
        if (text.starts_with("hold ")) std::this_thread::sleep_for(std::chrono::milliseconds(std::stoi(text.substr(5))));
        std::vector<std::uint8_t> wav{'R', 'I', 'F', 'F'};
        if (text.starts_with("big ")) wav.resize(std::stoul(text.substr(4)));
        return SynthesizedSpeech{.wav = std::move(wav), .backend = "scripted", .device = "cpu", .sample_rate = 16000};
    }

private:
    mutable std::atomic<bool> m_status_broken = false;
};

} // namespace

int main(int argc, char** argv) {
    auto command_line = parse_command_line(argc, argv);
    if (!command_line || !std::holds_alternative<ServerOptions>(*command_line)) return 2;
    const ServerOptions options = std::get<ServerOptions>(*command_line);
    const Capacity capacity = Capacity::for_jobs(options.heavy_jobs > 0 ? options.heavy_jobs : 1);

    sigset_t signals;
    sigemptyset(&signals);
    sigaddset(&signals, SIGTERM);
    pthread_sigmask(SIG_BLOCK, &signals, nullptr);

    ScriptedService service;
    JobGate gate(capacity.running_jobs, capacity.waiting_jobs);
    SpeechApi api(service, gate);
    HttpServer server(options, api, [](const std::string& line) { std::cerr << line << std::endl; });
    const auto port = server.bind();
    if (!port) return 1;
    std::cerr << "listening on http://" << options.host << ":" << *port << " (at most " << server.most_connections()
              << " connections held)" << std::endl;
    std::thread stopper([&] {
        int signal = 0;
        sigwait(&signals, &signal);
        server.stop();
    });
    server.serve();
    stopper.join();
    return 0;
}
