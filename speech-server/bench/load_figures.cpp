// How fast /health answers while every heavy-job worker is busy with syntheses.
#include <atomic>
#include <chrono>
#include <cstdio>
#include <thread>

#include <httplib.h>

#include "figures.hpp"
#include "corvina/base64.hpp"
#include "service/speech_server.hpp"

namespace corvina::speech::bench {
namespace {

using Clock = std::chrono::steady_clock;

constexpr auto load_duration = std::chrono::seconds(12);
constexpr auto probe_interval = std::chrono::milliseconds(100);

} // namespace

nlohmann::json measure_health_under_load(const std::filesystem::path&) {
    ServerOptions options;
    options.port = 0;
    SpeechServer server(options, [](const std::string&) {});
    const int port = server.start().value();
    std::thread serving([&] { server.serve(); });

    const std::string body =
        nlohmann::json{{"text", "Please remember to lock the back door before you leave for the station tomorrow morning."},
                       {"reference_audio_base64",
                        base64_encode(read_file(read_speech_directory / "sense_and_sensibility_01_austen_64kb-0920.wav"))},
                       {"denoise_conditioning_audio", true}}
            .dump();

    // One client more than there are workers keeps every worker busy and the queue non-empty.
    std::atomic<bool> loading = true;
    std::atomic<int> syntheses = 0, turned_away = 0;
    std::vector<std::thread> clients;
    for (int i = 0; i < server.heavy_jobs() + 1; ++i) {
        clients.emplace_back([&] {
            httplib::Client client("127.0.0.1", port);
            client.set_read_timeout(120, 0);
            while (loading) {
                const auto answer = client.Post("/v1/speech", body, "application/json");
                if (answer && answer->status == 200) ++syntheses;
                else ++turned_away;
            }
        });
    }

    std::this_thread::sleep_for(std::chrono::seconds(2)); // past the first synthesis's voice analysis
    std::vector<double> latencies_ms;
    const auto end = Clock::now() + load_duration;
    while (Clock::now() < end) {
        const auto started = Clock::now();
        httplib::Client probe("127.0.0.1", port); // a new connection each time, as after a keep-alive timeout
        const auto answer = probe.Get("/health");
        const double elapsed = std::chrono::duration<double, std::milli>(Clock::now() - started).count();
        if (!answer || answer->status != 200) throw std::runtime_error("/health failed under load");
        latencies_ms.push_back(elapsed);
        std::this_thread::sleep_until(started + probe_interval);
    }
    loading = false;
    for (auto& client : clients) client.join();
    server.stop();
    serving.join();

    std::vector<double> sorted = latencies_ms;
    std::sort(sorted.begin(), sorted.end());
    const double p95 = sorted[std::min(sorted.size() - 1, sorted.size() * 95 / 100)];
    std::fprintf(stderr,
                 "/health under load (%d heavy-job workers busy, %d syntheses done, %d turned away):\n"
                 "  %zu probes: median %.1f ms, 95th percentile %.1f ms, largest %.1f ms (goal under 100 ms)\n",
                 server.heavy_jobs(), syntheses.load(), turned_away.load(), latencies_ms.size(), median(latencies_ms), p95,
                 maximum(latencies_ms));
    return {{"latency_ms", latencies_ms}, {"heavy_job_workers", server.heavy_jobs()}, {"syntheses_done", syntheses.load()},
            {"turned_away", turned_away.load()}};
}

} // namespace corvina::speech::bench
