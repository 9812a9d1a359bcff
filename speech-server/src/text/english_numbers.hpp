#pragma once
// Numbers written with digits, said in English words: what a speaker reads aloud and what a recogniser's
// transcript is compared with.
#include <cstdint>
#include <string>
#include <string_view>

namespace corvina::speech {

// 0 -> "zero", 21 -> "twenty one", 1905 -> "one thousand nine hundred five".
std::string number_in_words(std::uint64_t number);

// Every run of digits in `text` in words, with its thousands separators ("1,000") and decimals ("3.5" ->
// "three point five"); everything else as it stands. Runs too long for a number are read digit by digit.
std::string spell_out_numbers(std::string_view text);

} // namespace corvina::speech
