// How fast /health answers while four times as many syntheses as the server has places (running + waiting)
// keep arriving, with --jobs 8 as on a large machine; and that heavy requests get only 200 or 503 with Retry-After.
#include <atomic>
#include <chrono>
#include <cstdio>
#include <thread>

#include "figures.hpp"
#include "http_exchange.hpp"
#include "corvina/base64.hpp"
#include "http/asio.hpp"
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
    options.heavy_jobs = 8;
    options.engine = EngineChoice::Classical; // the figures of earlier runs, without a model download
    SpeechServer server(options, [](const std::string&) {});
    const int port = server.start().value();
    std::thread serving([&] { server.serve(); });

    const std::string body =
        nlohmann::json{{"text", "Please remember to lock the back door before you leave for the station tomorrow morning."},
                       {"reference_audio_base64",
                        base64_encode(read_file(read_speech_directory / "sense_and_sensibility_01_austen_64kb-0920.wav"))},
                       {"denoise_conditioning_audio", true}}
            .dump();

    const Capacity& capacity = server.capacity();
    std::atomic<bool> loading = true;
    std::atomic<int> syntheses = 0, turned_away = 0, refused_without_retry = 0, other_answers = 0;
    std::vector<std::thread> clients;
    for (int i = 0; i < 4 * (capacity.running_jobs + capacity.waiting_jobs); ++i) {
        clients.emplace_back([&] {
            while (loading) {
                const Reply answer = exchange(port, http::verb::post, "/v1/speech", body);
                if (answer.status == 200) {
                    ++syntheses;
                } else if (answer.status == 503) {
                    ++turned_away;
                    if (!answer.retry_after) ++refused_without_retry;
                    // A refused client waits as asked only for a moment, to keep the pressure on.
                    std::this_thread::sleep_for(std::chrono::milliseconds(200));
                } else {
                    ++other_answers;
                }
            }
        });
    }

    std::this_thread::sleep_for(std::chrono::seconds(2)); // past the first synthesis's voice analysis
    std::vector<double> latencies_ms;
    const auto end = Clock::now() + load_duration;
    while (Clock::now() < end) {
        const auto started = Clock::now();
        // A new connection each time, as after a keep-alive timeout.
        const Reply answer = exchange(port, http::verb::get, "/health", "");
        const double elapsed = std::chrono::duration<double, std::milli>(Clock::now() - started).count();
        if (answer.status != 200) throw std::runtime_error("/health failed under load");
        latencies_ms.push_back(elapsed);
        std::this_thread::sleep_until(started + probe_interval);
    }
    loading = false;
    for (auto& client : clients) client.join();
    server.stop();
    serving.join();

    std::vector<double> sorted = latencies_ms;
    std::sort(sorted.begin(), sorted.end());
    const double p99 = sorted[std::min(sorted.size() - 1, sorted.size() * 99 / 100)];
    std::fprintf(stderr,
                 "/health under load (--jobs %d, %d clients, %d syntheses done, %d turned away, %d of them without "
                 "Retry-After, %d other answers):\n"
                 "  %zu probes: median %.1f ms, 99th percentile %.1f ms (goal under 50), largest %.1f ms (goal under 100)\n",
                 server.heavy_jobs(), int(clients.size()), syntheses.load(), turned_away.load(), refused_without_retry.load(),
                 other_answers.load(), latencies_ms.size(), median(latencies_ms), p99, maximum(latencies_ms));
    return {{"latency_ms", latencies_ms},
            {"heavy_job_workers", server.heavy_jobs()},
            {"syntheses_done", syntheses.load()},
            {"turned_away", turned_away.load()},
            {"turned_away_without_retry_after", refused_without_retry.load()},
            {"other_answers", other_answers.load()}};
}

} // namespace corvina::speech::bench
