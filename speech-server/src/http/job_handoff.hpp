#pragma once
// A heavy request's work handed to the job pool and awaited from the I/O thread: the coroutine that serves
// the connection waits for the answer without holding the thread, and resumes on the I/O thread once the
// worker has made it. Until then the I/O loop counts the job as outstanding work, so serving does not end
// (and the loop is not destroyed) while a worker still has an answer to hand back.
#include <chrono>
#include <memory>
#include <optional>
#include <string>

#include <boost/asio/execution/outstanding_work.hpp>
#include <boost/asio/prefer.hpp>

#include "http/asio.hpp"
#include "http/speech_api.hpp"

namespace corvina::speech {

inline asio::awaitable<Answer> answer_on_worker(asio::io_context& io, SpeechApi& api, const JobGate::Ticket& ticket,
                                                HeavyEndpoint endpoint, std::string body) {
    // The answer, and a timer that never expires on its own: cancelling it wakes the coroutine.
    struct Handback {
        explicit Handback(asio::io_context& context) : ready(context, asio::steady_timer::time_point::max()) {}
        asio::steady_timer ready;
        std::optional<Answer> answer;
    };
    auto handback = std::make_shared<Handback>(io);
    auto back = asio::prefer(io.get_executor(), asio::execution::outstanding_work.tracked);
    // The worker hands its share of the handback on to the I/O thread rather than dropping it itself: once
    // `back` is gone serving may end and the loop be destroyed, and the timer must not outlive its loop.
    api.answer_on_worker(ticket, endpoint, std::move(body), [handback, back](Answer answer) mutable {
        asio::post(back, [handback = std::move(handback), answer = std::move(answer)]() mutable {
            handback->answer = std::move(answer);
            handback->ready.cancel();
        });
    });
    // Both run on the I/O thread, so the answer is set before the wait is woken, never between check and wait.
    while (!handback->answer) {
        ErrorCode woken;
        co_await handback->ready.async_wait(into(woken));
    }
    co_return std::move(*handback->answer);
}

} // namespace corvina::speech
