#pragma once
// The four endpoints, from request body to JSON answer, without any transport.
#include <optional>
#include <string>
#include <string_view>

#include "http/http_status.hpp"
#include "service/job_gate.hpp"
#include "service/speech_service.hpp"

namespace corvina::speech {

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

    Answer transcribe(std::string body, const JobGate::Ticket& ticket);
    Answer speech(std::string body, const JobGate::Ticket& ticket);

private:
    SpeechService& m_service;
    JobGate& m_heavy_jobs;
};

} // namespace corvina::speech
