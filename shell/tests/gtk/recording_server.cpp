/*
 * Answers requests on a background thread through one handler shared by the routes, and notes each
 * before replying. The test's thread reads the record and changes the answers meanwhile, so
 * m_mutex guards both containers. The constructor binds the port before it starts the thread, so
 * address is valid once construction is done.
 */
#include "recording_server.hpp"

#include <httplib.h>

#include <algorithm>
#include <optional>
#include <stdexcept>
#include <utility>

namespace corvina::testing {

RecordingServer::RecordingServer(std::map<std::string, JsonAnswer> json_answers)
    : m_json_answers(std::move(json_answers)), m_server(std::make_unique<httplib::Server>()) {
    // Routes for every method rather than a pre-routing handler, which runs before a body has been read.
    const auto answer = [this](const httplib::Request& request, httplib::Response& response) {
        // A copy, so that the delay below is slept without the lock and neither other requests nor
        // the test wait for it.
        std::optional<JsonAnswer> json;
        {
            std::lock_guard lock(m_mutex);
            // Recorded before the answer is sent: a client that has its answer finds its request
            // in the list.
            m_requests.push_back({request.method, request.path, request.get_header_value("Origin"),
                                  request.get_header_value("Access-Control-Request-Method"), request.body});
            if (const auto found = m_json_answers.find(request.path); found != m_json_answers.end()) json = found->second;
        }
        response.set_header("Access-Control-Allow-Origin", "*");
        // Tested before the JSON answer, so a preflight to a path with a delay is answered at
        // once.
        if (request.method == "OPTIONS") {
            response.set_header("Access-Control-Allow-Methods", "GET, POST");
            response.set_header("Access-Control-Allow-Headers", "content-type");
            response.status = 204;
        } else if (json) {
            std::this_thread::sleep_for(json->delay);
            response.set_content(json->body, "application/json");
        } else {
            response.set_content("recorded", "text/plain");
        }
    };
    const char* every_path = ".*";
    m_server->Get(every_path, answer);
    m_server->Post(every_path, answer);
    m_server->Put(every_path, answer);
    m_server->Patch(every_path, answer);
    m_server->Delete(every_path, answer);
    m_server->Options(every_path, answer);
    m_port = m_server->bind_to_any_port("127.0.0.1");
    // Thrown while m_thread is still empty; destroying a running, unjoined thread would end the
    // program.
    if (m_port <= 0) throw std::runtime_error("cannot bind the recording server");
    m_thread = std::thread([this] { m_server->listen_after_bind(); });
}

RecordingServer::~RecordingServer() {
    m_server->stop();
    // The handler uses the members, so its thread must be finished before they are destroyed.
    m_thread.join();
}

std::string RecordingServer::address(const std::string& path) const {
    return "http://127.0.0.1:" + std::to_string(m_port) + path;
}

void RecordingServer::set_answer(const std::string& path, JsonAnswer answer) {
    std::lock_guard lock(m_mutex);
    // Adds or replaces; a request already waiting out its delay keeps the answer it copied.
    m_json_answers[path] = std::move(answer);
}

std::vector<RecordedRequest> RecordingServer::requests() const {
    std::lock_guard lock(m_mutex);
    return m_requests;
}

bool RecordingServer::received(const std::string& path) const {
    // Works on a copy taken under the lock. Only the path is compared, so a preflight alone counts
    // as received.
    const auto all = requests();
    return std::any_of(all.begin(), all.end(), [&path](const RecordedRequest& request) { return request.path == path; });
}

} // namespace corvina::testing
