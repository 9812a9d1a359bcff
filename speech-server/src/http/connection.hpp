#pragma once
// One client connection's whole life, in one coroutine on the I/O thread (connection.cpp reads top to bottom):
//   1. read the request head under a deadline, idle meanwhile (and first to go when the server is full);
//   2. decide from the head: refused, light (answered at once) or heavy (a place taken, or 503 at once);
//   3. read a heavy request's body within --max-body-mb and the client's time budget;
//   4. hand the job to the job pool and wait for its answer without holding the thread;
//   5. write the answer within what is left of the budget;
//   6. keep the connection for the next request (light ones; 2 s idle at most) or close it.
#include <chrono>
#include <functional>
#include <string>

#include "http/asio.hpp"
#include "http/connection_limit.hpp"
#include "http/cors_policy.hpp"
#include "http/request_guard.hpp"
#include "http/speech_api.hpp"

namespace corvina::speech {

// What every connection shares; used on the I/O thread only.
struct ConnectionContext {
    asio::io_context& io;
    SpeechApi& api;
    const CorsPolicy& cors;
    const RequestGuard& guard;
    ConnectionLimit& limit;
    const std::function<void(const std::string& line)>& log;
    std::size_t max_body_bytes;
    std::chrono::seconds client_timeout;
    bool stopping = false; // no further request is read once set
};

// Seconds an idle kept-alive connection is kept, announced in each such answer's Keep-Alive header.
inline constexpr int keep_alive_seconds = 2;
// Seconds a client turned away as busy is asked to wait before it tries again.
inline constexpr const char* retry_after_seconds = "2";

asio::awaitable<void> serve_connection(tcp::socket socket, ConnectionLimit::Held held, ConnectionContext& context);

} // namespace corvina::speech
