/*
 * Wires the engines, the admission of jobs and the HTTP server together from one set of options,
 * and starts the engines only once the port is bound.
 */
#include "service/speech_server.hpp"

#include <algorithm>
#include <thread>

#include "engines/engine_choice.hpp"

namespace corvina::speech {
namespace {

Capacity capacity_of(const ServerOptions& options) {
    if (options.heavy_jobs > 0) return Capacity::for_jobs(options.heavy_jobs);
    // hardware_concurrency may return 0, hence the floor of one job.
    return Capacity::for_jobs(std::max(1, int(std::thread::hardware_concurrency())));
}

} // namespace

// Members are initialised in the order the class declares them, and later ones use earlier ones.
// From here on m_log is passed, as log has been moved from.
SpeechServer::SpeechServer(const ServerOptions& options, HttpServer::LogSink log)
    : m_options(options), m_log(std::move(log)), m_capacity(capacity_of(options)),
      m_service(choose_engines(options, m_capacity.running_jobs, m_log)),
      m_gate(m_capacity.running_jobs, m_capacity.waiting_jobs), m_api(*m_service, m_gate),
      m_http(options, m_api, m_log) {}

Result<int> SpeechServer::start() {
    auto port = m_http.bind();
    if (port) m_service->start();
    return port;
}

} // namespace corvina::speech
