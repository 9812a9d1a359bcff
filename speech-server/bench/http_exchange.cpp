/*
 * Sends one HTTP/1.1 request over a fresh loopback connection and blocks until the whole answer is
 * read. One error code runs through connecting, writing and reading: after a failure the later
 * steps are skipped and the default Reply, with status 0, is returned.
 */
#include "http_exchange.hpp"

#include <limits>

namespace corvina::speech::bench {

Reply exchange(int port, http::verb method, const char* path, const std::string& body) {
    asio::io_context io;
    beast::tcp_stream stream(io);
    ErrorCode error;
    stream.connect(tcp::endpoint(asio::ip::address_v4::loopback(), static_cast<unsigned short>(port)), error);
    http::request<http::string_body> request(method, path, 11);
    request.set(http::field::host, "127.0.0.1:" + std::to_string(port));
    if (!body.empty()) request.set(http::field::content_type, "application/json");
    request.body() = body;
    // Sets Content-Length from the body, so it must come after the body is assigned.
    request.prepare_payload();
    if (!error) http::write(stream, request, error);
    beast::flat_buffer buffer;
    http::response_parser<http::string_body> response;
    // Not boost::none, which Boost 1.74 takes as a limit below any Content-Length.
    response.body_limit(std::numeric_limits<std::uint64_t>::max());
    if (!error) http::read(stream, buffer, response, error);
    if (error) return {};
    return {int(response.get().result_int()), response.get().count(http::field::retry_after) > 0,
            std::move(response.get().body())};
}

} // namespace corvina::speech::bench
