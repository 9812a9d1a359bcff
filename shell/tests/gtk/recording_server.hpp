#pragma once
// A local HTTP server on another origin than the page's: it answers every request (preflights included) as
// a permissive CORS server and records what reached it. Paths given a JSON answer get it (to play a speech
// server, say), after the answer's delay; every other path gets a plain text at once.
#include <chrono>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace httplib {
class Server;
}

namespace corvina::testing {

struct RecordedRequest {
    std::string method;
    std::string path;
    std::string origin;                     // the Origin header, empty when absent
    std::string access_control_method;      // Access-Control-Request-Method of a preflight
    std::string body;
};

struct JsonAnswer {
    std::string body;
    std::chrono::milliseconds delay{0};
};

class RecordingServer {
public:
    explicit RecordingServer(std::map<std::string, JsonAnswer> json_answers = {});
    ~RecordingServer();
    RecordingServer(const RecordingServer&) = delete;
    RecordingServer& operator=(const RecordingServer&) = delete;

    std::string address(const std::string& path) const;  // http://127.0.0.1:PORT + path
    // From now on, answers `path` with `answer`.
    void set_answer(const std::string& path, JsonAnswer answer);
    std::vector<RecordedRequest> requests() const;
    bool received(const std::string& path) const;

private:
    std::map<std::string, JsonAnswer> m_json_answers;
    std::unique_ptr<httplib::Server> m_server;
    int m_port = 0;
    std::thread m_thread;
    mutable std::mutex m_mutex;
    std::vector<RecordedRequest> m_requests;
};

} // namespace corvina::testing
