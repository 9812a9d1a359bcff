#pragma once
// The speech server's HTTP side: cpp-httplib with the endpoints of SpeechApi, CORS on every answer,
// JSON errors, a body limit that also holds for chunked bodies, and one log line per request.
#include <functional>
#include <memory>
#include <string>

#include "http/cors_policy.hpp"
#include "http/server_options.hpp"
#include "http/speech_api.hpp"

namespace httplib {
class Server;
}

namespace corvina::speech {

class HttpServer {
public:
    static constexpr int worker_threads = 16;
    static constexpr int keep_alive_seconds = 2;

    using LogSink = std::function<void(const std::string& line)>;

    HttpServer(const ServerOptions& options, SpeechApi& api, LogSink log);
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
    LogSink m_log;
    std::unique_ptr<httplib::Server> m_server;
};

} // namespace corvina::speech
