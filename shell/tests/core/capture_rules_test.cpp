/*
 * Tests the rule that decides who may capture: a table of requests runs through `capture_allowed`,
 * and a mismatch prints the whole request.
 */
#include "core/capture_rules.hpp"

#include <gtest/gtest.h>

namespace corvina {
namespace {

TEST(CaptureAllowed, OnlyTheMicrophoneForTheOwnPage) {
    struct Case {
        CaptureRequest request;
        bool allowed;
    };
    // The flags are microphone, camera and screen, in that order. A request is granted or refused
    // as a whole: microphone plus camera is refused although the microphone alone would pass. The
    // two look-alike hosts begin with the own origin's text, so a bare prefix comparison would let
    // them in.
    const Case cases[] = {
        {{"corvina://localhost/index.html", true, false, false}, true},
        {{"corvina://localhost/", true, false, false}, true},
        {{"corvina://localhost/index.html", true, true, false}, false},
        {{"corvina://localhost/index.html", false, true, false}, false},
        {{"corvina://localhost/index.html", true, false, true}, false},
        {{"corvina://localhost/index.html", false, false, true}, false},
        {{"corvina://localhost/index.html", false, false, false}, false},
        {{"corvina://localhostevil/index.html", true, false, false}, false},
        {{"corvina://localhost.evil/", true, false, false}, false},
        {{"http://127.0.0.1:8000/", true, false, false}, false},
        {{"about:blank", true, false, false}, false},
        {{"", true, false, false}, false},
    };
    for (const auto& [request, allowed] : cases) {
        EXPECT_EQ(capture_allowed(request), allowed)
            << request.page_address << " microphone " << request.microphone << " camera " << request.camera
            << " screen " << request.screen;
    }
}

} // namespace
} // namespace corvina
