/*
 * Runs percent decoding over a table of inputs, covering escapes that are left alone and decoded
 * bytes that are not valid UTF-8.
 */
#include "core/percent_decoding.hpp"

#include <gtest/gtest.h>

namespace corvina {
namespace {

using namespace std::string_view_literals;

TEST(PercentDecode, DecodesEscapesAndReplacesIllFormedUtf8) {
    // A percent sign without two hex digits after it stays as text: in "%%41" the first one is
    // kept and "%41" becomes "A". Ill-formed bytes are replaced after decoding. A cut-off but so
    // far valid sequence such as E2 82 gives one U+FFFD, whereas C0 AF gives two, because C0 can
    // never start a sequence and AF cannot stand alone.
    const std::pair<std::string_view, std::string_view> cases[] = {
        {"", ""},
        {"plain/path.html", "plain/path.html"},
        {"%69ndex.html", "index.html"},
        {"%2f%2F", "//"},
        {"caf%C3%A9", "caf\xC3\xA9"},
        {"%F0%9F%90%A6", "\xF0\x9F\x90\xA6"},
        {"%", "%"},
        {"%4", "%4"},
        {"%zz", "%zz"},
        {"%%41", "%A"},
        {"%4g1", "%4g1"},
        {"%00", "\0"sv},
        {"%FF", "\xEF\xBF\xBD"},
        {"%80abc", "\xEF\xBF\xBD" "abc"},
        {"%C3%28", "\xEF\xBF\xBD("},                                     // lead byte without its continuation
        {"%E2%82", "\xEF\xBF\xBD"},                                      // truncated at the end: one U+FFFD
        {"%E2%82x", "\xEF\xBF\xBDx"},
        {"%F0%9F%98", "\xEF\xBF\xBD"},                                  // three of four bytes
        {"%C0%AF", "\xEF\xBF\xBD\xEF\xBF\xBD"},                         // overlong "/"
        {"%E0%80%AF", "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD"},         // overlong, three bytes
        {"%ED%A0%80", "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD"},         // a surrogate
        {"%F4%90%80%80", "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD"},  // above U+10FFFF
        {"%F5", "\xEF\xBF\xBD"},
        {"a%C3%A9%C3b", "a\xC3\xA9\xEF\xBF\xBD" "b"},
    };
    for (const auto& [encoded, decoded] : cases) {
        EXPECT_EQ(percent_decode_utf8(encoded), decoded) << encoded;
    }
}

} // namespace
} // namespace corvina
