/*
 * Checks the CORS headers that a policy with two allowed origins gives, for plain answers and for
 * preflights. Both kinds are read through one helper that turns a missing header into a marker
 * text, so absence can be compared like a value.
 */
#include "http/cors_policy.hpp"

#include <gtest/gtest.h>

namespace corvina::speech {
namespace {

// Returns the first match and compares names case-sensitively; the marker keeps a missing header
// apart from an empty one.
std::string header(const HeaderList& headers, const std::string& name) {
    for (const auto& [key, value] : headers)
        if (key == name) return value;
    return "(absent)";
}

const CorsPolicy policy({"corvina://localhost", "http://localhost:5173"});

TEST(CorsPolicy, NamesAnAllowedOriginAndOnlyThat) {
    struct Case {
        std::string origin;
        std::string allow_origin;
    };
    // The refused origins differ by port or only begin with an allowed one, so a prefix match
    // would fail here.
    for (const auto& [origin, allow_origin] : std::vector<Case>{{"corvina://localhost", "corvina://localhost"},
                                                                {"http://localhost:5173", "http://localhost:5173"},
                                                                {"http://localhost:5174", "(absent)"},
                                                                {"corvina://localhost.evil", "(absent)"},
                                                                {"null", "(absent)"},
                                                                {"", "(absent)"}}) {
        const auto headers = policy.answer_headers(origin);
        EXPECT_EQ(header(headers, "Access-Control-Allow-Origin"), allow_origin) << origin;
        // Expected for refused origins too: otherwise a cache could reuse an answer without the
        // allowing header for an origin that is allowed.
        EXPECT_EQ(header(headers, "Vary"), "Origin") << origin;
    }
}

TEST(CorsPolicy, PreflightAllowsTheMethodsAndTheRequestedHeaders) {
    const auto headers = policy.preflight_headers("corvina://localhost", "content-type");
    EXPECT_EQ(header(headers, "Access-Control-Allow-Origin"), "corvina://localhost");
    EXPECT_EQ(header(headers, "Access-Control-Allow-Methods"), "GET, POST, OPTIONS");
    EXPECT_EQ(header(headers, "Access-Control-Allow-Headers"), "content-type");
    EXPECT_NE(header(headers, "Access-Control-Max-Age"), "(absent)");
    // A preflight that names no headers still gets Content-Type allowed.
    EXPECT_EQ(header(policy.preflight_headers("corvina://localhost", ""), "Access-Control-Allow-Headers"), "Content-Type");
}

TEST(CorsPolicy, PreflightFromAnotherOriginAllowsNothing) {
    const auto headers = policy.preflight_headers("http://attacker.example", "content-type");
    EXPECT_EQ(header(headers, "Access-Control-Allow-Origin"), "(absent)");
    EXPECT_EQ(header(headers, "Access-Control-Allow-Methods"), "(absent)");
    EXPECT_EQ(header(headers, "Access-Control-Allow-Headers"), "(absent)");
}

} // namespace
} // namespace corvina::speech
