#include "http/http_server.hpp"

#include <chrono>
#include <cstdio>
#include <exception>

#include <httplib.h>

#include "http/http_status.hpp"

namespace corvina::speech {
namespace {

using Clock = std::chrono::steady_clock;

// Each request is served start to end by one worker thread, so its start time can live there.
thread_local Clock::time_point request_started;

constexpr const char* json_type = "application/json";

void send(httplib::Response& response, const Answer& answer) {
    response.status = answer.status;
    response.set_content(answer.json, json_type);
}

// A body beyond the limit is read on (and dropped) up to the limit once more, so that an ordinary
// client still gets to read the 413 answer; a longer one is cut off by closing the connection.
struct LimitedBody {
    std::string text;
    bool too_large = false;
    bool complete = true; // false when the client stopped sending before the end
};

LimitedBody read_body(const httplib::ContentReader& reader, std::size_t limit) {
    LimitedBody body;
    std::size_t discarded = 0;
    body.complete = reader([&](const char* data, std::size_t length) {
        if (!body.too_large && body.text.size() + length <= limit) {
            body.text.append(data, length);
            return true;
        }
        if (!body.too_large) {
            body.too_large = true;
            discarded = body.text.size();
            body.text.clear();
            body.text.shrink_to_fit();
        }
        discarded += length;
        return discarded <= 2 * limit;
    });
    return body;
}

std::string too_large_detail(std::size_t limit) {
    return "The request body is larger than the limit of " + std::to_string(limit >> 20) +
           " MiB (see --max-body-mb)";
}

std::string error_detail(int status, const httplib::Request& request, std::size_t limit) {
    switch (status) {
    case 404: return "No such endpoint: " + request.method + " " + request.path;
    case 413: return too_large_detail(limit);
    case 414: return "The request line is too long";
    case 400: return "Malformed HTTP request";
    default: return "HTTP error " + std::to_string(status);
    }
}

std::string log_line(const httplib::Request& request, const httplib::Response& response) {
    std::string line = request.method + " " + request.path + " " + std::to_string(response.status);
    // Requests refused before routing (malformed ones) have no start time.
    if (request_started != Clock::time_point{}) {
        const auto elapsed = std::chrono::duration<double, std::milli>(Clock::now() - request_started).count();
        char timing[32];
        std::snprintf(timing, sizeof timing, " %.1f ms", elapsed);
        line += timing;
    }
    if (request.has_header("Origin")) line += " origin " + request.get_header_value("Origin");
    return line;
}

} // namespace

HttpServer::HttpServer(const ServerOptions& options, SpeechApi& api, LogSink log)
    : m_options(options), m_api(api), m_cors(options.allowed_origins), m_log(std::move(log)),
      m_server(std::make_unique<httplib::Server>()) {
    m_server->new_task_queue = [] { return new httplib::ThreadPool(worker_threads); };
    m_server->set_keep_alive_timeout(keep_alive_seconds);
    m_server->set_payload_max_length(m_options.max_body_bytes);
    // cpp-httplib's default also sets SO_REUSEPORT, which lets a second server bind the same port and
    // take half of the connections; a port in use must be an error instead.
    m_server->set_socket_options([](int socket) {
        const int yes = 1;
        setsockopt(socket, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
    });
    install_routes();
}

HttpServer::~HttpServer() = default;

void HttpServer::install_routes() {
    auto& server = *m_server;
    const std::size_t limit = m_options.max_body_bytes;

    server.set_pre_routing_handler([](const httplib::Request&, httplib::Response&) {
        request_started = Clock::now();
        return httplib::Server::HandlerResponse::Unhandled;
    });

    server.Get("/health", [this](const httplib::Request&, httplib::Response& response) { send(response, m_api.health()); });
    server.Get("/v1/asr/status",
               [this](const httplib::Request&, httplib::Response& response) { send(response, m_api.asr_status()); });

    auto post = [&server, limit](const std::string& path, std::function<Answer(std::string_view)> endpoint) {
        server.Post(path, [limit, endpoint](const httplib::Request&, httplib::Response& response,
                                            const httplib::ContentReader& reader) {
            // cpp-httplib answers 413 itself when a Content-Length is over the limit, but reads chunked
            // bodies without one.
            LimitedBody body = read_body(reader, limit);
            if (body.too_large || response.status == 413) {
                send(response, {413, error_body(too_large_detail(limit))});
                return;
            }
            if (!body.complete) {
                send(response, {400, error_body("The request body ended before its announced end")});
                return;
            }
            send(response, endpoint(body.text));
        });
    };
    post("/v1/transcribe", [this](std::string_view body) { return m_api.transcribe(body); });
    post("/v1/speech", [this](std::string_view body) { return m_api.speech(body); });

    server.Options(".*", [this](const httplib::Request& request, httplib::Response& response) {
        response.status = 204;
        for (const auto& [name, value] : m_cors.preflight_headers(request.get_header_value("Origin"),
                                                                  request.get_header_value("Access-Control-Request-Headers")))
            response.set_header(name, value);
    });

    // Every answer that is an error but has no body yet (unknown path, wrong method, a body over the
    // limit that cpp-httplib refused itself) still gets a JSON detail.
    server.set_error_handler(httplib::Server::HandlerWithResponse(
        [limit](const httplib::Request& request, httplib::Response& response) {
            if (!response.body.empty()) return httplib::Server::HandlerResponse::Unhandled;
            response.set_content(error_body(error_detail(response.status, request, limit)), json_type);
            return httplib::Server::HandlerResponse::Handled;
        }));

    server.set_exception_handler([](const httplib::Request&, httplib::Response& response, std::exception_ptr error) {
        std::string detail = "Internal error";
        try {
            std::rethrow_exception(error);
        } catch (const std::exception& exception) {
            detail += std::string(": ") + exception.what();
        } catch (...) {
        }
        response.status = 500;
        response.set_content(error_body(detail), json_type);
    });

    server.set_post_routing_handler([this](const httplib::Request& request, httplib::Response& response) {
        if (request.method == "OPTIONS") return; // the preflight answer has its headers already
        for (const auto& [name, value] : m_cors.answer_headers(request.get_header_value("Origin")))
            response.set_header(name, value);
    });

    server.set_logger([this](const httplib::Request& request, const httplib::Response& response) {
        m_log(log_line(request, response));
        request_started = {};
    });
}

Result<int> HttpServer::bind() {
    const int port = m_options.port == 0 ? m_server->bind_to_any_port(m_options.host)
                                         : (m_server->bind_to_port(m_options.host, m_options.port) ? m_options.port : -1);
    if (port < 0)
        return Unexpected{"cannot listen on " + m_options.host + ":" + std::to_string(m_options.port) +
                          " (address in use, or not an address of this machine)"};
    return port;
}

void HttpServer::serve() { m_server->listen_after_bind(); }

void HttpServer::stop() { m_server->stop(); }

} // namespace corvina::speech
