/*
 * Runs whole syntheses from one spoken recording and reads the service's count of analysed
 * references to tell whether an earlier analysis was used again. Requests come from one helper, so
 * two of them differ only in the fields a test varies.
 */
#include "engines/classical/classical_speech_service.hpp"

#include <gtest/gtest.h>

#include "support/fixtures.hpp"

namespace corvina::speech {
namespace {

SpeechRequest request(const std::string& text, const std::vector<std::uint8_t>& reference, bool denoise,
                      const std::string& reference_words = "") {
    return {.text = text, .reference = reference, .reference_text = reference_words, .normalize_text = true,
            .denoise_reference = denoise};
}

TEST(ClassicalSpeechService, ARepeatedReferenceIsAnalysedOnlyOnceAndSpeaksInTheSameVoice) {
    ClassicalSpeechService service(nullptr);
    const auto reference = testing::read_bytes(testing::spoken_recording());

    const auto first = service.synthesise(request("Good morning.", reference, true));
    ASSERT_TRUE(first) << first.error().detail;
    EXPECT_EQ(service.references_analysed(), 1u);
    // The text differs from the first request on purpose: an analysis kept per text as well as per
    // reference would bring the count to 2 here.
    const auto second = service.synthesise(request("See you tomorrow at the station.", reference, true));
    ASSERT_TRUE(second) << second.error().detail;
    EXPECT_EQ(service.references_analysed(), 1u) << "the second request decoded and analysed the reference again";
    EXPECT_EQ(first->backend, second->backend);

    // Without noise suppression, or said to hold other words (which give its pace), the same file is
    // another analysis.
    ASSERT_TRUE(service.synthesise(request("Good morning.", reference, false)));
    // The count runs on over the life of the service: 1 from the two requests above, 2 once
    // suppression is off, 3 with other words.
    EXPECT_EQ(service.references_analysed(), 2u);
    ASSERT_TRUE(service.synthesise(request("Good morning.", reference, false, "and mister john dashwood had then leisure")));
    EXPECT_EQ(service.references_analysed(), 3u);
}

// Two identical requests reach 2 here, where the default cache would leave the count at 1.
TEST(ClassicalSpeechService, WithoutACacheEveryRequestAnalysesItsReference) {
    ClassicalSpeechService service(nullptr, {.entries = 0, .key_bytes = 0});
    const auto reference = testing::read_bytes(testing::spoken_recording());
    for (int i = 0; i < 2; ++i) ASSERT_TRUE(service.synthesise(request("Good morning.", reference, true)));
    EXPECT_EQ(service.references_analysed(), 2u);
}

} // namespace
} // namespace corvina::speech
