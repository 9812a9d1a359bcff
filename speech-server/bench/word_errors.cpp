/*
 * Brings text to a comparable spoken form and counts the word errors between two texts.
 * Normalising is a separate step: the counting functions split at white space and compare words
 * exactly, so callers normalise first.
 */
#include <cctype>
#include <sstream>

#include "figures.hpp"
#include "text/english_numbers.hpp"

namespace corvina::speech::bench {
namespace {

std::vector<std::string> words_of(const std::string& text) {
    std::istringstream stream(text);
    std::vector<std::string> words;
    for (std::string word; stream >> word;) words.push_back(word);
    return words;
}

} // namespace

// Written forms that a transcript and its reference may differ in without a word being wrong.
std::string spoken_form(const std::string& word) {
    if (word == "mr") return "mister";
    if (word == "mrs") return "missus";
    if (word == "ok") return "okay";
    return word;
}

std::string scored_words(const std::string& text) {
    std::string letters;
    // Numbers are spelled out first, because the loop drops digits. Other punctuation vanishes
    // without leaving a space, while apostrophes stay, so "don't" remains one word.
    for (char c : spell_out_numbers(text)) {
        if (std::isalpha(static_cast<unsigned char>(c)) || c == '\'') letters += char(std::tolower(static_cast<unsigned char>(c)));
        else if (std::isspace(static_cast<unsigned char>(c)) || c == '-') letters += ' ';
    }
    std::string words;
    for (const auto& word : words_of(letters)) words += (words.empty() ? "" : " ") + spoken_form(word);
    return words;
}

std::size_t word_count(const std::string& text) { return words_of(text).size(); }

std::size_t word_errors(const std::string& reference_text, const std::string& hypothesis_text) {
    const auto reference = words_of(reference_text), hypothesis = words_of(hypothesis_text);
    // After i reference words, row[j] holds the fewest errors against the first j hypothesis
    // words. "a b c" against "a x c d" gives 2, one wrong word and one extra.
    std::vector<std::size_t> row(hypothesis.size() + 1);
    for (std::size_t j = 0; j < row.size(); ++j) row[j] = j;
    for (std::size_t i = 1; i <= reference.size(); ++i) {
        std::size_t diagonal = row[0];
        row[0] = i;
        for (std::size_t j = 1; j <= hypothesis.size(); ++j) {
            const std::size_t substitution = diagonal + (reference[i - 1] == hypothesis[j - 1] ? 0 : 1);
            // Saves the previous row's value before it is overwritten, as the next column's
            // diagonal.
            diagonal = row[j];
            row[j] = std::min({row[j] + 1, row[j - 1] + 1, substitution});
        }
    }
    return row.back();
}

} // namespace corvina::speech::bench
