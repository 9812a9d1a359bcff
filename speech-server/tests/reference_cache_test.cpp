/*
 * Checks a cache that keeps the voice worked out from a reference recording, so that the same
 * request can be answered again without the work. An entry is found by the file's bytes together
 * with the settings used. Storing and finding both mark an entry as recently used, and entries
 * leave in order of last use once the count or the bytes of the keys pass their limits. The tests
 * use small filled buffers as files and a pitch as the mark of each voice.
 */
#include "engines/classical/tts/reference_cache.hpp"

#include <gtest/gtest.h>

namespace corvina::speech {
namespace {

std::vector<std::uint8_t> file_of(std::size_t size, std::uint8_t fill) { return std::vector<std::uint8_t>(size, fill); }

// The pitch serves only as a label, to tell which stored voice came back.
ReferenceVoice voice_at(float pitch_hz) {
    ReferenceVoice voice;
    voice.english.pitch_hz = pitch_hz;
    return voice;
}

TEST(ReferenceCache, FindsAStoredVoiceOnlyForTheSameBytesNoiseSettingAndWords) {
    ReferenceCache cache;
    const auto reference = file_of(100, 1);
    cache.store(reference, {.denoised = true, .words = ""}, voice_at(120.0f));

    const auto found = cache.find(file_of(100, 1), {.denoised = true, .words = ""}); // equal bytes in another buffer
    ASSERT_TRUE(found);
    EXPECT_EQ(found->english.pitch_hz, 120.0f);
    EXPECT_FALSE(cache.find(reference, {}));
    // Same length, and only the last byte differs, so a key made from the size or the beginning of
    // the file would wrongly match.
    auto changed = reference;
    changed.back() = 2;
    EXPECT_FALSE(cache.find(changed, {.denoised = true, .words = ""}));
    EXPECT_FALSE(cache.find(file_of(99, 1), {.denoised = true, .words = ""}));
    EXPECT_FALSE(cache.find(reference, {.denoised = true, .words = "what it says"}));
    // The same bytes with other words make a second entry beside the first, and the two lookups
    // below show that neither replaced the other.
    cache.store(reference, {.denoised = true, .words = "what it says"}, voice_at(130.0f));
    EXPECT_EQ(cache.find(reference, {.denoised = true, .words = "what it says"})->english.pitch_hz, 130.0f);
    EXPECT_EQ(cache.find(reference, {.denoised = true, .words = ""})->english.pitch_hz, 120.0f);
}

TEST(ReferenceCache, StoringTheSameReferenceAgainReplacesItsVoice) {
    ReferenceCache cache;
    cache.store(file_of(10, 1), {}, voice_at(100.0f));
    cache.store(file_of(10, 1), {}, voice_at(200.0f));
    EXPECT_EQ(cache.size(), 1u);
    EXPECT_EQ(cache.find(file_of(10, 1), {})->english.pitch_hz, 200.0f);
}

TEST(ReferenceCache, EvictsTheLeastRecentlyUsedBeyondItsLimits) {
    struct Case {
        ReferenceCache::Limits limits;
        std::size_t file_size;
    };
    // Three files of which only two fit, once by count and once by bytes.
    for (const Case& test : {Case{{.entries = 2, .key_bytes = 1000}, 10}, Case{{.entries = 10, .key_bytes = 250}, 100}}) {
        // In the first case three files of 10 bytes are far below 1000 but exceed two entries. In
        // the second, two files of 100 bytes fit in 250 and a third would make 300.
        ReferenceCache cache(test.limits);
        cache.store(file_of(test.file_size, 1), {}, voice_at(1.0f));
        cache.store(file_of(test.file_size, 2), {}, voice_at(2.0f));
        // This lookup changes the order of use: without it file 1 would be the oldest and would
        // go, and with it file 2 goes instead.
        ASSERT_TRUE(cache.find(file_of(test.file_size, 1), {})); // now the most recently used
        cache.store(file_of(test.file_size, 3), {}, voice_at(3.0f));

        EXPECT_EQ(cache.size(), 2u);
        EXPECT_TRUE(cache.find(file_of(test.file_size, 1), {}));
        EXPECT_FALSE(cache.find(file_of(test.file_size, 2), {}));
        EXPECT_TRUE(cache.find(file_of(test.file_size, 3), {}));
    }
}

TEST(ReferenceCache, KeepsNoReferenceLargerThanItsWholeBudget) {
    ReferenceCache cache({.entries = 4, .key_bytes = 50});
    cache.store(file_of(20, 1), {}, voice_at(1.0f));
    // One byte over the whole budget of 50. It must be turned away before anything is evicted for
    // it, or the 20 byte entry would be lost for nothing.
    cache.store(file_of(51, 2), {}, voice_at(2.0f));
    EXPECT_FALSE(cache.find(file_of(51, 2), {}));
    EXPECT_TRUE(cache.find(file_of(20, 1), {}));
}

} // namespace
} // namespace corvina::speech
