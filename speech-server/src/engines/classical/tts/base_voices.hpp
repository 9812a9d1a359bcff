#pragma once
// The synthetic voices that a cloned voice starts from: the four flite voices of Debian and a few
// espeak-ng variants. espeak-ng also speaks every language that is not English.
#include <array>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "audio/mono_audio.hpp"
#include "common/speech_error.hpp"
#include "engines/classical/tts/sound_classes.hpp"

namespace corvina::speech {

enum class SpeechEngine { Flite, Espeak };

// Duration stretches (above 1 slower) that a voice may be spoken at.
struct PaceRange {
    float lowest_stretch = 0.82f, highest_stretch = 1.25f;
    bool operator==(const PaceRange&) const = default;
};

// Everything the rest of the code knows about one base voice.
struct BaseVoice {
    SpeechEngine engine;
    std::string_view name;   // flite voice, or espeak-ng variant ("" for the language's own voice)
    bool takes_pitch_target; // honours SpeakingStyle's pitch fields (see speak)
    // How far the voice may be sped up or slowed down while the recogniser understands it about as well
    // as at its own pace (corvina-speech-bench pace); a match of the reference's pace gives way beyond.
    PaceRange pace;
    bool operator==(const BaseVoice&) const = default;
};

// The flite voices come first, then the espeak-ng variants. rms follows its own intonation model and
// ignores a pitch target; espeak-ng's pitch is no frequency. slt always speaks at least a tenth faster
// than its own pace: on top of its other changes for female references it was about 2 points of WER
// clearer so (5 references, 32 sentences), and slowed by a tenth it lost 3 to 4 points.
inline constexpr std::array base_voices{
    BaseVoice{SpeechEngine::Flite, "slt", true, {0.82f, 0.90f}},    // US English, female
    BaseVoice{SpeechEngine::Flite, "rms", false, {0.82f, 1.25f}},   // US English, male
    BaseVoice{SpeechEngine::Flite, "awb", true, {0.82f, 1.06f}},    // Scottish English, male
    BaseVoice{SpeechEngine::Flite, "kal16", true, {0.90f, 1.25f}},  // US English, male, diphone
    BaseVoice{SpeechEngine::Espeak, "", false, {}},
    BaseVoice{SpeechEngine::Espeak, "m1", false, {}},
    BaseVoice{SpeechEngine::Espeak, "m3", false, {}},
    BaseVoice{SpeechEngine::Espeak, "f2", false, {}},
    BaseVoice{SpeechEngine::Espeak, "f4", false, {}},
};

inline constexpr std::span<const BaseVoice> flite_voices = std::span(base_voices).first(4);
inline constexpr std::span<const BaseVoice> espeak_variants = std::span(base_voices).subspan(4);

// How a voice is asked to speak. The voices that take a pitch target synthesise at it directly (mean and
// spread of the fundamental), which sounds far cleaner than moving the pitch afterwards; every voice takes
// a speaking rate.
struct SpeakingStyle {
    std::optional<float> pitch_mean_hz;   // where the voice's intonation centres; none keeps its own
    std::optional<float> pitch_stddev_hz; // how far it moves around that centre; none keeps its own
    float duration_stretch = 1.0f;        // above 1 speaks slower
};

// The voice used when there is nothing to match.
inline constexpr BaseVoice default_voice = flite_voices[0];

// A readable name such as "flite-slt" or "espeak-de+f2".
std::string voice_label(const BaseVoice& voice, std::string_view language);

// Speech with the sounds that make it up, as far as the engine tells them (flite does).
struct SpokenText {
    MonoAudio audio;
    SoundTimeline sounds;
};

// Speaks `text` with the voice; `language` is an espeak-ng language name and matters for espeak-ng only.
// The engines keep global state, so each serves one call at a time. Fails with ErrorKind::Internal when an
// engine cannot be initialised, lacks the voice or fails to speak.
SpeechResult<SpokenText> speak_with_sounds(const BaseVoice& voice, std::string_view language, const std::string& text,
                                           const SpeakingStyle& style = {});
// The same, the audio alone.
SpeechResult<MonoAudio> speak(const BaseVoice& voice, std::string_view language, const std::string& text,
                              const SpeakingStyle& style = {});

// Syllables in English text: the vowels of its words as flite's US English lexicon pronounces them
// (letter-to-sound rules for words it does not hold). Digits and symbols count nothing.
int count_syllables(std::string_view text);

} // namespace corvina::speech
