#pragma once
// Boost.Asio and Boost.Beast as the transport uses them: C++20 coroutines whose waits report failures as
// error codes (never as exceptions). Boost 1.74's asio/awaitable.hpp uses std::exchange without including
// <utility>, so that comes first.
#include <utility>

#include <boost/asio/co_spawn.hpp>
#include <boost/asio/detached.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/redirect_error.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/use_awaitable.hpp>
#include <boost/beast/core/flat_buffer.hpp>
#include <boost/beast/core/tcp_stream.hpp>
#include <boost/beast/http.hpp>

namespace corvina::speech {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace http = boost::beast::http;
using tcp = asio::ip::tcp;
using ErrorCode = boost::system::error_code;

// The completion token of every wait: the coroutine resumes with `error` set instead of an exception.
inline auto into(ErrorCode& error) { return asio::redirect_error(asio::use_awaitable, error); }

} // namespace corvina::speech
