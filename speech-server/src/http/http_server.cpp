#include "http/http_server.hpp"

#include <algorithm>
#include <charconv>
#include <chrono>
#include <cstdio>
#include <exception>

#include "http/client_stream.hpp"
#include "http/http_status.hpp"

namespace corvina::speech {
namespace {

using Clock = std::chrono::steady_clock;

// Each request is served start to end by one worker thread, so its start time can live there.
thread_local Clock::time_point request_started;

constexpr const char* json_type = "application/json";
constexpr int not_found = 404;
constexpr int payload_too_large = 413;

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

LimitedBody read_body(const httplib::ContentReader& reader, std::size_t limit, std::size_t announced) {
    LimitedBody body;
    // Room for the announced length at once: grown step by step, the text would be copied and, for a
    // moment, held twice.
    body.text.reserve(std::min(announced, limit));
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

// The Content-Length of a request, or 0 when it has none (a chunked body) or none that can be read.
std::size_t announced_length(const httplib::Request& request) {
    const std::string text = request.get_header_value("Content-Length");
    std::size_t length = 0;
    std::from_chars(text.data(), text.data() + text.size(), length);
    return length;
}

// Reads a body that will not be used and keeps none of it, so that the connection stays in step and
// the client gets to read the answer; as with read_body, past twice the limit the connection is cut.
void discard_body(const httplib::ContentReader& reader, std::size_t limit) {
    std::size_t discarded = 0;
    reader([&](const char*, std::size_t length) {
        discarded += length;
        return discarded <= 2 * limit;
    });
}

std::string too_large_detail(std::size_t limit) {
    return "The request body is larger than the limit of " + std::to_string(limit >> 20) +
           " MiB (see --max-body-mb)";
}

std::string no_such_endpoint(const httplib::Request& request) {
    return "No such endpoint: " + request.method + " " + request.path;
}

std::string error_detail(int status, const httplib::Request& request, std::size_t limit) {
    switch (status) {
    case not_found: return no_such_endpoint(request);
    case payload_too_large: return too_large_detail(limit);
    case 414: return "The request line is too long";
    case 400: return "Malformed HTTP request";
    default: return "HTTP error " + std::to_string(status);
    }
}

std::optional<std::string_view> header(const httplib::Request& request, const char* name) {
    const auto found = request.headers.find(name);
    if (found == request.headers.end()) return std::nullopt;
    return std::string_view(found->second);
}

RequestHeaders guarded_headers(const httplib::Request& request) {
    return {.method = request.method,
            .host = header(request, "Host"),
            .origin = header(request, "Origin"),
            .content_type = header(request, "Content-Type")};
}

// The methods whose body cpp-httplib hands to a content reader; their refusals wait until the body has
// been read past, so that the connection stays usable.
bool carries_body(const httplib::Request& request) {
    return request.method == "POST" || request.method == "PUT" || request.method == "PATCH" ||
           (request.method == "DELETE" && request.has_header("Content-Length"));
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

HttpServer::HttpServer(const ServerOptions& options, const Capacity& capacity, SpeechApi& api, LogSink log)
    : m_options(options), m_api(api), m_cors(options.allowed_origins), m_log(std::move(log)),
      m_server(std::make_unique<BudgetedServer>(
          std::chrono::seconds(options.client_timeout_seconds), std::chrono::seconds(keep_alive_seconds),
          BudgetedServer::Threads{.light = Capacity::light_threads, .body = capacity.body_threads})) {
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

    server.set_pre_routing_handler([this](const httplib::Request& request, httplib::Response& response) {
        request_started = Clock::now();
        if (carries_body(request)) return httplib::Server::HandlerResponse::Unhandled;
        const auto refusal = m_guard->refusal(guarded_headers(request));
        if (!refusal) return httplib::Server::HandlerResponse::Unhandled;
        send(response, *refusal);
        return httplib::Server::HandlerResponse::Handled;
    });

    server.Get("/health", [this](const httplib::Request&, httplib::Response& response) { send(response, m_api.health()); });
    server.Get("/v1/asr/status",
               [this](const httplib::Request&, httplib::Response& response) { send(response, m_api.asr_status()); });

    using Endpoint = std::function<Answer(std::string body, const JobGate::Ticket& ticket)>;
    // Every request with a body comes here: refused, turned away or admitted before its body is read, so
    // that no refused body is ever kept in memory and no heavy request waits for a place.
    auto with_body = [this, limit](Endpoint endpoint) {
        return [this, limit, endpoint](const httplib::Request& request, httplib::Response& response,
                                       const httplib::ContentReader& reader) {
            // Heavy clients send one request at a time; their idle connections must not hold HTTP threads.
            response.set_header("Connection", "close");
            close_connection_after_answer();
            auto refusal = m_guard->refusal(guarded_headers(request));
            if (!refusal && !endpoint) refusal = Answer{not_found, error_body(no_such_endpoint(request))};
            auto ticket = refusal ? std::nullopt : m_api.admit_heavy_request();
            if (!refusal && !ticket) {
                refusal = SpeechApi::busy_answer();
                response.set_header("Retry-After", retry_after_seconds);
            }
            if (refusal) {
                discard_body(reader, limit);
                send(response, *refusal);
                return;
            }
            // cpp-httplib answers 413 itself when a Content-Length is over the limit, but reads chunked
            // bodies without one.
            LimitedBody body = read_body(reader, limit, announced_length(request));
            if (body.too_large || response.status == payload_too_large) {
                send(response, {payload_too_large, error_body(too_large_detail(limit))});
                return;
            }
            if (!body.complete) {
                send(response, {400, error_body("The request body ended before its announced end")});
                return;
            }
            send(response, endpoint(std::move(body.text), *ticket));
        };
    };
    server.Post("/v1/transcribe", with_body([this](std::string body, const JobGate::Ticket& ticket) {
                    return m_api.transcribe(std::move(body), ticket);
                }));
    server.Post("/v1/speech", with_body([this](std::string body, const JobGate::Ticket& ticket) {
                    return m_api.speech(std::move(body), ticket);
                }));
    server.Post(".*", with_body(nullptr));
    server.Put(".*", with_body(nullptr));
    server.Patch(".*", with_body(nullptr));
    server.Delete(".*", with_body(nullptr));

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

    // The server's own code reports failures as values; what arrives here is a library's exception
    // (such as running out of memory), reported with the request it broke.
    server.set_exception_handler([](const httplib::Request& request, httplib::Response& response, std::exception_ptr error) {
        std::string detail = "The server failed while answering " + request.method + " " + request.path;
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
        if (request.method == "OPTIONS" && response.status == 204) return; // the preflight has its headers already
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
    m_server->widen_listen_queue();
    m_guard.emplace(m_cors, m_options.host, m_options.allowed_hosts, port);
    return port;
}

void HttpServer::serve() { m_server->listen_after_bind(); }

void HttpServer::stop() { m_server->close_listener(); }

} // namespace corvina::speech
