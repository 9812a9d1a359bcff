/*
 * Checks how a method and a target are sorted into kinds of work, with the query cut off first by
 * path_of. A POST to one of the two working endpoints is heavy and also carries which endpoint it
 * is for. Combinations that fit no route come out as Unknown.
 */
#include "http/request_route.hpp"

#include <gtest/gtest.h>

namespace corvina::speech {
namespace {

TEST(RequestRoute, OnlyTheTwoPostsAreHeavyAndTheReadingRequestsAreLight) {
    using enum Route::Kind;
    struct Case {
        const char* method;
        const char* target;
        Route::Kind kind;
    };
    // OPTIONS is a preflight on whatever path it names, while the other methods must fit their
    // path. The method is compared exactly, so "get" is Unknown here although answered_from_head
    // accepts it.
    for (const auto& [method, target, kind] : std::initializer_list<Case>{
             {"GET", "/health", Health},
             {"HEAD", "/health", Health},
             {"GET", "/health?probe=1", Health},
             {"GET", "/v1/asr/status", AsrStatus},
             {"OPTIONS", "/v1/speech", Preflight},
             {"OPTIONS", "/anything", Preflight},
             {"POST", "/v1/speech", Heavy},
             {"POST", "/v1/transcribe", Heavy},
             {"POST", "/health", Unknown},
             {"PUT", "/v1/speech", Unknown},
             {"GET", "/v1/speech", Unknown},
             {"get", "/health", Unknown},
             {"BREW", "/pot", Unknown},
             {"GET", "/v2/anything", Unknown},
         })
        EXPECT_EQ(route_of(method, path_of(target)).kind, kind) << method << " " << target;
    // Both routes are Heavy, so the kind alone cannot tell them apart and the endpoint has to.
    EXPECT_EQ(route_of("POST", "/v1/transcribe").endpoint, HeavyEndpoint::Transcribe);
    EXPECT_EQ(route_of("POST", "/v1/speech").endpoint, HeavyEndpoint::Speech);
}

TEST(RequestRoute, ThePathLeavesOutTheQuery) {
    // The cut is at the first question mark. A search from the end would leave "/v1/speech?a=b"
    // here.
    EXPECT_EQ(path_of("/v1/speech?a=b?c"), "/v1/speech");
    EXPECT_EQ(path_of("/health"), "/health");
    EXPECT_EQ(path_of(""), "");
}

} // namespace
} // namespace corvina::speech
