/*
 * Sizes the server from its options and connects engines, job gate, API and HTTP server, each
 * built from the members declared before it. Starting binds the port first and loads the
 * recogniser after.
 */
#include "service/speech_server.hpp"

#include <algorithm>
#include <thread>

namespace corvina::speech {
namespace {

Capacity capacity_of(const ServerOptions& options) {
    if (options.heavy_jobs > 0) return Capacity::for_jobs(options.heavy_jobs);
    // hardware_concurrency() may return 0 when the core count is unknown; one job is then the
    // least.
    return Capacity::for_jobs(std::max(1, int(std::thread::hardware_concurrency())));
}

std::unique_ptr<Recognizer> load_recognizer(const ServerOptions& options, int decoders, const HttpServer::LogSink& log) {
    auto recognizer = Recognizer::load({.model_dir = options.asr_model_dir, .max_decoders = decoders});
    if (recognizer) return std::move(recognizer).value();
    log("transcription unavailable: " + recognizer.error());
    return nullptr;
}

} // namespace

SpeechServer::SpeechServer(const ServerOptions& options, HttpServer::LogSink log)
    : m_options(options), m_log(std::move(log)), m_capacity(capacity_of(options)), m_service(nullptr),
      m_gate(m_capacity.running_jobs, m_capacity.waiting_jobs), m_api(m_service, m_gate),
      m_http(options, m_api, m_log) {}

Result<int> SpeechServer::start() {
    auto port = m_http.bind();
    // The recogniser is swapped in before serve() runs, while no request can be using the service.
    if (port) m_service.use_recognizer(load_recognizer(m_options, m_capacity.running_jobs, m_log));
    return port;
}

} // namespace corvina::speech
