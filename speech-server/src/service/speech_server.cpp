#include "service/speech_server.hpp"

#include <algorithm>
#include <thread>

namespace corvina::speech {
namespace {

int heavy_job_count(const ServerOptions& options) {
    if (options.heavy_jobs > 0) return options.heavy_jobs;
    return std::max(1, int(std::thread::hardware_concurrency()));
}

std::unique_ptr<Recognizer> load_recognizer(const ServerOptions& options, int decoders, const HttpServer::LogSink& log) {
    auto recognizer = Recognizer::load({.model_dir = options.asr_model_dir, .max_decoders = decoders});
    if (recognizer) return std::move(recognizer).value();
    log("transcription unavailable: " + recognizer.error());
    return nullptr;
}

} // namespace

SpeechServer::SpeechServer(const ServerOptions& options, HttpServer::LogSink log)
    : m_options(options), m_log(std::move(log)), m_heavy_jobs(heavy_job_count(options)), m_service(nullptr),
      m_gate(m_heavy_jobs, heavy_jobs_waiting), m_api(m_service, m_gate), m_http(options, m_api, m_log) {}

Result<int> SpeechServer::start() {
    auto port = m_http.bind();
    if (port) m_service.use_recognizer(load_recognizer(m_options, m_heavy_jobs, m_log));
    return port;
}

} // namespace corvina::speech
