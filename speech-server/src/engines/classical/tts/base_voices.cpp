/*
 * Speaks text through flite or espeak-ng and counts syllables with flite's lexicon. Each engine
 * sits behind a singleton that sets it up on first use, and the free functions at the end choose
 * between them by the voice's engine. Synthesis and lexicon lookups take the same lock, because
 * the engines keep process-wide state. Both engines' 16-bit samples leave here as floats, and
 * flite's speech also carries a timeline of its sounds.
 */
#include "engines/classical/tts/base_voices.hpp"

#include <cctype>
#include <cmath>
#include <cstdlib>
#include <map>
#include <memory>
#include <mutex>

#include "corvina/pcm16.hpp"

extern "C" {
#include <flite/flite.h>
// The flite voice libraries export these functions but flite.h does not declare them, so they are
// declared by hand. They need C linkage, or the linker would look for C++ names.
cst_voice* register_cmu_us_slt(const char* voxdir);
cst_voice* register_cmu_us_rms(const char* voxdir);
cst_voice* register_cmu_us_awb(const char* voxdir);
cst_voice* register_cmu_us_kal16(const char* voxdir);
void unregister_cmu_us_slt(cst_voice* voice);
void unregister_cmu_us_rms(cst_voice* voice);
void unregister_cmu_us_awb(cst_voice* voice);
void unregister_cmu_us_kal16(cst_voice* voice);
cst_lexicon* cmu_lex_init(void);
}
#include <espeak-ng/espeak_ng.h>
#include <espeak-ng/speak_lib.h>

namespace corvina::speech {
namespace {

// flite's statistical voices draw their unvoiced excitation from the C library's rand(), and espeak-ng
// draws from it too. Every call of either engine holds this one lock, and flite seeds rand() first: no
// other draws land in the middle of a flite call, so one text in one style always gives the same audio
// (a repeated Generate sounds the same, and measurements repeat).
std::mutex engine_mutex;
constexpr unsigned excitation_seed = 1;

// Owns the registered flite voices for the life of the process. speak() takes engine_mutex itself,
// and that mutex is not recursive, so no caller may already hold it.
class Flite {
public:
    static Flite& instance() {
        static Flite flite;
        return flite;
    }

    SpeechResult<SpokenText> speak(std::string_view voice_name, const std::string& text, const SpeakingStyle& style) {
        std::lock_guard lock(engine_mutex);
        const auto voice = m_voices.find(voice_name);
        if (voice == m_voices.end() || !voice->second.handle)
            return Error{ErrorKind::Internal, "flite has no voice " + std::string(voice_name)};
        cst_features* features = voice->second.handle->features;
        // The voices are shared, so every call sets (or clears) all of the style it depends on.
        set_or_remove(features, "int_f0_target_mean", style.pitch_mean_hz);
        set_or_remove(features, "int_f0_target_stddev", style.pitch_stddev_hz);
        feat_set_float(features, "duration_stretch", style.duration_stretch);
        std::srand(excitation_seed);
        // The utterance owns the wave that utt_wave returns, so the samples are copied out below
        // before the deleter runs. The smart pointer also frees it on the early error return.
        const std::unique_ptr<cst_utterance, void (*)(cst_utterance*)> utterance(
            flite_synth_text(text.c_str(), voice->second.handle), delete_utterance);
        const cst_wave* wave = utterance ? utt_wave(utterance.get()) : nullptr;
        if (!wave) return Error{ErrorKind::Internal, "flite produced no audio with voice " + std::string(voice_name)};
        // A negative sample count is raised to zero first; cast directly to size_t it would ask
        // for an enormous vector.
        SpokenText spoken{.audio = {.samples = std::vector<float>(std::size_t(std::max(wave->num_samples, 0))),
                                    .sample_rate = wave->sample_rate},
                          .sounds = {}};
        for (std::size_t i = 0; i < spoken.audio.samples.size(); ++i)
            spoken.audio.samples[i] = float_from_pcm16(wave->samples[i]);
        // Sound ends are stored as fractions of the whole duration: a segment ending at 1.5 s in 3
        // s of audio is stored as 0.5. Empty audio is skipped, as it would divide by zero, and
        // segments without a sound class add no entry.
        if (const double seconds = spoken.audio.seconds(); seconds > 0.0) {
            for (const cst_item* segment = utt_rel_head(utterance.get(), "Segment"); segment; segment = item_next(segment))
                if (const auto sound = sound_class_of(item_feat_string(segment, "name")))
                    spoken.sounds.sounds.emplace_back(float(item_feat_float(segment, "end") / seconds), *sound);
        }
        return spoken;
    }

private:
    // Removing the feature matters as much as setting it: a pitch target left by an earlier call
    // would otherwise colour a call that asks for the voice's own pitch.
    static void set_or_remove(cst_features* features, const char* name, std::optional<float> value) {
        if (value) feat_set_float(features, name, *value);
        else feat_remove(features, name);
    }

