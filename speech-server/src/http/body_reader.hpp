#pragma once
// Reading a request body as it arrives, limited in size and in the client's time: kept up to the limit, or
// read past without being kept (a refused request's, so that its client still reads the answer). A body over
// the limit is read on, and dropped, up to the limit once more, so that an ordinary client still gets to
// read the 413; a longer one is given up.
#include <cstddef>
#include <string>

#include "http/asio.hpp"
#include "http/client_budget.hpp"

namespace corvina::speech {

using RequestParser = http::request_parser<http::buffer_body>;

struct RequestBody {
    std::string text;      // empty unless kept
    bool too_large = false;
    bool complete = false; // false when the client stopped sending, its budget ran out or it was given up
};

enum class KeepBody { Yes, No };

asio::awaitable<RequestBody> read_body(beast::tcp_stream& stream, beast::flat_buffer& buffer, RequestParser& parser,
                                       std::size_t limit, ClientBudget& budget, KeepBody keep);

} // namespace corvina::speech
