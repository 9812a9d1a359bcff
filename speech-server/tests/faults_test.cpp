// The speech server as a process under faults, over real sockets: engines that fail, clients that vanish or
// crawl, bursts beyond its places, and a long run of requests that must leave nothing behind.
#include <fstream>
#include <future>
#include <regex>
#include <sstream>
#include <thread>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <filesystem>

#include <gtest/gtest.h>
#include <httplib.h>
#include <nlohmann/json.hpp>

#include "support/server_process.hpp"

namespace corvina::speech {
namespace {

using namespace std::chrono_literals;
using nlohmann::json;
using testing::ServerProcess;
using Clock = std::chrono::steady_clock;

constexpr const char* busy_detail = "The speech server is busy with other requests; try again in a moment";
// The page's own limit for a connection check.
constexpr auto page_check_limit = 5s;
constexpr int client_timeout_seconds = 2;

// A server with one running and one waiting place and a 2 s client budget.
std::vector<std::string> scripted_arguments() {
    return {"--jobs", "1", "--client-timeout", std::to_string(client_timeout_seconds)};
}

std::string synthesis(const std::string& text) { return json{{"text", text}}.dump(); }

httplib::Result post_json(int port, const std::string& path, const std::string& body) {
    httplib::Client client("127.0.0.1", port);
    client.set_read_timeout(60, 0);
    return client.Post(path, body, "application/json");
}

httplib::Result health(int port) {
    httplib::Client client("127.0.0.1", port);
    client.set_connection_timeout(page_check_limit);
    client.set_read_timeout(page_check_limit);
    return client.Get("/health");
}

// Calls `attempt` until it returns true or `limit` has passed.
bool eventually(const std::function<bool()>& attempt, std::chrono::milliseconds limit) {
    const auto give_up = Clock::now() + limit;
    while (Clock::now() < give_up) {
        if (attempt()) return true;
        std::this_thread::sleep_for(20ms);
    }
    return attempt();
}

// A plain TCP connection, for clients that misbehave at the byte level.
class RawConnection {
public:
    explicit RawConnection(int port) : m_socket(::socket(AF_INET, SOCK_STREAM, 0)) {
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_port = htons(std::uint16_t(port));
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        if (::connect(m_socket, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0)
            throw std::runtime_error("cannot connect");
    }
    ~RawConnection() { close(); }
    RawConnection(const RawConnection&) = delete;
    RawConnection& operator=(const RawConnection&) = delete;

    // False once the server has closed the connection.
    bool send(std::string_view bytes) { return ::send(m_socket, bytes.data(), bytes.size(), MSG_NOSIGNAL) == ssize_t(bytes.size()); }

    // Waits up to `limit` for the server to end the connection; what it sent meanwhile goes to `received`.
    bool closed_by_server_within(std::chrono::milliseconds limit, std::string* received = nullptr) {
        const auto give_up = Clock::now() + limit;
        char buffer[65536];
        while (Clock::now() < give_up) {
            pollfd descriptor{.fd = m_socket, .events = POLLIN, .revents = 0};
            if (::poll(&descriptor, 1, 50) <= 0) continue;
            const ssize_t count = ::recv(m_socket, buffer, sizeof buffer, 0);
            if (count <= 0) return true;
            if (received) received->append(buffer, std::size_t(count));
        }
        return false;
    }

    // Whether the server has ended the connection by now, without waiting.
    bool closed_by_server() {
        pollfd descriptor{.fd = m_socket, .events = POLLIN | POLLRDHUP, .revents = 0};
        if (::poll(&descriptor, 1, 0) <= 0) return false;
        char byte;
        return ::recv(m_socket, &byte, 1, MSG_PEEK | MSG_DONTWAIT) <= 0;
    }

    // Waits up to `limit` for a whole answer whose body ends with `last`; what arrived until then.
    std::string receive_until(std::string_view last, std::chrono::milliseconds limit) {
        const auto give_up = Clock::now() + limit;
        std::string received;
        char buffer[4096];
        while (Clock::now() < give_up && !received.ends_with(last)) {
            pollfd descriptor{.fd = m_socket, .events = POLLIN, .revents = 0};
            if (::poll(&descriptor, 1, 50) <= 0) continue;
            const ssize_t count = ::recv(m_socket, buffer, sizeof buffer, 0);
            if (count <= 0) break;
            received.append(buffer, std::size_t(count));
        }
        return received;
    }

    void close() {
        if (m_socket >= 0) ::close(m_socket);
        m_socket = -1;
    }

private:
    int m_socket;
};

std::string request_head(int port, const std::string& path, std::size_t content_length) {
    return "POST " + path + " HTTP/1.1\r\nHost: 127.0.0.1:" + std::to_string(port) +
           "\r\nContent-Type: application/json\r\nContent-Length: " + std::to_string(content_length) + "\r\n\r\n";
}

std::string detail_of(const httplib::Result& result) {
    const json body = json::parse(result->body, nullptr, false);
    return body.is_object() && body.contains("detail") ? body["detail"].get<std::string>() : "(no detail) " + result->body;
}

// Starts two long jobs (`hold`) that take both places of a --jobs 1 server, into `jobs`, and waits until a
// probe is turned away: a synthesis record without a text, which an admitted request answers with 422 at once.
// Answers the probe's refusal, or nothing when none came within 3 s.
std::optional<httplib::Result> take_both_places(int port, std::vector<std::future<httplib::Result>>& jobs, const std::string& hold) {
    for (int i = 0; i < 2; ++i)
        jobs.push_back(std::async(std::launch::async, [port, hold] { return post_json(port, "/v1/speech", synthesis(hold)); }));
    // A probe takes a free place for a moment; sent before both jobs are in, it could turn one of them away.
    std::this_thread::sleep_for(300ms);
    std::optional<httplib::Result> refused;
    if (!eventually([&] {
            refused.emplace(post_json(port, "/v1/speech", "{}"));
            return *refused && (*refused)->status == 503;
        }, 3s))
        return std::nullopt;
    return refused;
}

class ScriptedServer : public ::testing::Test {
protected:
    void SetUp() override { server = std::make_unique<ServerProcess>(scripted_arguments(), ServerProcess::scripted_server_binary()); }
    void TearDown() override { server.reset(); }

