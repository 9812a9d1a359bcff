#pragma once
// An InvokeResponder that records every answer, to check that exactly one was sent and which.
#include <memory>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "core/invoke.hpp"

namespace corvina::testing {

struct Answers {
    std::vector<nlohmann::json> resolved;
    std::vector<std::string> rejected;
    std::size_t count() const { return resolved.size() + rejected.size(); }
};

class RecordingResponder {
public:
    InvokeResponder responder() {
        return {.resolve = [answers = m_answers](const nlohmann::json& result) { answers->resolved.push_back(result); },
                .reject = [answers = m_answers](const std::string& error) { answers->rejected.push_back(error); }};
    }
    const Answers& answers() const { return *m_answers; }

private:
    std::shared_ptr<Answers> m_answers = std::make_shared<Answers>();
};

} // namespace corvina::testing
