// The page in the real window: where it comes from, what its own origin answers, and what its requests to
// another origin carry.
#include <gtest/gtest.h>

#include <string>

#include "automated_application.hpp"
#include "core/app_config.hpp"

namespace corvina::testing {
namespace {

// Runs scripts in the application's page with in_page and compares the JSON they return with
// expected values. The tests of the own origin need only what the page can see of itself and its
// fetches. The cross-origin test also reads the recording server's list, because a script sees
// neither the Origin header it sends nor its preflight. There the fetches must finish before the
// list is read.
TEST(ServedPage, IsTheIndexPageOfTheOwnOriginFillingTheWindow) {
    const auto page = in_page(R"js(
        return {href: location.href, origin: location.origin, title: document.title,
                width: innerWidth, height: innerHeight};
    )js");
    EXPECT_EQ(page["href"], std::string(own_origin) + "/index.html");
    EXPECT_EQ(page["origin"], own_origin);
    EXPECT_EQ(page["title"], "Corvina");
    // innerWidth and innerHeight measure the page's viewport in CSS pixels, so equality with the
    // configured inner size means that nothing in the window takes room from the page.
    EXPECT_EQ(page["width"], app_config.main_window.inner_size.width);
    EXPECT_EQ(page["height"], app_config.main_window.inner_size.height);
}

struct OwnOriginRequest {
    const char* path;
    const char* method;
};

class OwnOriginAnswer : public ::testing::TestWithParam<OwnOriginRequest> {};

// Every address of the own origin, whatever the method, is answered with the index page and exactly the two
// headers of the page store, as the page's script sees them.
TEST_P(OwnOriginAnswer, IsTheIndexPageWithItsTwoHeaders) {
    // The index page is fetched first as the reference text for the comparison. The body stays
    // undefined for GET, since fetch rejects a GET request that has one.
    const auto answer = in_page(R"js(
        const [path, method] = arguments;
        const index = await (await fetch('/index.html')).text();
        const response = await fetch(path, {method, body: method === 'POST' ? '{"text":"x"}' : undefined});
        return {status: response.status, headers: [...response.headers], same: (await response.text()) === index,
                length: index.length};
    )js",
                                {GetParam().path, GetParam().method});
    EXPECT_EQ(answer["status"], 200) << answer;
    EXPECT_EQ(answer["same"], true) << answer;
    // Guards the comparison above: two empty bodies would also be the same.
    EXPECT_GT(answer["length"], 1000) << answer;
    // A script iterates response headers with lower-case names in sorted order, so the whole list
    // can be compared at once, and one header more or less fails the test.
    const auto expected_headers = nlohmann::json::array({nlohmann::json::array({"access-control-allow-origin", own_origin}),
                                                         nlohmann::json::array({"content-type", "text/html"})});
    EXPECT_EQ(answer["headers"], expected_headers);
}

// In the second address %69 is the letter i, so it decodes to /index.html with a query. The last
// two name no page at all.
INSTANTIATE_TEST_SUITE_P(Addresses, OwnOriginAnswer,
                         ::testing::Values(OwnOriginRequest{"/", "GET"}, OwnOriginRequest{"/%69ndex.html?x=1", "GET"},
                                           OwnOriginRequest{"/health", "GET"},
                                           OwnOriginRequest{"/v1/speech", "POST"}));

TEST(CrossOriginRequest, CarriesTheOwnOriginAndIsPreflightedForJson) {
    auto& application = automated_application();
    // The first fetch is a simple request and goes out directly. The second has the content type
    // application/json, which CORS does not allow without asking, so the browser sends OPTIONS
    // first.
    const auto answers = in_page(R"js(
        const [plain, json] = arguments;
        const first = await fetch(plain);
        const second = await fetch(json, {method: 'POST', headers: {'Content-Type': 'application/json'},
                                          body: '{"text":"hello"}'});
        return [first.status, second.status];
    )js",
                                 {application.server.address("/plain"), application.server.address("/json")});
    EXPECT_EQ(answers, nlohmann::json({200, 200}));

    // The checks inside the loop run only for requests that match, so these flags make a missing
    // request fail too.
    bool plain_seen = false;
    bool preflight_seen = false;
    bool post_seen = false;
    for (const auto& request : application.server.requests()) {
        if (request.path == "/plain" && request.method == "GET") {
            plain_seen = true;
            EXPECT_EQ(request.origin, own_origin);
        } else if (request.path == "/json" && request.method == "OPTIONS") {
            preflight_seen = true;
            EXPECT_EQ(request.origin, own_origin);
            EXPECT_EQ(request.access_control_method, "POST");
        } else if (request.path == "/json" && request.method == "POST") {
            // The list is in order of arrival, so the flag is already set here if the OPTIONS
            // request came first.
            EXPECT_TRUE(preflight_seen) << "the POST came before its preflight";
            post_seen = true;
            EXPECT_EQ(request.origin, own_origin);
        }
    }
    EXPECT_TRUE(plain_seen);
    EXPECT_TRUE(preflight_seen);
    EXPECT_TRUE(post_seen);
}

// The other desktops' families that lead the page's font list show, on this desktop, the face the whole list
// shows: each is measured alone before serif, which a family the engine passes on would fall through to. (Newer
// WebKitGTK resolves -apple-system and system-ui without asking fontconfig by name; these two it always asks.)
TEST(PageFonts, OtherDesktopsFamiliesShowThePagesFace) {
    const auto widths = in_page(R"js(
        const probe = document.createElement('span');
        probe.textContent = 'Voice cloning, quickly: 0123456789 WWW iii';
        probe.style.cssText = 'position: absolute; font-size: 40px; white-space: nowrap';
        document.body.append(probe);
        const width = (family) => { probe.style.fontFamily = family; return probe.getBoundingClientRect().width; };
        const widths = {page: width(getComputedStyle(document.body).fontFamily), serif: width('serif'),
                        unknown: width('"No Such Family", serif'), blink: width('BlinkMacSystemFont, serif'),
                        segoe: width('"Segoe UI", serif')};
        probe.remove();
        return widths;
    )js");
    ASSERT_EQ(widths["unknown"], widths["serif"]) << widths;
    ASSERT_NE(widths["page"], widths["serif"]) << "the measure cannot tell the faces apart: " << widths;
    EXPECT_EQ(widths["blink"], widths["page"]) << widths;
    EXPECT_EQ(widths["segoe"], widths["page"]) << widths;
}

} // namespace
} // namespace corvina::testing
