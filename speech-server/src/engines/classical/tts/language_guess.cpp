/*
 * Guesses a text's language by counting its letters per script and taking the script with the
 * highest count. Most scripts map straight to a language name; Latin text, or text with no letter
 * from the table, goes on to a second stage that scores common words and telling letters for each
 * listed language. Mixed Han and kana text gets a rule of its own. The tables hold the knowledge,
 * and their order settles ties in the second stage.
 */
#include "engines/classical/tts/language_guess.hpp"

#include <algorithm>
#include <array>
#include <cctype>
#include <map>
#include <utility>
#include <vector>

#include "corvina/utf8.hpp"

namespace corvina::speech {
namespace {

// Both ends are inclusive. The ranges in the table do not overlap, so a code point counts for one
// script at most.
struct ScriptRange {
    char32_t first;
    char32_t last;
    std::string_view language;
};

constexpr std::string_view latin_script = "latin";

// Scripts that name their language well enough for a voice; the Latin script is told apart by words.
constexpr std::array scripts{
    ScriptRange{'A', 'Z', latin_script}, ScriptRange{'a', 'z', latin_script}, ScriptRange{0x00C0, 0x024F, latin_script},
    ScriptRange{0x0370, 0x03FF, "el"},  ScriptRange{0x0400, 0x04FF, "ru"},  ScriptRange{0x0530, 0x058F, "hy"},
    ScriptRange{0x0590, 0x05FF, "he"},  ScriptRange{0x0600, 0x06FF, "ar"},  ScriptRange{0x0900, 0x097F, "hi"},
    ScriptRange{0x0E00, 0x0E7F, "th"},  ScriptRange{0x10A0, 0x10FF, "ka"},  ScriptRange{0x3040, 0x30FF, "ja"},
    ScriptRange{0xAC00, 0xD7AF, "ko"},  ScriptRange{0x4E00, 0x9FFF, "cmn"},
};

// A language may share common words with others, since the score sums over the whole text. The
// words must be in lower case because they are compared with lowered words.
struct LatinLanguage {
    std::string_view language;
    std::array<std::string_view, 12> common_words;
    std::string_view telling_letters; // UTF-8 letters rare in the other languages listed
};

const std::array latin_languages{
    LatinLanguage{"en-us", {"the", "and", "of", "to", "is", "in", "that", "it", "you", "was", "for", "with"}, ""},
    LatinLanguage{"de", {"der", "die", "und", "das", "ist", "nicht", "ich", "ein", "zu", "mit", "sie", "auf"}, "ßäöü"},
    LatinLanguage{"fr", {"le", "la", "les", "et", "est", "une", "des", "je", "pas", "que", "vous", "nous"}, "çèêëîôœàù"},
    LatinLanguage{"es", {"el", "los", "las", "y", "es", "una", "que", "por", "con", "para", "está", "muy"}, "ñ¿¡"},
    LatinLanguage{"it", {"il", "di", "che", "è", "non", "per", "una", "sono", "gli", "della", "questo", "anche"}, "ìò"},
    LatinLanguage{"pt", {"o", "os", "de", "não", "uma", "que", "com", "para", "você", "são", "muito", "mas"}, "ãõ"},
    LatinLanguage{"nl", {"de", "het", "een", "en", "is", "niet", "van", "ik", "dat", "zijn", "met", "voor"}, "ĳ"},
    LatinLanguage{"pl", {"i", "nie", "jest", "to", "się", "na", "że", "w", "z", "jak", "ale", "tak"}, "ąęłńśźż"},
    LatinLanguage{"cs", {"a", "je", "se", "na", "to", "že", "ale", "jsem", "není", "jak", "tak", "by"}, "ěřůčš"},
    LatinLanguage{"sv", {"och", "att", "det", "är", "jag", "inte", "en", "på", "som", "för", "med", "har"}, "å"},
    LatinLanguage{"tr", {"bir", "ve", "bu", "da", "de", "için", "ne", "çok", "ben", "mi", "ama", "gibi"}, "ğış"},
};

// Works byte by byte: in the default C locale the bytes of multi-byte UTF-8 characters pass
// through unchanged, so accented letters keep their case. The cast to unsigned char is needed
// because std::tolower is undefined for negative values.
std::string lower_ascii(std::string_view word) {
    std::string lower(word);
    std::transform(lower.begin(), lower.end(), lower.begin(), [](unsigned char c) { return char(std::tolower(c)); });
    return lower;
}

// Splits at ASCII characters that are not letters. Bytes from 0x80 up count as part of a word, so
// UTF-8 sequences are not torn apart: "C'est là" gives "c", "est" and "là".
std::vector<std::string> words_of(std::string_view text) {
    std::vector<std::string> words;
    std::string current;
    for (char c : text) {
        const bool part_of_word = static_cast<unsigned char>(c) >= 0x80 || std::isalpha(static_cast<unsigned char>(c));
        if (part_of_word) current += c;
        else if (!current.empty()) words.push_back(lower_ascii(std::exchange(current, {})));
    }
    if (!current.empty()) words.push_back(lower_ascii(current));
    return words;
}

// Each common word found adds 2 and each occurrence of a telling letter adds 3. "la casa es muy"
// gives Spanish 4 for "es" and "muy" and French 2 for "la", so Spanish wins.
std::string_view guess_latin_language(std::string_view text) {
    const auto words = words_of(text);
    std::string_view best = english;
    int best_score = 0;
    for (const auto& candidate : latin_languages) {
        int score = 0;
        for (const auto& word : words)
            score += 2 * int(std::count(candidate.common_words.begin(), candidate.common_words.end(), word));
        // The letters are walked by their UTF-8 length, as a single byte of a sequence could match
        // inside another character. The search runs over the original text, not the lowered words.
        for (std::size_t position = 0; position < candidate.telling_letters.size();) {
            const auto letter = candidate.telling_letters.substr(
                position, decode_utf8_at(candidate.telling_letters, position).length);
            position += letter.size();
            for (std::size_t found = text.find(letter); found != std::string_view::npos;
                 found = text.find(letter, found + letter.size()))
                score += 3;
        }
        // A strict comparison leaves English in place when nothing scores and gives a tie to the
        // earlier table entry: "de" alone scores 2 for Portuguese, Dutch and Turkish, and
        // Portuguese comes first.
        if (score > best_score) best = candidate.language, best_score = score;
    }
    return best;
}

} // namespace

std::string guess_language(std::string_view text) {
    std::map<std::string_view, int> letters_by_script;
    for (std::size_t position = 0; position < text.size();) {
        const auto sequence = decode_utf8_at(text, position);
        position += sequence.length;
        const char32_t code_point = sequence.code_point;
        for (const auto& script : scripts) {
            if (code_point >= script.first && code_point <= script.last) {
                ++letters_by_script[script.language];
                break;
            }
        }
    }
    // On equal counts max_element returns the first entry, and the map is ordered by name, so
    // "latin" wins a tie with "ru".
    const auto most = std::max_element(letters_by_script.begin(), letters_by_script.end(),
                                       [](const auto& a, const auto& b) { return a.second < b.second; });
    // The test for end() must come first, as a text with no counted letter leaves the map empty
    // and there is no entry to read.
    if (most == letters_by_script.end() || most->first == latin_script) return std::string(guess_latin_language(text));
    // Japanese writes with Han ideographs and kana together; Chinese has no kana.
    if (most->first == "cmn" && letters_by_script.contains("ja")) return "ja";
    return std::string(most->first);
}

} // namespace corvina::speech
