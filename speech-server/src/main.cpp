// corvina-speech-server: offline transcription and voice-matched synthesis over HTTP for Corvina.
#include <atomic>
#include <chrono>
#include <csignal>
#include <malloc.h>
#include <iostream>
#include <mutex>
#include <thread>

#include "engines/engine_choice.hpp"
#include "service/speech_server.hpp"

namespace {

using namespace corvina::speech;

constexpr int exit_usage = 2;
constexpr int exit_failure = 1;

void log_line(const std::string& line) {
    static std::mutex mutex;
    std::lock_guard lock(mutex);
    std::cerr << line << std::endl;
}

// SIGINT and SIGTERM are blocked in every thread and taken by one thread that stops the server, so
// that the server ends cleanly instead of being cut off inside a request.
sigset_t termination_signals() {
    sigset_t signals;
    sigemptyset(&signals);
    sigaddset(&signals, SIGINT);
    sigaddset(&signals, SIGTERM);
    return signals;
}

// "ready (classical)", "loading (neural)", "unavailable".
std::string transcription_state(const CapabilityHealth& transcription) {
    if (const EngineHealth* serving = transcription.serving()) return "ready (" + serving->engine + ")";
    for (const EngineHealth& engine : transcription.engines) {
        if (engine.state == ModelState::Loading) return "loading (" + engine.engine + ")";
    }
    return "unavailable";
}

int run(const ServerOptions& options) {
    // One malloc arena for all threads: with one per worker thread, glibc keeps the memory of a burst of
    // syntheses long after it ends. The heavy jobs spend their time computing, not allocating.
    mallopt(M_ARENA_MAX, 1);
    const sigset_t signals = termination_signals();
    pthread_sigmask(SIG_BLOCK, &signals, nullptr);

    SpeechServer server(options, log_line);
    auto port = server.start();
    if (!port) {
        log_line("corvina-speech-server: " + port.error());
        return exit_failure;
    }
    log_line("corvina-speech-server listening on http://" + options.host + ":" + std::to_string(*port) +
             " (transcription " + transcription_state(server.health().transcription) + ", " +
             std::to_string(server.heavy_jobs()) + " heavy jobs at once, at most " + std::to_string(server.most_connections()) +
             " connections held)");

    std::atomic<bool> signalled = false;
    std::thread signal_waiter([&] {
        int signal = 0;
        sigwait(&signals, &signal);
        signalled = true;
        server.stop();
    });
    server.serve();
    // serve() also returns when the listening socket fails; the waiter then still needs waking.
    if (!signalled) pthread_kill(signal_waiter.native_handle(), SIGTERM);
    signal_waiter.join();
    return 0;
}

// The neural model made ready with the same progress lines as at a server's start, and nothing served:
// what `scripts/run` does before the window opens.
int prepare_models(ServerOptions options) {
    options.engine = EngineChoice::Neural;
    const auto service = choose_engines(options, 1, log_line);
    service->start();
    for (;;) {
        if (service->transcription_available()) return 0;
        const auto engines = service->health().transcription.engines;
        if (engines.empty() || engines.front().state == ModelState::Unavailable) return exit_failure;
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
}

} // namespace

int main(int argc, char** argv) {
    auto command_line = parse_command_line(argc, argv);
    if (!command_line) {
        std::cerr << "corvina-speech-server: " << command_line.error() << "\n";
        return exit_usage;
    }
    if (std::holds_alternative<ShowHelp>(*command_line)) {
        std::cout << help_text();
        return 0;
    }
    if (const auto* prepare = std::get_if<PrepareModels>(&*command_line)) return prepare_models(prepare->options);
    return run(std::get<ServerOptions>(*command_line));
}
