/*
 * Checks two decisions made on the raw bytes of a request before any full parsing: where the head
 * ends, and whether the head alone is enough to answer. The first yields a length or nothing while
 * the blank line is still missing. The second takes a complete head and looks at its method and at
 * the headers that announce a body.
 */
#include "http/request_head.hpp"

#include <gtest/gtest.h>

namespace corvina::speech {
namespace {

TEST(RequestHead, IsCompleteAtItsBlankLine) {
    struct Case {
        const char* bytes;
        std::optional<std::size_t> length;
    };
    // The length includes the blank line: 20 characters and CRLF, 7 and CRLF, then CRLF make 22 +
    // 9 + 2 = 33. With bare line feeds it is 21 + 8 + 1 = 30.
    for (const auto& [bytes, length] : std::initializer_list<Case>{
             {"GET /health HTTP/1.1\r\nHost: a\r\n\r\n", 33},
             {"GET /health HTTP/1.1\r\nHost: a\r\n\r\n{\"text\":", 33}, // a body after the head is not counted
             {"GET /health HTTP/1.1\nHost: a\n\n", 30},
             {"GET /health HTTP/1.1\r\nHost: a\r\n", std::nullopt},
             {"GET /health HTTP/1.1\r\nHo", std::nullopt},
             {"", std::nullopt},
         })
        EXPECT_EQ(complete_head_length(bytes), length) << bytes;
}

TEST(RequestHead, OnlyBodilessReadingRequestsAreAnsweredFromTheirHead) {
    struct Case {
        const char* head;
        bool light;
    };
    // A Content-Length of 0 still means no body, and X-Content-Length is a different header that
    // must not match by its ending. Header names, and here the method too, are compared without
    // regard to case. A POST is never light, even when it announces no body.
    for (const auto& [head, light] : std::initializer_list<Case>{
             {"GET /health HTTP/1.1\r\nHost: a\r\n\r\n", true},
             {"OPTIONS /v1/speech HTTP/1.1\r\nAccess-Control-Request-Method: POST\r\n\r\n", true},
             {"HEAD / HTTP/1.1\r\n\r\n", true},
             {"get /health HTTP/1.1\r\n\r\n", true},
             {"GET /health HTTP/1.1\r\nContent-Length: 0\r\n\r\n", true},
             {"GET /health HTTP/1.1\r\nX-Content-Length: 9\r\n\r\n", true},
             {"GET /health HTTP/1.1\r\ncontent-length:  12 \r\n\r\n", false},
             {"GET /health HTTP/1.1\r\nTransfer-Encoding: chunked\r\n\r\n", false},
             {"POST /v1/speech HTTP/1.1\r\nContent-Length: 2\r\n\r\n", false},
             {"POST /v1/speech HTTP/1.1\r\n\r\n", false},
             {"DELETE /x HTTP/1.1\r\n\r\n", false},
             {"BREW /pot HTTP/1.1\r\n\r\n", false},
         })
        EXPECT_EQ(answered_from_head(head), light) << head;
}

} // namespace
} // namespace corvina::speech