    int port() const { return server->port(); }

    std::unique_ptr<ServerProcess> server;
};

TEST_F(ScriptedServer, EngineFailuresBecome500WithWhatFailed) {
    struct Case {
        std::string text;
        std::string detail;
    };
    const std::vector<Case> cases{
        {"fail: Rubber Band could not shift the pitch", "Rubber Band could not shift the pitch"},
        {"throw", "The server failed while answering POST /v1/speech: std::bad_alloc"},
    };
    for (const auto& [text, detail] : cases) {
        const auto answer = post_json(port(), "/v1/speech", synthesis(text));
        ASSERT_TRUE(answer) << text;
        EXPECT_EQ(answer->status, 500) << text;
        EXPECT_EQ(answer->get_header_value("Content-Type"), "application/json") << text;
        EXPECT_EQ(detail_of(answer), detail) << text;
    }
    const auto after = post_json(port(), "/v1/speech", synthesis("hello"));
    ASSERT_TRUE(after);
    EXPECT_EQ(after->status, 200) << "a failed job gives its place back";
}

TEST_F(ScriptedServer, TurnsAwayHeavyRequestsBeyondItsPlacesAtOnceWhileHealthAnswers) {
    // Both places taken by long jobs: the third heavy request is refused, the light ones are answered.
    std::vector<std::future<httplib::Result>> jobs;
    const auto refused = take_both_places(port(), jobs, "hold 4000");
    ASSERT_TRUE(refused) << "no request was turned away while both places were taken";
    EXPECT_EQ((*refused)->get_header_value("Retry-After"), "2");
    EXPECT_EQ(detail_of(*refused), busy_detail);
    // Every light request is answered meanwhile, within the page's limit for a connection check.
    httplib::Client client("127.0.0.1", port());
    client.set_read_timeout(page_check_limit);
    const std::pair<const char*, httplib::Result> light[] = {
        {"/health", client.Get("/health")},
        {"/v1/asr/status", client.Get("/v1/asr/status")},
        {"preflight", client.Options("/v1/speech", {{"Origin", "corvina://localhost"}, {"Access-Control-Request-Method", "POST"}})},
    };
    for (const auto& [what, answer] : light) {
        ASSERT_TRUE(answer) << what << ": " << httplib::to_string(answer.error());
        EXPECT_EQ(answer->status, std::string_view(what) == "preflight" ? 204 : 200) << what;
    }
    for (auto& job : jobs) EXPECT_EQ(job.get()->status, 200);
}

// The refusal does not wait for the body: a client that has sent only its head already has its 503.
TEST_F(ScriptedServer, ARefusalIsAnsweredBeforeTheBodyIsSent) {
    std::vector<std::future<httplib::Result>> jobs;
    ASSERT_TRUE(take_both_places(port(), jobs, "hold 3000")) << "both places taken";
    RawConnection waiting(port());
    ASSERT_TRUE(waiting.send(request_head(port(), "/v1/speech", 1 << 20)));
    const std::string answer = waiting.receive_until(std::string(busy_detail) + "\"}", page_check_limit);
    EXPECT_TRUE(answer.starts_with("HTTP/1.1 503")) << answer;
    EXPECT_NE(answer.find("Retry-After: 2\r\n"), std::string::npos) << answer;
    EXPECT_NE(answer.find(busy_detail), std::string::npos) << answer;
    for (auto& job : jobs) EXPECT_EQ(job.get()->status, 200);
}

// A client that sends `Expect: 100-continue` (curl, libcurl and .NET above a body size) waits for an invitation
// before its body: an admitted request gets 100 Continue at once, then its answer.
TEST_F(ScriptedServer, AnAdmittedRequestThatExpectsContinueIsInvitedToSendItsBody) {
    const std::string body = synthesis("hello");
    RawConnection client(port());
    std::string head = request_head(port(), "/v1/speech", body.size());
    head.insert(head.size() - 2, "Expect: 100-continue\r\n");
    ASSERT_TRUE(client.send(head));
    const std::string invitation = client.receive_until("\r\n\r\n", 1s);
    EXPECT_EQ(invitation, "HTTP/1.1 100 Continue\r\n\r\n");
    ASSERT_TRUE(client.send(body));
    const std::string answer = client.receive_until("}", page_check_limit);
    EXPECT_TRUE(answer.starts_with("HTTP/1.1 200")) << answer;
}

// One that is refused from its head gets its final answer at once, without sending its body, and the
// connection closes; so does one whose declared body is over the limit, whether it waits or not.
TEST_F(ScriptedServer, ARequestRefusedFromItsHeadBeforeItsBodyGetsItsAnswerAtOnceAndTheConnectionCloses) {
    struct Case {
        const char* what;
        std::string extra_headers;
        std::size_t content_length;
        const char* status;
    };
    const std::string expect = "Expect: 100-continue\r\n";
    const std::vector<Case> cases{
        {"foreign origin", expect + "Origin: http://evil.example\r\n", 1000, "HTTP/1.1 403"},
        {"over the body limit", expect, std::size_t(1) << 40, "HTTP/1.1 413"},
        // Without the header too: a body over the limit is not waited for.
        {"over the body limit, not waiting", "", std::size_t(1) << 40, "HTTP/1.1 413"},
    };
    for (const auto& [what, extra_headers, content_length, status] : cases) {
        RawConnection client(port());
        std::string head = request_head(port(), "/v1/speech", content_length);
        head.insert(head.size() - 2, extra_headers);
        ASSERT_TRUE(client.send(head)) << what;
        std::string answer;
        EXPECT_TRUE(client.closed_by_server_within(1s, &answer)) << what << ": the connection stayed open";
        EXPECT_TRUE(answer.starts_with(status)) << what << ": " << answer;
        EXPECT_EQ(answer.find("100 Continue"), std::string::npos) << what << ": " << answer;
    }
    // Both places taken: the third is refused with 503 the same way.
    std::vector<std::future<httplib::Result>> jobs;
    ASSERT_TRUE(take_both_places(port(), jobs, "hold 2000")) << "both places taken";
    RawConnection client(port());
    std::string head = request_head(port(), "/v1/speech", 1000);
    head.insert(head.size() - 2, "Expect: 100-continue\r\n");
    ASSERT_TRUE(client.send(head));
    std::string answer;
    EXPECT_TRUE(client.closed_by_server_within(1s, &answer)) << "busy: the connection stayed open";
    EXPECT_TRUE(answer.starts_with("HTTP/1.1 503")) << answer;
    for (auto& job : jobs) EXPECT_EQ(job.get()->status, 200);
}

// A client that writes its whole body before it reads (as most do without the header) still gets the 413
// for a body declared over the limit: the server takes the bytes in and drops them until the client is done,
// where closing on unread bytes would reset the connection and lose the answer.
TEST_F(ScriptedServer, AClientThatSendsABodyDeclaredOverTheLimitInFullStillReadsThe413) {
    RawConnection client(port());
    const std::size_t body_bytes = std::size_t(80) << 20; // the limit is 64 MiB
    ASSERT_TRUE(client.send(request_head(port(), "/v1/speech", body_bytes)));
    const std::string piece(1 << 20, 'a');
    for (std::size_t sent = 0; sent < body_bytes; sent += piece.size())
        ASSERT_TRUE(client.send(piece)) << "the server reset the connection after " << (sent >> 20) << " MiB";
    std::string answer;
    EXPECT_TRUE(client.closed_by_server_within(3s, &answer));
    EXPECT_TRUE(answer.starts_with("HTTP/1.1 413")) << answer;
}

// An exception that escapes a connection's own handler (here from the status check, on the I/O thread) ends
// that connection and says so in the log; the server goes on serving.
TEST_F(ScriptedServer, AConnectionWhoseHandlerThrowsIsLoggedAndTheServerGoesOnServing) {
    const auto armed = post_json(port(), "/v1/speech", synthesis("break status"));
    ASSERT_TRUE(armed);
    ASSERT_EQ(armed->status, 200);
    httplib::Client client("127.0.0.1", port());
    client.set_read_timeout(page_check_limit);
    const auto broken = client.Get("/v1/asr/status");
    EXPECT_FALSE(broken) << "answered " << broken->status;
    EXPECT_TRUE(server->wait_for_log("a connection ended on an error: scripted fault in the status check", 2s));
    for (const char* path : {"/health", "/v1/asr/status"}) {
        const auto answer = client.Get(path);
        ASSERT_TRUE(answer) << path;
        EXPECT_EQ(answer->status, 200) << path;
    }
}

TEST_F(ScriptedServer, ABurstOfFourTimesItsPlacesGets200Or503AndHealthAnswersThroughout) {
    constexpr int places = 2, burst = 4 * places;
    std::atomic<bool> bursting = true;
    auto poller = std::async(std::launch::async, [&] {
        std::vector<std::string> failures;
        int polls = 0;
        while (bursting) {
            const auto answer = health(port());
            ++polls;
            if (!answer) failures.push_back(httplib::to_string(answer.error()));
            else if (answer->status != 200) failures.push_back(std::to_string(answer->status));
            std::this_thread::sleep_for(20ms);
        }
        return std::make_pair(polls, failures);
    });
    std::vector<std::future<httplib::Result>> answers;
    for (int i = 0; i < burst; ++i)
        answers.push_back(std::async(std::launch::async, [&] { return post_json(port(), "/v1/speech", synthesis("hold 1500")); }));
    int served = 0, refused = 0;
    for (auto& future : answers) {
        const auto answer = future.get();
        ASSERT_TRUE(answer) << httplib::to_string(answer.error());
        ASSERT_TRUE(answer->status == 200 || answer->status == 503) << answer->status << " " << answer->body;
        if (answer->status == 503) {
            ++refused;
            EXPECT_EQ(answer->get_header_value("Retry-After"), "2");
            EXPECT_EQ(detail_of(answer), busy_detail);
        } else {
            ++served;
        }
    }
    bursting = false;
    const auto [polls, failures] = poller.get();
    EXPECT_GE(served, places);
    EXPECT_GE(refused, 1);
    EXPECT_GT(polls, 0);
    EXPECT_TRUE(failures.empty()) << failures.size() << " failed polls, first: " << failures.front();
}

TEST_F(ScriptedServer, ClientsThatVanishMidBodyOrMidAnswerGiveTheirPlacesBack) {
    for (int i = 0; i < 2; ++i) {
        RawConnection vanishing(port());
        ASSERT_TRUE(vanishing.send(request_head(port(), "/v1/speech", 1000) + "{\"text\":"));
    } // both closed mid-body
    for (int i = 0; i < 2; ++i) {
        RawConnection vanishing(port());
        const std::string body = synthesis("hold 300");
        ASSERT_TRUE(vanishing.send(request_head(port(), "/v1/speech", body.size()) + body));
    } // both closed before their answer
    ASSERT_TRUE(eventually([&] {
        auto first = std::async(std::launch::async, [&] { return post_json(port(), "/v1/speech", synthesis("hold 200")); });
        const auto second = post_json(port(), "/v1/speech", synthesis("hold 200"));
        const auto other = first.get();
        return second && other && second->status == 200 && other->status == 200;
    }, 5s)) << "both places are free again";
}

// Clients that send a request head byte by byte, a tenth of a second apart, until destroyed: half of them
// the head of a /health request, half that of a synthesis.
class HeadCrawlers {
public:
    HeadCrawlers(int port, int count) {
        for (int i = 0; i < count; ++i) m_connections.push_back(std::make_unique<RawConnection>(port));
        const std::string host = "Host: 127.0.0.1:" + std::to_string(port) + "\r\n";
        const std::string heads[] = {"GET /health HTTP/1.1\r\n" + host + "X-Slow: ",
                                     "POST /v1/speech HTTP/1.1\r\n" + host + "Content-Type: application/json\r\nX-Slow: "};
        m_dribbler = std::async(std::launch::async, [this, heads] {
            for (std::size_t i = 0; m_crawling; ++i) {
                for (std::size_t c = 0; c < m_connections.size(); ++c) {
                    const std::string& head = heads[c % 2];
                    m_connections[c]->send(std::string(1, i < head.size() ? head[i] : 'a'));
                }
                std::this_thread::sleep_for(100ms);
            }
        });
    }
    ~HeadCrawlers() {
        m_crawling = false;
        m_dribbler.get();
    }