    struct Registered {
        cst_voice* handle;
        void (*unregister)(cst_voice*);
    };

    Flite() {
        flite_init();
        m_voices = {
            {"slt", {register_cmu_us_slt(nullptr), unregister_cmu_us_slt}},
            {"rms", {register_cmu_us_rms(nullptr), unregister_cmu_us_rms}},
            {"awb", {register_cmu_us_awb(nullptr), unregister_cmu_us_awb}},
            {"kal16", {register_cmu_us_kal16(nullptr), unregister_cmu_us_kal16}},
        };
    }
    ~Flite() {
        for (auto& [name, voice] : m_voices) voice.unregister(voice.handle);
    }

    // The keys are views of string literals, which live as long as the program. std::less<> lets a
    // string_view be looked up directly.
    std::map<std::string_view, Registered, std::less<>> m_voices;
};

// Counts the phones that begin with a vowel letter, so "canoe", pronounced k-ax-n-uw, gives 2. The
// caller must hold engine_mutex and pass a lower-case word.
int vowels_in(cst_lexicon* lexicon, const std::string& word) {
    int vowels = 0;
    cst_val* phones = lex_lookup(lexicon, word.c_str(), nullptr, nullptr);
    // Every vowel of the lexicon's phone set, and none of its consonants, starts with a vowel letter.
    for (const cst_val* phone = phones; phone; phone = val_cdr(phone))
        if (std::string_view("aeiou").find(val_string(val_car(phone))[0]) != std::string_view::npos) ++vowels;
    // lex_lookup returns a list that belongs to the caller, so it is freed here once counted.
    delete_val(phones);
    return vowels;
}

// Wraps espeak-ng, which delivers audio through a callback rather than a return value: speak()
// starts the synthesis, collect() appends each block to m_samples, and speak() then moves the
// buffer out. One buffer is enough because engine_mutex is held throughout.
class Espeak {
public:
    static Espeak& instance() {
        static Espeak espeak;
        return espeak;
    }

    SpeechResult<MonoAudio> speak(const std::string& voice_name, const std::string& text, float duration_stretch) {
        std::lock_guard lock(engine_mutex);
        if (!m_ready) return Error{ErrorKind::Internal, "espeak-ng could not be initialised"};
        if (espeak_ng_SetVoiceByName(voice_name.c_str()) != ENS_OK)
            return Error{ErrorKind::Internal, "espeak-ng has no voice " + voice_name};
        // espeak-ng takes words per minute, so a longer duration means a lower rate: a stretch of
        // 1.25 gives 175 / 1.25 = 140, and 0.82 gives 213 after rounding.
        espeak_SetParameter(espeakRATE, int(std::lround(default_words_per_minute / duration_stretch)), 0);
        // An earlier call that failed midway may have left samples behind, and they would be heard
        // at the start of this one.
        m_samples.clear();
        // Without this check a failed synthesis would look like a text with nothing to speak.
        const espeak_ERROR spoken =
            espeak_Synth(text.c_str(), text.size() + 1, 0, POS_CHARACTER, 0, espeakCHARS_UTF8, nullptr, this);
        if (spoken != EE_OK || espeak_Synchronize() != EE_OK)
            return Error{ErrorKind::Internal, "espeak-ng could not speak the text with voice " + voice_name + " (error " +
                                                 std::to_string(int(spoken)) + ")"};
        return MonoAudio{.samples = std::move(m_samples), .sample_rate = espeak_ng_GetSampleRate()};
    }

private:
    static constexpr float default_words_per_minute = 175.0f;

