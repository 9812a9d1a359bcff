/*
 * Checks which addresses the web view may navigate to. Each table row pairs an address with the
 * expected answer, and the one test compares it with is_allowed_navigation().
 */
#include "core/navigation.hpp"

#include <gtest/gtest.h>

#include <ostream>
#include <string_view>

namespace {

struct Case {
    std::string_view address;
    bool allowed;
};

// Names the case by its address in test listings.
void PrintTo(const Case& address_case, std::ostream* out) {
    *out << '"' << address_case.address << '"';
}

class NavigationRule : public testing::TestWithParam<Case> {};

TEST_P(NavigationRule, KeepsTheViewOnTheOwnOrigin) {
    EXPECT_EQ(corvina::is_allowed_navigation(GetParam().address), GetParam().allowed) << GetParam().address;
}

INSTANTIATE_TEST_SUITE_P(
    Addresses, NavigationRule,
    testing::Values(Case{"corvina://localhost/index.html", true}, Case{"corvina://localhost", true},
                    Case{"corvina://localhost/", true}, Case{"corvina://localhost/x?y=1#z", true},
                    Case{"blob:corvina://localhost/0b9c5e3a-2c1d-4b7e-9a55-0f4c1a2b3c4d", true},
                    Case{"about:blank", true},
                    // Elsewhere: other schemes, hosts, ports, look-alikes and object URLs of other origins.
                    Case{"http://127.0.0.1:8000/", false}, Case{"https://example.com/", false},
                    Case{"file:///home/user/voice.wav", false}, Case{"corvina://localhostevil/", false},
                    Case{"corvina://localhost:8080/", false}, Case{"corvina://other/index.html", false},
                    Case{"blob:http://127.0.0.1:8000/0b9c", false}, Case{"blob:blob:corvina://localhost/x", false},
                    Case{"about:srcdoc", false}, Case{"about:blank#x", false},
                    Case{"data:text/html,<p>x</p>", false}, Case{"javascript:alert(1)", false},
                    Case{"", false}));

} // namespace
