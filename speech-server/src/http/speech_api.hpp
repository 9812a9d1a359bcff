#pragma once
// The four endpoints, from request body to JSON answer, without any transport.
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

#include "http/http_status.hpp"
#include "service/job_gate.hpp"
#include "service/speech_service.hpp"

namespace corvina::speech {

// The endpoints whose work runs on a job worker.
enum class HeavyEndpoint { Transcribe, Speech };

std::string_view endpoint_path(HeavyEndpoint endpoint);

class SpeechApi {
public:
    static constexpr std::size_t max_text_characters = 5000;

    SpeechApi(SpeechService& service, JobGate& heavy_jobs) : m_service(service), m_heavy_jobs(heavy_jobs) {}

    Answer health() const;
    Answer asr_status() const;

    // A place for a transcription or synthesis, taken before its body is read; nothing when the server
    // is busy (see busy_answer).
    std::optional<JobGate::Ticket> admit_heavy_request() { return m_heavy_jobs.admit(); }
    static Answer busy_answer();

    // Answers a heavy request off the caller's thread: its body is read (parsed, checked, decoded) on a reader
    // thread at once, then the engine runs and the answer is made on a job worker; `done` gets the answer on
    // the thread that made it. An exception from a library inside (such as running out of memory) becomes a
    // 500 that names the request it broke.
    void answer_on_worker(const JobGate::Ticket& ticket, HeavyEndpoint endpoint, std::string body,
                          std::function<void(Answer)> done);

private:
    // What reading a heavy request gives: its answer already (it cannot be served), or the engine's work that
    // makes the answer.
    using EngineWork = std::function<Answer()>;
    using ReadRequest = std::variant<Answer, EngineWork>;

    ReadRequest read_transcription(std::string body);
    ReadRequest read_speech(std::string body);

    SpeechService& m_service;
    JobGate& m_heavy_jobs;
};

} // namespace corvina::speech