    // The data path has to be set before initialisation. In synchronous mode the callback runs
    // during espeak_Synth, so the samples are complete when speak() collects them. If a step
    // fails, m_ready stays false and every speak() reports an error.
    Espeak() {
        espeak_ng_InitializePath(nullptr);
        m_ready = espeak_ng_Initialize(nullptr) == ENS_OK &&
                  espeak_ng_InitializeOutput(ENOUTPUT_MODE_SYNCHRONOUS, 0, nullptr) == ENS_OK;
        if (m_ready) espeak_SetSynthCallback(&Espeak::collect);
    }
    ~Espeak() {
        if (m_ready) espeak_ng_Terminate();
    }

    // `user_data` is the `this` that speak() passed to espeak_Synth, which is how a static
    // function reaches the buffer. espeak-ng marks the end of synthesis with null samples, hence
    // the check in the loop. Returning 0 tells it to continue; 1 would abort.
    static int collect(short* samples, int count, espeak_EVENT* events) {
        auto* self = static_cast<Espeak*>(events->user_data);
        for (int i = 0; samples && i < count; ++i) self->m_samples.push_back(float_from_pcm16(samples[i]));
        return 0;
    }

    bool m_ready = false;
    std::vector<float> m_samples;
};

// Joins language and variant the way espeak-ng names them: "de" with "f2" becomes "de+f2", and an
// empty variant leaves plain "de".
std::string espeak_voice_name(const BaseVoice& voice, std::string_view language) {
    std::string name(language);
    if (!voice.name.empty()) name.append("+").append(voice.name);
    return name;
}

} // namespace

std::string voice_label(const BaseVoice& voice, std::string_view language) {
    if (voice.engine == SpeechEngine::Flite) return "flite-" + std::string(voice.name);
    return "espeak-" + espeak_voice_name(voice, language);
}

int count_syllables(std::string_view text) {
    std::lock_guard lock(engine_mutex);
    // Loaded on the first call and kept for the rest of the process. It is initialised after the
    // lock is taken, so no synthesis runs at the same time.
    static cst_lexicon* const lexicon = cmu_lex_init();
    int syllables = 0;
    std::string word;
    // Goes one step past the end and reads a space there, so that a word ending the text is
    // counted too. An apostrophe belongs to a word only after its first letter: "don't" stays
    // whole, while a leading quote mark is dropped.
    for (std::size_t i = 0; i <= text.size(); ++i) {
        const char c = i < text.size() ? text[i] : ' ';
        if (std::isalpha(static_cast<unsigned char>(c)) || (c == '\'' && !word.empty())) {
            word += char(std::tolower(static_cast<unsigned char>(c)));
        } else if (!word.empty()) {
            syllables += vowels_in(lexicon, word);
            word.clear();
        }
    }
    return syllables;
}

SpeechResult<SpokenText> speak_with_sounds(const BaseVoice& voice, std::string_view language, const std::string& text,
                                           const SpeakingStyle& style) {
    if (voice.engine == SpeechEngine::Flite) return Flite::instance().speak(voice.name, text, style);
    // espeak-ng receives only the duration stretch, so the pitch fields of the style have no
    // effect here, and the sound timeline stays empty.
    return SpokenText{TRY(Espeak::instance().speak(espeak_voice_name(voice, language), text, style.duration_stretch)), {}};
}

SpeechResult<MonoAudio> speak(const BaseVoice& voice, std::string_view language, const std::string& text,
                              const SpeakingStyle& style) {
    return TRY(speak_with_sounds(voice, language, text, style)).audio;
}

} // namespace corvina::speech
