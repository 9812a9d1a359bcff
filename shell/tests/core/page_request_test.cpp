/*
 * Tests how a request address becomes a response, from the address's parsing to the status, body
 * and headers. The tests build a small page store, or take the embedded one, and pass it to
 * `answer_page_request` with a fixed media type table, so the system's own type database has no
 * influence. The first test shows which page answers, the second makes every lookup fail so that
 * the resolved path shows in the error text, and the third covers the pages built into the
 * program.
 */
#include "core/page_request.hpp"

#include <gtest/gtest.h>

#include "table_media_types.hpp"
#include "test_pages.hpp"

namespace corvina {
namespace {

using testing::TestPages;
using Headers = std::vector<std::pair<std::string, std::string>>;

// The bodies all differ, so comparing the body is enough to tell which page answered.
constexpr std::string_view index_page = "<!DOCTYPE html><title>Corvina</title>";
constexpr std::string_view about_page = "<!doctype html><p>about</p>";
constexpr std::string_view docs_page = "<html><p>docs</p></html>";
constexpr std::string_view style_sheet = "body { color: red }";
constexpr std::string_view accented_text = "une voix";

// The set has a page for each way of being found: by its exact name, by adding ".html" (about) and
// by adding "/index.html" (docs). The last name is spelled in UTF-8 bytes, to be matched by a
// percent-encoded address.
TestPages sample_pages() {
    TestPages pages;
    pages.add("/index.html", index_page)
        .add("/about.html", about_page)
        .add("/docs/index.html", docs_page)
        .add("/style.css", style_sheet)
        .add("/voix \xC3\xA9t\xC3\xA9.txt", accented_text);
    return pages;
}

// Only what varies is a column; the status and the allowed origin are the same for all the cases.
struct PageCase {
    std::string_view uri;
    std::string_view body;
    std::string_view content_type;
};

// An address that matches no page still gets the index page with status 200, not a 404:
// "/style.css.map" is answered with HTML. For "/docs/" the trailing slash goes, "docs.html" is not
// there, and "docs/index.html" answers.
TEST(AnswerPageRequest, FindsThePageOrFallsBack) {
    const PageCase cases[] = {
        {"corvina://localhost/index.html", index_page, "text/html"},
        {"corvina://localhost/", index_page, "text/html"},
        {"corvina://localhost", index_page, "text/html"},
        {"corvina://localhost/index.html?x=1", index_page, "text/html"},
        {"corvina://localhost/index.html#top", index_page, "text/html"},
        {"corvina://localhost/%69ndex.html", index_page, "text/html"},
        {"corvina://localhost/health", index_page, "text/html"},
        {"corvina://localhost/v1/speech", index_page, "text/html"},
        {"corvina://localhost/style.css.map", index_page, "text/html"},
        // P.html, then P/index.html
        {"corvina://localhost/about", about_page, "text/html"},
        {"corvina://localhost/about/", about_page, "text/html"},
        {"corvina://localhost/abo%75t?q#f", about_page, "text/html"},
        {"corvina://localhost//about", about_page, "text/html"},
        {"corvina://localhost/docs", docs_page, "text/html"},
        {"corvina://localhost/docs/", docs_page, "text/html"},
        {"corvina://localhost/style.css", style_sheet, "text/css"},
        {"corvina://localhost/style.css?v=2", style_sheet, "text/css"},
        {"corvina://localhost/voix%20%C3%A9t%C3%A9.txt", accented_text, "text/plain"},
        // Another host, a look-alike origin or another scheme: the path counts as empty.
        {"corvina://otherhost/about", index_page, "text/html"},
        {"corvina://localhostevil/about", index_page, "text/html"},
        {"corvina://localhost.evil/about", index_page, "text/html"},
        {"corvina://localhost:8080/about", index_page, "text/html"},
        {"corvina://localhost@evil/about", index_page, "text/html"},
        {"http://localhost/about", index_page, "text/html"},
        {"https://example.com/corvina://localhost/about", index_page, "text/html"},
        {"", index_page, "text/html"},
    };
    const auto pages = sample_pages();
    const auto store = pages.store();
    const testing::TableMediaTypes database;
    for (const auto& [uri, body, content_type] : cases) {
        const auto response = answer_page_request(store, uri, database);
        EXPECT_EQ(response.status, 200) << uri;
        EXPECT_EQ(response.body, body) << uri;
        // Headers are compared as an ordered list, so swapping the two, or adding a third, fails
        // the test.
        const Headers expected{{"Access-Control-Allow-Origin", "corvina://localhost"},
                               {"Content-Type", std::string(content_type)}};
        EXPECT_EQ(response.headers, expected) << uri;
    }
}

// With an index page that does not decompress, every answer is the error response, which shows P.
TEST(AnswerPageRequest, ResolvesTheRequestPath) {
    // The query or fragment is cut first, then the leading slash and at most one trailing slash
    // go, then escapes are decoded; an empty path becomes "index.html". So "/health//" gives
    // "health/" and "//health" gives "/health". Malformed escapes such as "%zz" stay as written.
    // Bytes that are not valid UTF-8 become U+FFFD (EF BF BD): the cut-off sequence E2 82 gives
    // one, C0 AF two, and the surrogate ED A0 80 three. The "%00" case needs an explicit length,
    // since a plain literal would end at the null byte.
    const std::pair<std::string_view, std::string_view> cases[] = {
        {"corvina://localhost/index.html", "index.html"},
        {"corvina://localhost", "index.html"},
        {"corvina://localhost/", "index.html"},
        {"corvina://localhost?x=1", "index.html"},
        {"corvina://localhost#/health", "index.html"},
        {"corvina://localhost/health", "health"},
        {"corvina://localhost/health/", "health"},
        {"corvina://localhost/health//", "health/"},
        {"corvina://localhost//health", "/health"},
        {"corvina://localhost/a/b?x=1/c#d", "a/b"},
        {"corvina://localhost/a#frag?x", "a"},
        {"corvina://localhost/%69ndex.html", "index.html"},
        {"corvina://localhost/caf%C3%A9", "caf\xC3\xA9"},
        {"corvina://localhost/caf%c3%a9", "caf\xC3\xA9"},
        {"corvina://localhost/a%20b", "a b"},
        {"corvina://localhost/a%2F", "a/"},  // decoding comes after the trailing "/" is removed
        {"corvina://localhost/%2Fa", "/a"},
        {"corvina://localhost/100%", "100%"},
        {"corvina://localhost/%zz%4", "%zz%4"},
        {"corvina://localhost/%FF", "\xEF\xBF\xBD"},
        {"corvina://localhost/%E2%82x", "\xEF\xBF\xBDx"},
        {"corvina://localhost/%C0%AF", "\xEF\xBF\xBD\xEF\xBF\xBD"},
        {"corvina://localhost/%ED%A0%80", "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD"},
        {"corvina://localhost/%00", std::string_view("\0", 1)},
        {"corvina://otherhost/health", "index.html"},
        {"corvina://localhostevil/health", "index.html"},
        {"corvina://localhost:8000/health", "index.html"},
        {"https://localhost/health", "index.html"},
        {"", "index.html"},
    };
    TestPages pages;
    // The index page is the last fallback and the only page here, so its unreadable stream turns
    // each of the requests into an error.
    pages.add_stream("/index.html", {0xde, 0xad, 0xbe, 0xef});
    const auto store = pages.store();
    const testing::TableMediaTypes database;
    for (const auto& [uri, path] : cases) {
        const auto response = answer_page_request(store, uri, database);
        EXPECT_EQ(response.status, 500) << uri;
        // The message carries the decoded path that was asked for, not "index.html", the fallback
        // that failed.
        EXPECT_EQ(response.body, "asset not found: " + std::string(path)) << uri;
        const Headers expected{{"Access-Control-Allow-Origin", "corvina://localhost"},
                               {"Content-Type", "text/plain"}};
        EXPECT_EQ(response.headers, expected) << uri;
    }
}

TEST(AnswerPageRequest, ServesTheEmbeddedIndexPage) {
    const PageStore store(embedded_pages());
    const testing::TableMediaTypes database;
    const auto response = answer_page_request(store, "corvina://localhost/index.html", database);
    EXPECT_EQ(response.status, 200);
    // The expected body comes from the store itself, so editing the page does not break the test;
    // the next check pins only how it begins.
    EXPECT_EQ(response.body, store.lookup("index.html"));
    EXPECT_TRUE(response.body.starts_with("<!DOCTYPE html>"));
    const Headers expected{{"Access-Control-Allow-Origin", "corvina://localhost"}, {"Content-Type", "text/html"}};
    EXPECT_EQ(response.headers, expected);
}

} // namespace
} // namespace corvina