    std::vector<std::unique_ptr<RawConnection>>& connections() { return m_connections; }

private:
    std::vector<std::unique_ptr<RawConnection>> m_connections;
    std::atomic<bool> m_crawling = true;
    std::future<void> m_dribbler;
};

// A connection waits for its head without holding a thread, so twenty clients sending their heads byte by
// byte (twice what the server once had threads for), for longer than the page waits, keep neither /health
// nor a synthesis from being answered.
TEST(PatientServer, HeadsSentByteByByteHoldNoHttpThread) {
    const ServerProcess server({"--jobs", "1", "--client-timeout", "60"}, ServerProcess::scripted_server_binary());
    HeadCrawlers crawlers(server.port(), 20);
    const auto light = health(server.port());
    ASSERT_TRUE(light) << httplib::to_string(light.error());
    EXPECT_EQ(light->status, 200);
    httplib::Client client("127.0.0.1", server.port());
    client.set_read_timeout(page_check_limit);
    const auto heavy = client.Post("/v1/speech", synthesis("hello"), "application/json");
    ASSERT_TRUE(heavy) << httplib::to_string(heavy.error());
    EXPECT_EQ(heavy->status, 200);
}

// A head that has partly arrived is waited for, not looked at again and again: while it waits, the server
// does next to nothing (a watch that spun on the bytes already there burnt a core per waiting client).
TEST(PatientServer, AnIncompleteHeadIsWaitedForWithoutSpinning) {
    const ServerProcess server({"--jobs", "1", "--client-timeout", "60"}, ServerProcess::scripted_server_binary());
    auto cpu_seconds = [&] {
        // utime and stime, the 14th and 15th fields of /proc/PID/stat, after the name in parentheses.
        std::ifstream stat("/proc/" + std::to_string(server.pid()) + "/stat");
        const std::string text((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
        std::istringstream fields(text.substr(text.rfind(')') + 2));
        std::string field;
        for (int i = 3; i < 14; ++i) fields >> field;
        long user = 0, system = 0;
        fields >> user >> system;
        return double(user + system) / double(sysconf(_SC_CLK_TCK));
    };
    RawConnection waiting(server.port());
    ASSERT_TRUE(waiting.send("GET /health HTTP/1.1\r\nHost: 127.0.0.1:" + std::to_string(server.port()) + "\r\n"));
    const double before = cpu_seconds();
    std::this_thread::sleep_for(2s);
    EXPECT_LT(cpu_seconds() - before, 0.5) << "CPU seconds spent while one head waited 2 s";
    // Once the rest of the head arrives, the request is answered.
    ASSERT_TRUE(waiting.send("Connection: close\r\n\r\n"));
    std::string answer;
    EXPECT_TRUE(waiting.closed_by_server_within(page_check_limit, &answer));
    EXPECT_TRUE(answer.starts_with("HTTP/1.1 200")) << answer;
}

TEST_F(ScriptedServer, SlowClientsAreCutOffAfterTheirBudget) {
    const auto budget = std::chrono::seconds(client_timeout_seconds);
    const auto slack = 3s;

    // Heads byte by byte: each connection is closed once the budget for its head is spent.
    {
        HeadCrawlers crawlers(port(), 20);
        for (auto& crawler : crawlers.connections()) EXPECT_TRUE(crawler->closed_by_server_within(budget + slack));
    }

    // A body that stops half-way: its connection is closed after the budget.
    RawConnection stalled(port());
    ASSERT_TRUE(stalled.send(request_head(port(), "/v1/speech", 1000) + "{\"text\":"));
    EXPECT_TRUE(stalled.closed_by_server_within(budget + slack));

    // An answer far larger than the socket buffers that nobody reads: the server gives up writing it once
    // the budget is spent, and the client finds only part of it.
    constexpr std::size_t wav_bytes = 32u << 20;
    RawConnection deaf(port());
    const std::string body = synthesis("big " + std::to_string(wav_bytes));
    ASSERT_TRUE(deaf.send(request_head(port(), "/v1/speech", body.size()) + body));
    ASSERT_TRUE(eventually([&] { return server->wait_for_log("POST /v1/speech 200", 0ms); }, 20s))
        << "the server gave up writing";
    std::string received;
    EXPECT_TRUE(deaf.closed_by_server_within(slack, &received));
    EXPECT_NE(received.find("HTTP/1.1 200"), std::string::npos);
    EXPECT_LT(received.size(), wav_bytes * 4 / 3);
}

// A request answered from its head keeps its connection for the next one, announced as 2 s of idle time;
// an idle connection is then closed after those 2 s.
TEST_F(ScriptedServer, AnIdleKeptAliveConnectionClosesAfterTwoSeconds) {
    RawConnection client(port());
    const std::string health_request = "GET /health HTTP/1.1\r\nHost: 127.0.0.1:" + std::to_string(port()) + "\r\n\r\n";
    // The scripted engines' health, whole, so that each answer is read to its end.
    const std::string scripted_engines = R"({"engines":[{"engine":"scripted","model":"scripted","state":"ready"}],"serving":"scripted"})";
    const std::string health_body =
        R"({"status":"ok","synthesis":)" + scripted_engines + R"(,"transcription":)" + scripted_engines + "}";
    for (int request = 0; request < 2; ++request) {
        ASSERT_TRUE(client.send(health_request)) << request;
        const std::string answer = client.receive_until(health_body, page_check_limit);
        EXPECT_TRUE(answer.starts_with("HTTP/1.1 200")) << answer;
        EXPECT_NE(answer.find("Keep-Alive: timeout=2\r\n"), std::string::npos) << answer;
    }
    const auto answered = Clock::now();
    std::this_thread::sleep_for(1s);
    EXPECT_FALSE(client.closed_by_server()) << "kept for the next request";
    EXPECT_TRUE(client.closed_by_server_within(3s)) << "closed once idle for 2 s";
    EXPECT_GE(Clock::now() - answered, 1900ms);
}

// Heads that are not HTTP, or too long, get a JSON error and the connection closes.
TEST_F(ScriptedServer, MalformedOrOverlongHeadsGetAnErrorAndTheConnectionCloses) {
    struct Case {
        std::string head;
        std::string status_line;
        std::string detail;
    };
    const std::vector<Case> cases{
        {"NOT HTTP AT ALL\r\n\r\n", "HTTP/1.1 400", "Malformed HTTP request"},
        {"GET /health HTTP/1.1\r\nHost: 127.0.0.1\r\nX-Long: " + std::string(70 * 1024, 'a') + "\r\n\r\n", "HTTP/1.1 431",
         "The request head is larger than 64 KiB"},
    };
    for (const auto& [head, status_line, detail] : cases) {
        RawConnection client(port());
        client.send(head);
        std::string answer;
        EXPECT_TRUE(client.closed_by_server_within(page_check_limit, &answer)) << status_line;
        EXPECT_TRUE(answer.starts_with(status_line)) << answer;
        EXPECT_NE(answer.find("Content-Type: application/json"), std::string::npos) << answer;
        EXPECT_NE(answer.find(detail), std::string::npos) << answer;
    }
}

// The cap on connections the server holds, from its "listening" line ("at most N connections held").
std::size_t most_connections_of(ServerProcess& server) {
    const std::regex held("at most ([0-9]+) connections held");
    for (const auto& line : server.log_lines())
        if (std::smatch match; std::regex_search(line, match, held)) return std::stoul(match[1]);
    throw std::runtime_error("the server did not tell its cap on connections");
}

// Three times as many connections as the server may hold (its descriptor limit is set low here), each idle
// with half a request head: the server lets the oldest go first and keeps the newest, never refusing a new
// client, and /health and a synthesis are still answered. (bench: the same with tens of thousands.)
TEST(FloodedServer, IdleConnectionsBeyondItsCapCostTheOldestOfThemNotNewClients) {
    ServerProcess server({"--jobs", "1", "--client-timeout", "60"}, ServerProcess::scripted_server_binary(), 512);
    const std::size_t most = most_connections_of(server);
    ASSERT_LT(most, 512u);
    const std::size_t flood = 3 * most;
    const std::string half_head = "GET /health HTTP/1.1\r\nHost: 127.0.0.1:" + std::to_string(server.port()) + "\r\nX-Ha";
    std::vector<std::unique_ptr<RawConnection>> connections;
    for (std::size_t i = 0; i < flood; ++i) {
        connections.push_back(std::make_unique<RawConnection>(server.port()));
        connections.back()->send(half_head);
    }
    const auto closed_count = [&] {
        return std::count_if(connections.begin(), connections.end(), [](const auto& c) { return c->closed_by_server(); });
    };
    ASSERT_TRUE(eventually([&] { return std::size_t(closed_count()) >= flood - most; }, 10s))
        << closed_count() << " of " << flood << " closed, the server holds at most " << most;

    const auto light = health(server.port());
    ASSERT_TRUE(light) << httplib::to_string(light.error());
    EXPECT_EQ(light->status, 200);
    const auto heavy = post_json(server.port(), "/v1/speech", synthesis("hello"));
    ASSERT_TRUE(heavy) << httplib::to_string(heavy.error());
    EXPECT_TRUE(heavy->status == 200 || heavy->status == 503) << heavy->status;

    // The closed ones are the oldest: every connection before the first still open was closed, none after.
    std::size_t first_open = 0;
    while (first_open < flood && connections[first_open]->closed_by_server()) ++first_open;
    EXPECT_GE(first_open, flood - most);
    EXPECT_LE(first_open, flood - most + 4) << "only as many closed as the probes needed room for";
    for (std::size_t i = first_open; i < flood; ++i) ASSERT_FALSE(connections[i]->closed_by_server()) << "connection " << i;
    // The newest connection is served once its head is whole.
    auto& newest = *connections.back();
    ASSERT_TRUE(newest.send("lf: yes\r\nConnection: close\r\n\r\n"));
    std::string answer;
    EXPECT_TRUE(newest.closed_by_server_within(page_check_limit, &answer));
    EXPECT_TRUE(answer.starts_with("HTTP/1.1 200")) << answer;
}

// A thousand requests one after another, of every kind, leave the server's descriptors and memory where they
// were. (The real server analyses its base voices in the background after start-up, which would blur the
// memory figure; the HTTP side is the same.)
TEST_F(ScriptedServer, AThousandRequestsLeaveNoDescriptorsOrMemoryBehind) {
    const std::filesystem::path proc = "/proc/" + std::to_string(server->pid());
    auto descriptors = [&] {
        return std::distance(std::filesystem::directory_iterator(proc / "fd"), std::filesystem::directory_iterator{});
    };
    auto resident_kib = [&] {
        std::ifstream status(proc / "status");
        std::string line;
        while (std::getline(status, line))
            if (line.rfind("VmRSS:", 0) == 0) return std::stol(line.substr(6));
        return 0L;
    };
    auto one_request = [&](int i) {
        httplib::Client client("127.0.0.1", port());
        switch (i % 6) {
        case 0: return client.Get("/health")->status == 200;
        case 1: return client.Get("/v1/asr/status")->status == 200;
        case 2: return client.Post("/v1/speech", "{\"text\": ", "application/json")->status == 400;
        case 3: return client.Post("/v1/speech", "{}", "text/plain")->status == 415;
        case 4: return client.Post("/v1/speech", synthesis("hello"), "application/json")->status == 200;
        default: return client.Get("/health", {{"Origin", "http://evil.example"}})->status == 403;
        }
    };
    // The first round touches the job thread and the allocator's pools for the first time.
    for (int i = 0; i < 1000; ++i) ASSERT_TRUE(one_request(i)) << i;
    ASSERT_TRUE(eventually([&] { return descriptors() > 0; }, 1s));
    const auto descriptors_before = descriptors();
    const long memory_before = resident_kib();
    for (int i = 0; i < 1000; ++i) ASSERT_TRUE(one_request(i)) << i;
    EXPECT_TRUE(eventually([&] { return descriptors() <= descriptors_before; }, 5s))
        << descriptors() << " descriptors open, " << descriptors_before << " before";
#ifndef __SANITIZE_ADDRESS__
    EXPECT_LT(resident_kib() - memory_before, 4096) << "resident memory grew from " << memory_before << " KiB";
#else
    // AddressSanitizer keeps freed memory in quarantine, so the resident size grows without a leak there;
    // leaks in that build are LeakSanitizer's to report when the server exits.
    static_cast<void>(resident_kib);
    static_cast<void>(memory_before);
#endif
}

} // namespace
} // namespace corvina::speech
