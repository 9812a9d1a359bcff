#pragma once
// The speech server's HTTP side: cpp-httplib with the endpoints of SpeechApi; the request guard and the
// admission of heavy requests before any body is read; CORS and JSON errors on every answer; a body limit
// that also holds for chunked bodies; a time budget per client; one log line per request.
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "http/cors_policy.hpp"
#include "http/request_guard.hpp"
#include "http/speech_api.hpp"
#include "service/capacity.hpp"
#include "service/server_options.hpp"

namespace corvina::speech {

class BudgetedServer;

class HttpServer {
public:
    static constexpr int keep_alive_seconds = 2;
    // Seconds a client turned away as busy is asked to wait before it tries again.
    static constexpr const char* retry_after_seconds = "2";

    using LogSink = std::function<void(const std::string& line)>;

    HttpServer(const ServerOptions& options, const Capacity& capacity, SpeechApi& api, LogSink log);
    ~HttpServer();

    // The port bound (useful with port 0), or an error text.
    Result<int> bind();
    // Serves until stop() is called from another thread or a signal handler's helper thread.
    void serve();
    void stop();

private:
    void install_routes();

    ServerOptions m_options;
    SpeechApi& m_api;
    CorsPolicy m_cors;
    std::optional<RequestGuard> m_guard; // made once the port is known
    LogSink m_log;
    std::unique_ptr<BudgetedServer> m_server;
};

} // namespace corvina::speech
