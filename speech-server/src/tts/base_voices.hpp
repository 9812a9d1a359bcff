#pragma once
// The synthetic voices that a cloned voice starts from: the four flite voices of Debian and a few
// espeak-ng variants. espeak-ng also speaks every language that is not English.
#include <array>
#include <optional>
#include <string>
#include <string_view>

#include "audio/mono_audio.hpp"
#include "common/speech_error.hpp"

namespace corvina::speech {

enum class SpeechEngine { Flite, Espeak };

struct BaseVoice {
    SpeechEngine engine;
    std::string_view name; // flite voice, or espeak-ng variant ("" for the language's own voice)
};

inline constexpr std::array flite_voices{
    BaseVoice{SpeechEngine::Flite, "slt"},   // US English, female
    BaseVoice{SpeechEngine::Flite, "rms"},   // US English, male
    BaseVoice{SpeechEngine::Flite, "awb"},   // Scottish English, male
    BaseVoice{SpeechEngine::Flite, "kal16"}, // US English, male, diphone
};

inline constexpr std::array espeak_variants{
    BaseVoice{SpeechEngine::Espeak, ""},   BaseVoice{SpeechEngine::Espeak, "m1"},
    BaseVoice{SpeechEngine::Espeak, "m3"}, BaseVoice{SpeechEngine::Espeak, "f2"},
    BaseVoice{SpeechEngine::Espeak, "f4"},
};

// How a voice is asked to speak. The flite voices other than rms take an intonation target (mean and
// spread of the fundamental) and synthesise at it directly, which sounds far cleaner than moving the
// pitch afterwards; every voice takes a speaking rate.
struct SpeakingStyle {
    std::optional<float> pitch_mean_hz;   // where the voice's intonation centres; none keeps its own
    std::optional<float> pitch_stddev_hz; // how far it moves around that centre; none keeps its own
    float duration_stretch = 1.0f;        // above 1 speaks slower
};

// Whether `speak` honours SpeakingStyle's pitch fields for this voice.
bool takes_pitch_target(const BaseVoice& voice);

// The voice used when there is nothing to match.
inline constexpr BaseVoice default_voice = flite_voices[0];

// A readable name such as "flite-slt" or "espeak-de+f2".
std::string voice_label(const BaseVoice& voice, std::string_view language);

// Speaks `text` with the voice; `language` is an espeak-ng language name and matters for espeak-ng only.
// The engines keep global state, so each serves one call at a time. Fails with ErrorKind::Internal when an
// engine cannot be initialised, lacks the voice or fails to speak.
SpeechResult<MonoAudio> speak(const BaseVoice& voice, std::string_view language, const std::string& text,
                              const SpeakingStyle& style = {});

// Syllables in English text: the vowels of its words as flite's US English lexicon pronounces them
// (letter-to-sound rules for words it does not hold). Digits and symbols count nothing.
int count_syllables(std::string_view text);

} // namespace corvina::speech
