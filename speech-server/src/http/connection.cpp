#include "http/connection.hpp"

#include <cstdio>
#include <limits>
#include <optional>
#include <vector>

#include "http/body_reader.hpp"
#include "http/client_budget.hpp"
#include "http/job_handoff.hpp"
#include "http/request_route.hpp"

namespace corvina::speech {
namespace {

using Clock = std::chrono::steady_clock;

// Longer heads are refused with 431.
constexpr std::uint32_t max_head_bytes = 64 * 1024;
constexpr unsigned http_1_1 = 11;
// How long a refused body is still taken in and dropped after the answer (see linger).
constexpr auto linger_time = std::chrono::seconds(2);

// An answer as it goes out: status, JSON body (none for a preflight's 204) and headers.
struct Reply {
    HttpStatus status = HttpStatus::ok;
    std::string json;
    HeaderList headers;
};

Reply reply_of(Answer answer) { return {answer.status, std::move(answer.json), {}}; }

Reply error_reply(HttpStatus status, const std::string& detail) { return {status, error_body(detail), {}}; }

// Beast's string_view is Boost's own type, not std::string_view.
std::string_view text(beast::string_view view) { return {view.data(), view.size()}; }

std::optional<std::string_view> header(const http::request<http::buffer_body>& request, std::string_view name) {
    const auto found = request.find(beast::string_view(name.data(), name.size()));
    if (found == request.end()) return std::nullopt;
    return text(found->value());
}

enum class HeadRead { Whole, Gone, Malformed, TooLarge };

// Step 1. Waits for the head within `wait`. Meanwhile the connection is idle: the server may close it to
// make room for a new one, or when it stops.
asio::awaitable<HeadRead> read_head(beast::tcp_stream& stream, beast::flat_buffer& buffer, RequestParser& parser,
                                    Clock::duration wait, ConnectionContext& context) {
    parser.header_limit(max_head_bytes);
    // Bodies are limited as they are read (body_reader). Not boost::none: Boost 1.74 compares a Content-Length
    // with an absent limit as greater and refuses every body.
    parser.body_limit(std::numeric_limits<std::uint64_t>::max());
    ErrorCode error;
    {
        const ConnectionLimit::Idle idle(context.limit, [&stream] { stream.close(); });
        stream.expires_after(wait);
        co_await http::async_read_header(stream, buffer, parser, into(error));
    }
    // need_buffer only says that body bytes came along with the head.
    if (!error || (error == http::error::need_buffer && parser.is_header_done())) co_return HeadRead::Whole;
    if (error == http::error::header_limit) co_return HeadRead::TooLarge;
    // Anything else from the HTTP parser is a head that is not HTTP; the rest (the client went away, its
    // deadline passed, the server closed the connection) ends the connection without an answer.
    const bool parse_error = error.category() == http::make_error_code(http::error::bad_method).category();
    if (parse_error && error != http::error::end_of_stream && error != http::error::partial_message)
        co_return HeadRead::Malformed;
    co_return HeadRead::Gone;
}

// Sends a response within what is left of the client's budget; false when the client did not take it.
template <class Response>
asio::awaitable<bool> send_within_budget(beast::tcp_stream& stream, Response& response, ClientBudget& budget) {
    ErrorCode error;
    stream.expires_after(budget.left());
    const auto started = Clock::now();
    co_await http::async_write(stream, response, into(error));
    budget.charge_since(started);
    co_return !error;
}

// Step 5. Writes the answer within what is left of the client's budget; false when the client did not take it.
asio::awaitable<bool> write_reply(beast::tcp_stream& stream, Reply reply, unsigned version, bool head_only,
                                  bool keep_alive, ClientBudget& budget) {
    http::response<http::string_body> response(static_cast<http::status>(code_of(reply.status)), version);
    for (const auto& [name, value] : reply.headers) response.set(name, value);
    if (!reply.json.empty()) response.set(http::field::content_type, "application/json");
    response.keep_alive(keep_alive);
    if (keep_alive) response.set(http::field::keep_alive, "timeout=" + std::to_string(keep_alive_seconds));
    response.body() = std::move(reply.json);
    response.prepare_payload();
    if (head_only) response.body().clear(); // a HEAD answer announces the length of a body it leaves out
    co_return co_await send_within_budget(stream, response, budget);
}

// Tells a client that waits before sending its body (`Expect: 100-continue`) to send it; false when it is gone.
asio::awaitable<bool> invite_body(beast::tcp_stream& stream, ClientBudget& budget) {
    http::response<http::empty_body> invitation(http::status::continue_, http_1_1);
    co_return co_await send_within_budget(stream, invitation, budget);
}

// Ends the sending side after an answer that refused a body still on its way, then reads and drops what
// arrives until the client closes or `linger_time` passes. Closing a socket with unread bytes makes the
// kernel reset the connection, and a client still writing its body would then lose the answer it has not
// read yet (the lingering close of RFC 9112, 9.6).
asio::awaitable<void> linger(beast::tcp_stream& stream) {
    ErrorCode error;
    stream.socket().shutdown(tcp::socket::shutdown_send, error);
    stream.expires_after(linger_time);
    std::vector<char> dropped(64 * 1024); // on the heap: a coroutine frame stays small
    while (!error) co_await stream.async_read_some(asio::buffer(dropped), into(error));
}

// Whether the client waits for 100 Continue before it sends its body (RFC 9110, 10.1.1; HTTP/1.1 only).
bool expects_continue(const http::request<http::buffer_body>& request) {
    const auto expect = header(request, "Expect");
    if (!expect || request.version() < http_1_1) return false;
    return beast::iequals(beast::string_view(expect->data(), expect->size()), "100-continue");
}

std::string log_line(std::string_view method, std::string_view path, HttpStatus status, Clock::time_point started,
                     std::optional<std::string_view> origin) {
    char timing[32];
    std::snprintf(timing, sizeof timing, " %.1f ms",
                  std::chrono::duration<double, std::milli>(Clock::now() - started).count());
    std::string line = std::string(method) + " " + std::string(path) + " " + std::to_string(code_of(status)) + timing;
    if (origin) line += " origin " + std::string(*origin);
    return line;
}

Reply body_too_large(const ConnectionContext& context) {
    return error_reply(HttpStatus::content_too_large, "The request body is larger than the limit of " +
                                                          std::to_string(context.max_body_bytes >> 20) + " MiB (see --max-body-mb)");
}

// The answer to a request that needs no body: a light endpoint's, or that no such endpoint exists.
Reply light_reply(const Route& route, const http::request<http::buffer_body>& request, std::string_view path,
                  const ConnectionContext& context) {
    const std::string_view origin = header(request, "Origin").value_or("");
    switch (route.kind) {
    case Route::Kind::Health: return reply_of(context.api.health());
    case Route::Kind::AsrStatus: return reply_of(context.api.asr_status());
    case Route::Kind::Preflight:
        return {HttpStatus::no_content, {},
                context.cors.preflight_headers(origin, header(request, "Access-Control-Request-Headers").value_or(""))};
    default: return error_reply(HttpStatus::not_found, "No such endpoint: " + std::string(text(request.method_string())) + " " + std::string(path));
    }
}

// Steps 2 to 5 for one request whose head has arrived; true when the connection may carry another.
asio::awaitable<bool> serve_request(beast::tcp_stream& stream, beast::flat_buffer& buffer, RequestParser& parser,
                                    ConnectionContext& context) {
    const auto started = Clock::now();
    ClientBudget budget(context.client_timeout);
    const auto& request = parser.get();
    const std::string method(text(request.method_string()));
    const std::string path(path_of(text(request.target())));
    const auto origin = header(request, "Origin");
    const bool has_body = parser.chunked() || parser.content_length().value_or(0) > 0;
    const bool waits_for_invitation = has_body && expects_continue(request);
    const bool declared_too_large = parser.content_length().value_or(0) > context.max_body_bytes;
    const bool head_only = request.method() == http::verb::head;
    const Route route = route_of(method, path);

    // Step 2: refused, light or heavy, from the head alone.
    std::optional<Reply> reply;
    std::optional<JobGate::Ticket> ticket;
    if (auto refusal = context.guard.refusal(
            {.method = method, .host = header(request, "Host"), .origin = origin, .content_type = header(request, "Content-Type")})) {
        reply = reply_of(std::move(*refusal));
    } else if (route.kind != Route::Kind::Heavy) {
        reply = light_reply(route, request, path, context);
    } else if (declared_too_large) {
        reply = body_too_large(context);
    } else if (auto admitted = context.api.admit_heavy_request()) {
        ticket.emplace(std::move(*admitted));
    } else {
        reply = reply_of(SpeechApi::busy_answer());
        reply->headers.emplace_back("Retry-After", retry_after_seconds);
    }

    if (!ticket) {
        // Answered from the head: a body that came along is read past afterwards, never kept, so that
        // the client can read the answer; then the connection closes. A client that waits for an invitation
        // sends no body: its connection closes at once (RFC 9110 allows either). A body over the limit is not
        // worth reading: it is only lingered over briefly.
        if (reply->status != HttpStatus::no_content) { // a preflight's own headers are complete
            HeaderList headers = context.cors.answer_headers(origin.value_or(""));
            headers.insert(headers.end(), reply->headers.begin(), reply->headers.end());
            reply->headers = std::move(headers);
        }
        const bool keep_alive = !has_body && request.keep_alive() && !context.stopping;
        const HttpStatus status = reply->status;
        const bool written = co_await write_reply(stream, std::move(*reply), request.version(), head_only, keep_alive, budget);
        context.log(log_line(method, path, status, started, origin));
        if (written && has_body && !waits_for_invitation) {
            if (declared_too_large)
                co_await linger(stream);
            else
                co_await read_body(stream, buffer, parser, context.max_body_bytes, budget, KeepBody::No);
        }
        co_return written && keep_alive;
    }

    // Step 3: the body, within the limit and the client's budget; a client that waits is invited first.
    if (waits_for_invitation && !co_await invite_body(stream, budget)) co_return false;
    RequestBody body = co_await read_body(stream, buffer, parser, context.max_body_bytes, budget, KeepBody::Yes);
    if (body.too_large) {
        reply = body_too_large(context);
    } else if (!body.complete) {
        reply = error_reply(HttpStatus::bad_request, "The request body ended before its announced end");
    } else {
        // Step 4: the job, on the job pool; this coroutine waits without holding the I/O thread.
        reply = reply_of(co_await answer_on_worker(context.io, context.api, *ticket, route.endpoint, std::move(body.text)));
    }
    ticket.reset(); // the place is free once the answer is made
    reply->headers = context.cors.answer_headers(origin.value_or(""));

    // Step 5: the answer. Heavy clients send one request at a time, so the connection then closes.
    const HttpStatus status = reply->status;
    co_await write_reply(stream, std::move(*reply), request.version(), false, false, budget);
    context.log(log_line(method, path, status, started, origin));
    co_return false;
}

} // namespace

asio::awaitable<void> serve_connection(tcp::socket socket, ConnectionLimit::Held held, ConnectionContext& context) {
    const ConnectionLimit::Held holding = std::move(held);
    beast::tcp_stream stream(std::move(socket));
    beast::flat_buffer buffer;
    // The first head must arrive within the client budget; later ones within the keep-alive time.
    Clock::duration wait = context.client_timeout;
    bool keep_alive = true;
    while (keep_alive && !context.stopping) {
        RequestParser parser;
        const HeadRead head = co_await read_head(stream, buffer, parser, wait, context);
        if (head == HeadRead::Gone) break;
        if (head != HeadRead::Whole) {
            ClientBudget budget(context.client_timeout);
            const auto started = Clock::now();
            const Reply reply = head == HeadRead::TooLarge
                                    ? error_reply(HttpStatus::request_header_fields_too_large,
                                                  "The request head is larger than " + std::to_string(max_head_bytes >> 10) + " KiB")
                                    : error_reply(HttpStatus::bad_request, "Malformed HTTP request");
            co_await write_reply(stream, reply, http_1_1, false, false, budget);
            context.log(log_line("(malformed request)", "-", reply.status, started, std::nullopt));
            break;
        }
        keep_alive = co_await serve_request(stream, buffer, parser, context);
        // Step 6: kept for the next request, with a small read buffer while it waits.
        buffer.shrink_to_fit();
        wait = std::chrono::seconds(keep_alive_seconds);
    }
    // Sends what is left, then closes; a connection given up already is closed.
    ErrorCode ignored;
    stream.socket().shutdown(tcp::socket::shutdown_send, ignored);
    stream.close();
}

} // namespace corvina::speech
