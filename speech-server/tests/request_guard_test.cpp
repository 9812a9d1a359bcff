/*
 * Feeds request headers straight to the guard, with no socket, and checks which are let through
 * and how a refusal is worded. A guard is built from a CorsPolicy, the bound address, extra host
 * names and the port, and every expectation rests on those four. An empty result from refusal()
 * means served; otherwise it carries a status and a JSON text whose "detail" is searched for a
 * phrase.
 */
#include "http/request_guard.hpp"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

namespace corvina::speech {
namespace {

TEST(RequestGuard, ServesOnlyRequestsForThisServerFromAllowedOriginsWithJsonBodies) {
    const CorsPolicy cors({"corvina://localhost", "http://localhost:5173"});
    // The port takes part in the match: with 8014 here "localhost:8014" is served, while
    // "localhost:8015" and a bare "localhost" get 403.
    const RequestGuard guard(cors, "127.0.0.1", {"speech.lan"}, 8014);
    const std::string json = "application/json";

    struct Case {
        RequestHeaders request;
        int status; // 0: served
        std::string detail_part;
    };
    // A missing Host is served but an empty one is refused, so nullopt and "" must stay distinct.
    // The text/plain POST from a foreign origin expects 403 and not 415: the origin is judged
    // before the content type.
    const std::vector<Case> cases{
        {{"GET", "127.0.0.1:8014", "corvina://localhost", std::nullopt}, 0, ""},
        {{"GET", "localhost:8014", std::nullopt, std::nullopt}, 0, ""},
        {{"GET", "LocalHost:8014", std::nullopt, std::nullopt}, 0, ""},
        {{"GET", "[::1]:8014", std::nullopt, std::nullopt}, 0, ""},
        {{"GET", "speech.lan:8014", "http://localhost:5173", std::nullopt}, 0, ""},
        {{"GET", std::nullopt, std::nullopt, std::nullopt}, 0, ""},
        {{"POST", "127.0.0.1:8014", "corvina://localhost", "application/json"}, 0, ""},
        {{"POST", "127.0.0.1:8014", std::nullopt, "Application/JSON; charset=utf-8"}, 0, ""},
        {{"OPTIONS", "127.0.0.1:8014", "corvina://localhost", std::nullopt}, 0, ""},

        {{"GET", "evil.example:8014", std::nullopt, std::nullopt}, 403, "Host \"evil.example:8014\""},
        {{"GET", "localhost:8015", std::nullopt, std::nullopt}, 403, "Host \"localhost:8015\""},
        {{"GET", "localhost", std::nullopt, std::nullopt}, 403, "Host \"localhost\""},
        {{"GET", "127.0.0.1:8014.evil.example", std::nullopt, std::nullopt}, 403, "--allow-host"},
        {{"GET", "[::1]", std::nullopt, std::nullopt}, 403, "Host \"[::1]\""},
        {{"GET", "", std::nullopt, std::nullopt}, 403, "Host \"\""},
        {{"GET", "127.0.0.1:8014", "http://evil.example", std::nullopt}, 403, "Origin \"http://evil.example\""},
        {{"OPTIONS", "127.0.0.1:8014", "null", std::nullopt}, 403, "--allow-origin"},
        {{"POST", "127.0.0.1:8014", "http://evil.example", "text/plain"}, 403, "Origin \"http://evil.example\""},
        {{"POST", "127.0.0.1:8014", "corvina://localhost", "text/plain"}, 415, "Content-Type: application/json"},
        {{"POST", "127.0.0.1:8014", std::nullopt, std::nullopt}, 415, "Content-Type: application/json"},
        {{"POST", "127.0.0.1:8014", std::nullopt, "application/jsonp"}, 415, "Content-Type: application/json"},
    };
    for (const auto& [request, status, detail_part] : cases) {
        const std::string what = std::string(request.method) + " host " + std::string(request.host.value_or("(none)")) +
                                 " origin " + std::string(request.origin.value_or("(none)")) + " type " +
                                 std::string(request.content_type.value_or("(none)"));
        const auto refusal = guard.refusal(request);
        if (status == 0) {
            // The message is evaluated only when the expectation fails, which is when `refusal`
            // holds a value, so an empty one is not dereferenced.
            EXPECT_FALSE(refusal) << what << ": " << refusal->json;
            continue;
        }
        ASSERT_TRUE(refusal) << what;
        EXPECT_EQ(code_of(refusal->status), status) << what;
        const auto body = nlohmann::json::parse(refusal->json);
        EXPECT_NE(body.at("detail").get<std::string>().find(detail_part), std::string::npos) << what << ": " << refusal->json;
    }
}

TEST(RequestGuard, AcceptsTheBoundAddressAndAPortlessHostOnPort80) {
    const CorsPolicy cors({"corvina://localhost"});
    EXPECT_FALSE(RequestGuard(cors, "192.168.1.20", {}, 8000).refusal({"GET", "192.168.1.20:8000", std::nullopt, std::nullopt}));
    // The address is configured bare, but a Host header wraps IPv6 in brackets, so the guard has
    // to match the two spellings.
    EXPECT_FALSE(RequestGuard(cors, "::1", {}, 8000).refusal({"GET", "[::1]:8000", std::nullopt, std::nullopt}));
    // 80 is the default port of HTTP, which clients leave out of Host.
    EXPECT_FALSE(RequestGuard(cors, "127.0.0.1", {}, 80).refusal({"GET", "localhost", std::nullopt, std::nullopt}));
    // The same Host as in the first check, refused because this guard is bound to another address.
    EXPECT_TRUE(RequestGuard(cors, "127.0.0.1", {}, 8000).refusal({"GET", "192.168.1.20:8000", std::nullopt, std::nullopt}));
}

} // namespace
} // namespace corvina::speech
