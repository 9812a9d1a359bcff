#pragma once
// The four endpoints, from request body to JSON answer, without any transport.
#include <string>
#include <string_view>

#include "http/job_gate.hpp"
#include "http/speech_service.hpp"

namespace corvina::speech {

struct Answer {
    int status = 200;
    std::string json;
};

class SpeechApi {
public:
    static constexpr std::size_t max_text_characters = 5000;

    SpeechApi(SpeechService& service, JobGate& heavy_jobs) : m_service(service), m_heavy_jobs(heavy_jobs) {}

    Answer health() const;
    Answer asr_status() const;
    Answer transcribe(std::string_view body);
    Answer speech(std::string_view body);

private:
    SpeechService& m_service;
    JobGate& m_heavy_jobs;
};

} // namespace corvina::speech
