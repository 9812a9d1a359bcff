#include "http/body_reader.hpp"

#include <algorithm>
#include <vector>

namespace corvina::speech {
namespace {

// Bodies are read in pieces of this size, so that a large one takes few reads and an idle connection's read
// buffer stays small.
constexpr std::size_t piece_bytes = 64 * 1024;

} // namespace

asio::awaitable<RequestBody> read_body(beast::tcp_stream& stream, beast::flat_buffer& buffer, RequestParser& parser,
                                       std::size_t limit, ClientBudget& budget, KeepBody keep) {
    RequestBody body;
    // Room for the announced length at once: grown step by step, the text would be copied and, for a
    // moment, held twice.
    if (keep == KeepBody::Yes) body.text.reserve(std::min<std::uint64_t>(parser.content_length().value_or(0), limit));
    std::vector<char> piece(piece_bytes);
    buffer.reserve(piece_bytes);
    std::size_t received = 0;
    while (!parser.is_done()) {
        parser.get().body().data = piece.data();
        parser.get().body().size = piece.size();
        ErrorCode error;
        stream.expires_after(budget.left());
        const auto started = ClientBudget::Clock::now();
        co_await http::async_read(stream, buffer, parser, into(error));
        budget.charge_since(started);
        const std::size_t count = piece.size() - parser.get().body().size;
        received += count;
        if (keep == KeepBody::Yes && !body.too_large) {
            if (body.text.size() + count <= limit) {
                body.text.append(piece.data(), count);
            } else {
                body.too_large = true;
                std::string().swap(body.text);
            }
        }
        // need_buffer only says that the piece is full.
        if ((error && error != http::error::need_buffer) || received > 2 * limit) co_return body;
    }
    body.complete = true;
    co_return body;
}

} // namespace corvina::speech
