/*
 * Rewrites the digits in a text as English words. spell_out_numbers walks the text once, copies
 * what is not a digit, and hands each number to integer_end, which collects its digits without the
 * commas. integer_in_words then chooses between one number, built scale by scale in
 * number_in_words, and a plain reading of the digits. Decimals are read digit by digit after the
 * word "point".
 */
#include "text/english_numbers.hpp"

#include <array>
#include <cctype>

namespace corvina::speech {
namespace {

constexpr std::array<std::string_view, 20> small_numbers{
    "zero", "one", "two", "three", "four", "five", "six", "seven", "eight", "nine", "ten", "eleven", "twelve",
    "thirteen", "fourteen", "fifteen", "sixteen", "seventeen", "eighteen", "nineteen"};
constexpr std::array<std::string_view, 10> tens{"", "", "twenty", "thirty", "forty", "fifty", "sixty", "seventy",
                                                "eighty", "ninety"};
// Must stay in descending order: number_in_words takes the largest scale first and passes the
// remainder on.
constexpr std::array<std::pair<std::uint64_t, std::string_view>, 6> scales{{{1'000'000'000'000'000'000u, "quintillion"},
                                                                            {1'000'000'000'000'000u, "quadrillion"},
                                                                            {1'000'000'000'000u, "trillion"},
                                                                            {1'000'000'000u, "billion"},
                                                                            {1'000'000u, "million"},
                                                                            {1'000u, "thousand"}}};
// Longer runs (a phone or card number) are read digit by digit.
constexpr std::size_t longest_number_digits = 15;

bool is_digit(char c) { return std::isdigit(static_cast<unsigned char>(c)) != 0; }

void append(std::string& words, std::string_view word) {
    if (!words.empty()) words += ' ';
    words += word;
}

// Expects 1 to 999: above that the index into small_numbers would run past its end, and 0 would
// add "zero".
void append_below_thousand(std::string& words, std::uint64_t number) {
    if (number >= 100) {
        append(words, small_numbers[number / 100]);
        append(words, "hundred");
        number %= 100;
        // Ends round hundreds here, so 300 does not become "three hundred zero".
        if (number == 0) return;
    }
    if (number < 20) {
        append(words, small_numbers[number]);
        return;
    }
    append(words, tens[number / 10]);
    if (number % 10) append(words, small_numbers[number % 10]);
}

std::string digit_by_digit(std::string_view digits) {
    std::string words;
    for (char digit : digits) append(words, small_numbers[std::size_t(digit - '0')]);
    return words;
}

// The length limit also keeps the value well inside 64 bits. Leading zeros count towards the
// length but vanish from a short number: "007" gives "seven".
std::string integer_in_words(std::string_view digits) {
    if (digits.size() > longest_number_digits) return digit_by_digit(digits);
    std::uint64_t value = 0;
    for (char digit : digits) value = value * 10 + std::uint64_t(digit - '0');
    return number_in_words(value);
}

// Digits from `start`, with "," between groups of three taken as part of the number.
std::size_t integer_end(std::string_view text, std::size_t start, std::string& digits) {
    // A comma is skipped only when exactly three digits follow it. "1,000" is taken whole, while
    // in "1,0000" or "1, 2" the number ends before the comma.
    std::size_t end = start;
    while (end < text.size()) {
        if (is_digit(text[end])) {
            digits += text[end++];
        } else if (text[end] == ',' && end + 3 < text.size() && is_digit(text[end + 1]) && is_digit(text[end + 2]) && is_digit(text[end + 3]) &&
                   (end + 4 == text.size() || !is_digit(text[end + 4]))) {
            end += 1;
        } else {
            break;
        }
    }
    return end;
}

} // namespace

std::string number_in_words(std::uint64_t number) {
    if (number == 0) return std::string(small_numbers[0]);
    std::string words;
    // For 1905 the thousand step says "one thousand" and leaves 905, which the last step reads as
    // "nine hundred five". The quotient stays below 1000 at each scale, since even the largest
    // 64-bit value holds only 18 quintillions.
    for (const auto& [scale, name] : scales) {
        if (number >= scale) {
            append_below_thousand(words, number / scale);
            append(words, name);
            number %= scale;
        }
    }
    if (number) append_below_thousand(words, number);
    return words;
}

std::string spell_out_numbers(std::string_view text) {
    std::string spoken;
    std::size_t i = 0;
    while (i < text.size()) {
        if (!is_digit(text[i])) {
            spoken += text[i++];
            continue;
        }
        std::string digits;
        std::size_t end = integer_end(text, i, digits);
        std::string words = integer_in_words(digits);
        if (end + 1 < text.size() && text[end] == '.' && is_digit(text[end + 1])) {
            std::size_t fraction_end = end + 1;
            while (fraction_end < text.size() && is_digit(text[fraction_end])) ++fraction_end;
            // Reading the fraction by digits keeps its zeros: "2.05" becomes "two point zero
            // five".
            words += " point " + digit_by_digit(text.substr(end + 1, fraction_end - end - 1));
            end = fraction_end;
        }
        // Keep words apart from letters the digits touched ("3rd" stays readable as "three rd").
        if (!spoken.empty() && std::isalpha(static_cast<unsigned char>(spoken.back()))) spoken += ' ';
        spoken += words;
        if (end < text.size() && std::isalpha(static_cast<unsigned char>(text[end]))) spoken += ' ';
        i = end;
    }
    return spoken;
}

} // namespace corvina::speech
