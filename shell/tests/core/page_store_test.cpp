/*
 * Checks that looking up a page by key yields its decompressed bytes, and nothing for an unknown
 * key or a damaged stream. The first three tests fill a TestPages builder, either with content
 * that it compresses or with raw bytes taken as the stream, and query the store made from it. The
 * last test works on the pages built into the program and compares them with the page directory on
 * disk, in both directions.
 */
#include "core/page_store.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>

#include "test_pages.hpp"

namespace corvina {
namespace {

using testing::brotli_compress;
using testing::TestPages;

TEST(PageStore, KeysWithAndWithoutLeadingSlashNameTheSamePage) {
    TestPages pages;
    pages.add("/index.html", "<!DOCTYPE html>home").add("/docs/guide.html", "guide");
    const auto store = pages.store();
    EXPECT_EQ(store.lookup("index.html"), "<!DOCTYPE html>home");
    EXPECT_EQ(store.lookup("/index.html"), "<!DOCTYPE html>home");
    EXPECT_EQ(store.lookup("docs/guide.html"), "guide");
    // One leading slash is optional; beyond that the key must match exactly, so a second slash,
    // other letter case or a shortened name finds nothing.
    EXPECT_EQ(store.lookup("//index.html"), std::nullopt);
    EXPECT_EQ(store.lookup("INDEX.html"), std::nullopt);
    EXPECT_EQ(store.lookup("index.htm"), std::nullopt);
    EXPECT_EQ(store.lookup(""), std::nullopt);
}

TEST(PageStore, LargePageDecompressesWhole) {
    std::string content;
    // Since 7919 and 10007 share no factor, the numbers run 0, 7919, 5831 and so on, repeating
    // only after 10007 lines. That gives nearly 200 kB of text without a short repeating pattern.
    for (int line = 0; line < 20000; ++line) content += "line " + std::to_string(line * 7919 % 10007) + "\n";
    TestPages pages;
    pages.add("/big.txt", content);
    EXPECT_EQ(pages.store().lookup("big.txt"), content);
}

TEST(PageStore, BrokenStreamsAreNotFound) {
    const auto good = brotli_compress("<!DOCTYPE html><p>some page text that is long enough to compress</p>");
    auto truncated = good;
    truncated.resize(good.size() / 2);
    auto trailing = good;
    // The page itself is complete here, yet one byte left over after the stream's end must make
    // the lookup fail too.
    trailing.push_back(0x00);
    const std::vector<std::vector<std::uint8_t>> broken{
        {},
        {0xff, 0xff, 0xff, 0xff, 0xff, 0xff},
        {'<', 'h', 't', 'm', 'l', '>'},
        truncated,
        trailing,
    };
    for (std::size_t index = 0; index < broken.size(); ++index) {
        TestPages pages;
        pages.add_stream("/index.html", broken[index]);
        EXPECT_EQ(pages.store().lookup("index.html"), std::nullopt) << "broken stream " << index;
    }
    // The undamaged stream is found, which shows that the failures above come from the damage and
    // not from the set-up.
    TestPages pages;
    pages.add_stream("/index.html", good);
    EXPECT_TRUE(pages.store().lookup("index.html").has_value());
}

// The generated store holds every file of the page directory, each decompressing to the file's bytes.
TEST(EmbeddedPages, HoldEveryFileOfThePageDirectory) {
    namespace fs = std::filesystem;
    const fs::path page_dir = CORVINA_PAGE_DIR;
    std::set<std::string> files;
    for (const auto& entry : fs::recursive_directory_iterator(page_dir)) {
        if (entry.is_regular_file()) files.insert("/" + entry.path().lexically_relative(page_dir).generic_string());
    }
    // Stops a wrong or empty directory from passing as a match of two empty sets.
    ASSERT_TRUE(files.contains("/index.html"));

    std::set<std::string> keys;
    const PageStore store(embedded_pages());
    for (const auto& page : embedded_pages()) {
        keys.insert(std::string(page.key));
        // The key's leading slash has to go: appending an absolute path with the / operator would
        // replace page_dir instead of extending it.
        std::ifstream file(page_dir / std::string(page.key).substr(1), std::ios::binary);
        const std::string content{std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
        const auto stored = store.lookup(page.key);
        ASSERT_TRUE(stored.has_value()) << page.key;
        // Compared as a flag: a page is too long to print.
        EXPECT_TRUE(*stored == content) << page.key << ": " << stored->size() << " bytes stored, " << content.size()
                                        << " in the file";
        // A text page compresses to well under half at quality 11.
        if (page.key == "/index.html") {
            // For a file of 1000 bytes the stream must stay below 400.
            EXPECT_LT(page.brotli.size(), content.size() * 2 / 5);
        }
    }
    // The loop checks only pages that are stored; this comparison also catches files that never
    // made it into the store.
    EXPECT_EQ(keys, files);
}

} // namespace
} // namespace corvina
