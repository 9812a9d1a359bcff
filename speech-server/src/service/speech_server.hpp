#pragma once
// The whole speech server as the executable runs it: engines, admission of heavy jobs, HTTP.
#include <memory>
#include <string>

#include "http/http_server.hpp"
#include "service/capacity.hpp"
#include "service/job_gate.hpp"
#include "service/server_options.hpp"
#include "service/speech_service.hpp"

namespace corvina::speech {

class SpeechServer {
public:
    // Prepares the engines and the HTTP server; nothing listens before start().
    SpeechServer(const ServerOptions& options, HttpServer::LogSink log);

    // Binds the port, then starts the engines: the classical recognition model loads at once (when that
    // fails, transcription is reported unavailable and the reason logged), a neural model is prepared in
    // the background. Clients that connect meanwhile wait in the listen queue instead of being refused,
    // so an application started together with the server finds it at once. Returns the port bound.
    Result<int> start();
    void serve() { m_http.serve(); }
    void stop() { m_http.stop(); }

    int heavy_jobs() const { return m_capacity.running_jobs; }
    const Capacity& capacity() const { return m_capacity; }
    std::size_t most_connections() const { return m_http.most_connections(); }
    ServiceHealth health() const { return m_service->health(); }

private:
    ServerOptions m_options;
    HttpServer::LogSink m_log;
    Capacity m_capacity;
    std::unique_ptr<SpeechService> m_service;
    JobGate m_gate;
    SpeechApi m_api;
    HttpServer m_http;
};

} // namespace corvina::speech
