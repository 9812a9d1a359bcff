/*
 * Pins the exact code that guess_language returns, first for a table of short texts and then for
 * bytes that are not valid UTF-8. The tests compare whole strings, so a change of code, such as
 * "en-us" to "en", fails them.
 */
#include "engines/classical/tts/language_guess.hpp"

#include <gtest/gtest.h>

namespace corvina::speech {
namespace {

TEST(LanguageGuess, NamesTheLanguageOfCommonTexts) {
    struct Case {
        std::string text;
        std::string language;
    };
    // Digits and the empty text expect "en-us", which makes it the answer when no letter gives a
    // hint. The last row holds that one Greek letter must not outweigh an English sentence.
    for (const auto& [text, language] : std::vector<Case>{
             {"The weather is fine and the children are playing in the garden.", "en-us"},
             {"Hello", "en-us"},
             {"1234 5678", "en-us"},
             {"", "en-us"},
             {"Der Hund läuft über die Straße und ich sehe ihn nicht.", "de"},
             {"Je ne sais pas où est la gare, mais nous allons la trouver.", "fr"},
             {"¿Dónde está la estación? No lo sé, pero es muy lejos.", "es"},
             {"Questo è il mio libro e non voglio che tu lo prenda.", "it"},
             {"Você não sabe o que é isso, mas é muito bom.", "pt"},
             {"Dzień dobry, nie wiem, jak się nazywasz.", "pl"},
             {"Привет, как дела? Я давно тебя не видел.", "ru"},
             {"Καλημέρα, τι κάνεις;", "el"},
             {"שלום, מה שלומך?", "he"},
             {"مرحبا كيف حالك", "ar"},
             {"नमस्ते, आप कैसे हैं?", "hi"},
             {"今天天气很好，我们去公园吧。", "cmn"},
             {"今日はいい天気ですね。", "ja"},
             {"안녕하세요, 만나서 반갑습니다.", "ko"},
             {"The letter π is Greek, but this sentence is English.", "en-us"},
         })
        EXPECT_EQ(guess_language(text), language) << text;
}

TEST(LanguageGuess, SurvivesMalformedUtf8) {
    // 0xff and 0xfe never occur in UTF-8, and 0xc3 opens a two-byte character whose second byte is
    // missing.
    EXPECT_EQ(guess_language(std::string("abc\xff\xfe\xc3", 6)), "en-us");
    // The first two bytes of a three-byte character: a cut-off ideograph must not count as
    // Chinese.
    EXPECT_EQ(guess_language(std::string("\xe4\xb8", 2)), "en-us");
}

} // namespace
} // namespace corvina::speech
