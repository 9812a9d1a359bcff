#include "http/http_server.hpp"

#include "http/descriptor_limit.hpp"

#include <exception>
#include <memory>
#include <string>

namespace corvina::speech {
namespace {

// When the system has no descriptor left for a new connection, the oldest idle one is let go and the
// accept tried again after this pause (at once, it would fail again while that close is still under way).
constexpr auto accept_retry = std::chrono::milliseconds(50);

bool out_of_descriptors(const ErrorCode& error) {
    return error == asio::error::no_descriptors || error == boost::system::errc::too_many_files_open_in_system;
}

// The address to listen on: a numeric address, or a name resolved to its first address.
std::optional<tcp::endpoint> endpoint_of(asio::io_context& io, const std::string& host, int port) {
    ErrorCode error;
    const auto address = asio::ip::make_address(host, error);
    if (!error) return tcp::endpoint(address, static_cast<unsigned short>(port));
    tcp::resolver resolver(io);
    const auto found = resolver.resolve(host, std::to_string(port), error);
    if (error || found.empty()) return std::nullopt;
    return found.begin()->endpoint();
}

// What an exception that escaped a coroutine says of itself.
std::string description_of(const std::exception_ptr& escaped) {
    try {
        std::rethrow_exception(escaped);
    } catch (const std::exception& exception) {
        return exception.what();
    } catch (...) {
        return "an exception of unknown type";
    }
}

} // namespace

HttpServer::HttpServer(const ServerOptions& options, SpeechApi& api, LogSink log)
    : m_options(options), m_api(api), m_cors(options.allowed_origins), m_log(std::move(log)),
      m_limit(connection_cap(raise_descriptor_limit())) {}

Result<int> HttpServer::bind() {
    const auto endpoint = endpoint_of(m_io, m_options.host, m_options.port);
    ErrorCode error = endpoint ? ErrorCode{} : asio::error::host_not_found;
    if (!error) m_acceptor.open(endpoint->protocol(), error);
    // Not SO_REUSEPORT, which would let a second server bind the same port and take half of the connections:
    // a port in use must be an error.
    if (!error) m_acceptor.set_option(tcp::acceptor::reuse_address(true), error);
    if (!error) m_acceptor.bind(*endpoint, error);
    // The system's widest listen queue: in a burst, connections beyond it would be dropped.
    if (!error) m_acceptor.listen(asio::socket_base::max_listen_connections, error);
    if (error)
        return Error{"cannot listen on " + m_options.host + ":" + std::to_string(m_options.port) +
                          " (address in use, or not an address of this machine)"};
    const int port = m_acceptor.local_endpoint().port();
    m_guard.emplace(m_cors, m_options.host, m_options.allowed_hosts, port);
    m_context.emplace(ConnectionContext{.io = m_io,
                                        .api = m_api,
                                        .cors = m_cors,
                                        .guard = *m_guard,
                                        .limit = m_limit,
                                        .log = m_log,
                                        .max_body_bytes = m_options.max_body_bytes,
                                        .client_timeout = std::chrono::seconds(m_options.client_timeout_seconds)});
    return port;
}

void HttpServer::serve() {
    if (!m_context) return;
    start_accepting();
    m_io.run();
}

// Whatever ends the accept loop other than a stop is logged, and accepting starts again after a pause (at once,
// the same fault could come back in a tight loop): the server never answers open connections while it has
// stopped taking new ones.
void HttpServer::start_accepting() {
    asio::co_spawn(m_io, accept_connections(), [this](const std::exception_ptr& escaped) {
        if (!escaped || m_context->stopping) return;
        m_log("accepting connections failed (" + description_of(escaped) + "); accepting again");
        auto pause = std::make_shared<asio::steady_timer>(m_io, accept_retry);
        pause->async_wait([this, pause](const ErrorCode&) {
            if (!m_context->stopping) start_accepting();
        });
    });
}

void HttpServer::stop() {
    asio::post(m_io, [this] {
        if (m_context) m_context->stopping = true;
        ErrorCode ignored;
        m_acceptor.close(ignored);
        m_limit.close_idle();
    });
}

asio::awaitable<void> HttpServer::accept_connections() {
    while (!m_context->stopping) {
        ErrorCode error;
        tcp::socket socket = co_await m_acceptor.async_accept(into(error));
        if (error == asio::error::operation_aborted || !m_acceptor.is_open()) break;
        if (out_of_descriptors(error)) {
            m_limit.close_oldest_idle();
            asio::steady_timer pause(m_io, accept_retry);
            co_await pause.async_wait(into(error));
            continue;
        }
        if (error) continue; // a client that gave up before it was accepted
        // A connection whose handler throws ends, and says why in the log; the others go on.
        asio::co_spawn(m_io, serve_connection(std::move(socket), m_limit.hold(), *m_context),
                       [this](const std::exception_ptr& escaped) {
                           if (escaped) m_log("a connection ended on an error: " + description_of(escaped));
                       });
    }
}

} // namespace corvina::speech
