#pragma once
// The speech server's HTTP side on Boost.Beast and Asio: one I/O thread accepts connections and serves each
// in a coroutine of its own (connection.hpp), so a connection waiting for its client holds no thread; heavy
// work runs on the job pool. It holds at most a cap of connections set by the descriptor limit, letting the
// oldest idle ones go first.
#include <functional>
#include <optional>
#include <string>

#include "http/asio.hpp"
#include "http/connection.hpp"
#include "http/connection_limit.hpp"
#include "http/cors_policy.hpp"
#include "http/request_guard.hpp"
#include "http/speech_api.hpp"
#include "service/server_options.hpp"

namespace corvina::speech {

class HttpServer {
public:
    using LogSink = std::function<void(const std::string& line)>;

    // Raises the process's soft limit on open descriptors to its hard limit, which sets the connection cap.
    HttpServer(const ServerOptions& options, SpeechApi& api, LogSink log);

    // The port bound (useful with port 0), or an error text. Clients that connect before serve() wait in the
    // listen queue.
    Result<int> bind();
    // Serves on the calling thread until stop() and until every answer begun is out.
    void serve();
    // Stops accepting and closes the idle connections; safe from any thread, before or during serve().
    void stop();

    std::size_t most_connections() const { return m_limit.most(); }

private:
    void start_accepting();
    asio::awaitable<void> accept_connections();

    ServerOptions m_options;
    SpeechApi& m_api;
    CorsPolicy m_cors;
    LogSink m_log;
    asio::io_context m_io{1};
    tcp::acceptor m_acceptor{m_io};
    ConnectionLimit m_limit;
    std::optional<RequestGuard> m_guard;          // made once the port is known
    std::optional<ConnectionContext> m_context;   // likewise
};

} // namespace corvina::speech
