/*
 * Turns text into speech, either in a stock voice or in the one that comes closest to a reference
 * recording. With a reference, synthesise denoises it on request, profiles it, takes a shortlist
 * ranked on a fixed calibration text, speaks the request with each shortlisted voice and
 * transforms only the best attempt. The calibration profiles are the state shared between calls;
 * calibrated_voices fills them once and they are only read afterwards. Both stages score with
 * expected_distance, where lower is better.
 */
#include "tts/synthesizer.hpp"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "tts/formant_search.hpp"
#include "tts/language_guess.hpp"
#include "tts/noise_suppressor.hpp"
#include "tts/voice_transform.hpp"

namespace corvina::speech {
namespace {

// Harvard sentences: short, public and rich in English phones.
constexpr const char* calibration_text =
    "The birch canoe slid on the smooth planks. Glue the sheet to the dark blue background. "
    "It is easy to tell the depth of a well. These days a chicken leg is a rare dish.";

// Choosing a base voice: pitch shifts cost naturalness, and lowering the pitch by more than about a
// fifth breaks the formant-preserving shift (the envelope comes out far from the original), so voices
// that would need that are taken only when no other voice is left.
constexpr float distance_per_octave = 8.0f;
constexpr float lowest_comfortable_pitch_scale = 0.8f;
constexpr float distance_when_uncomfortable = 1000.0f;
constexpr double lowest_pitch_scale = 0.5, highest_pitch_scale = 2.0;
// The calibration speaks other words than the request, so the best few by calibration are tried on the
// request's own text before one is chosen.
constexpr std::size_t voices_tried = 3;
constexpr float output_peak = 0.89f; // -1 dBFS

// How far from the reference a voice is expected to end: its distance after the formant shift, plus
// what its pitch shift costs.
float expected_distance(float distance_after_formant_shift, float pitch_scale) {
    // An octave either way costs 8, a scale of 0.8 or 1.25 about 2.6. The comfort test is strict,
    // so exactly 0.8 pays no penalty, while 0.5 adds 1008 to the formant distance.
    float distance = distance_after_formant_shift + distance_per_octave * std::abs(std::log2(pitch_scale));
    if (pitch_scale < lowest_comfortable_pitch_scale) distance += distance_when_uncomfortable;
    return distance;
}

// The factor that takes the median pitch of `from` to that of `to`, so 100 Hz to 150 Hz gives 1.5.
// If either pitch is unknown, the voice keeps its own. Beyond an octave the result is clamped: 200
// Hz to 90 Hz gives 0.5 instead of 0.45, and expected_distance charges for the clamped value.
float pitch_scale_between(const VoiceProfile& from, const VoiceProfile& to) {
    if (!from.median_pitch_hz || !to.median_pitch_hz) return 1.0f;
    return float(std::clamp(double(*to.median_pitch_hz / *from.median_pitch_hz), lowest_pitch_scale, highest_pitch_scale));
}

// Shows the change relative to 1: 1.25 becomes "+25%" and 0.8 becomes "-20%".
std::string percent(double factor) {
    char text[16];
    std::snprintf(text, sizeof text, "%+.0f%%", (factor - 1.0) * 100.0);
    return text;
}

std::string scale(double factor) {
    char text[16];
    std::snprintf(text, sizeof text, "x%.2f", factor);
    return text;
}

bool speaks_english(std::string_view language) { return language == english; }

// Shared by both synthesis paths for speech that succeeds but has no samples; the request's text
// is blamed, not the engine.
Unexpected<SpeechError> nothing_to_say() {
    return fail(ErrorKind::InvalidField, "The text holds nothing that can be spoken");
}

} // namespace

namespace {

SpeechResult<VoiceProfile> speak_and_analyse(const BaseVoice& voice, std::string_view language, const std::string& text) {
    const auto speech = speak(voice, language, text);
    if (!speech) return Unexpected{speech.error()};
    return analyse_voice(*speech);
}

} // namespace

const SpeechResult<std::vector<Synthesizer::CalibratedVoice>>& Synthesizer::calibrated_voices() {
    // Concurrent first callers wait here until one has finished. Returning with a stored error
    // also completes the call_once, so m_voices holds a value by the time it is dereferenced; only
    // an exception would let a later call try again.
    std::call_once(m_calibrated, [this] {
        std::vector<CalibratedVoice> voices;
        std::vector<BaseVoice> all_voices(flite_voices.begin(), flite_voices.end());
        all_voices.insert(all_voices.end(), espeak_variants.begin(), espeak_variants.end());
        for (const BaseVoice& voice : all_voices) {
            auto profile = speak_and_analyse(voice, english, calibration_text);
            if (!profile) {
                m_voices.emplace(Unexpected{std::move(profile).error()});
                return;
            }
            voices.push_back({voice, std::move(*profile)});
        }
        m_voices.emplace(std::move(voices));
    });
    return *m_voices;
}

SpeechResult<std::vector<BaseVoice>> Synthesizer::shortlist(const VoiceProfile& reference, std::string_view language) {
    const auto& calibrated = calibrated_voices();
    if (!calibrated) return Unexpected{calibrated.error()};
    std::vector<std::pair<float, BaseVoice>> ranked;
    for (const auto& candidate : *calibrated) {
        // flite speaks English only; espeak-ng's variants keep their timbre in every language.
        if (candidate.voice.engine == SpeechEngine::Flite && !speaks_english(language)) continue;
        const float after_shift = best_formant_scale(candidate.profile.frames, reference.timbre).distance;
        ranked.emplace_back(expected_distance(after_shift, pitch_scale_between(candidate.profile, reference)),
                            candidate.voice);
    }
    // Stable, so voices at equal distance keep their calibration order, flite before espeak-ng.
    std::stable_sort(ranked.begin(), ranked.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    std::vector<BaseVoice> voices;
    for (std::size_t i = 0; i < ranked.size() && i < voices_tried; ++i) voices.push_back(ranked[i].second);
    return voices;
}

SpeechResult<SynthesisOutput> Synthesizer::synthesise(SynthesisInput input) {
    const std::string language = guess_language(input.text);

    // This path skips the calibration, so it does not depend on every base voice working.
    if (!input.reference) {
        const BaseVoice& voice = speaks_english(language) ? default_voice : espeak_variants[0];
        auto speech = speak(voice, language, input.text);
        if (!speech) return Unexpected{std::move(speech).error()};
        if (speech->samples.empty()) return nothing_to_say();
        normalise_peak(*speech, output_peak);
        return SynthesisOutput{std::move(*speech), voice_label(voice, language) + " (no reference, unmatched)"};
    }

    // Done before the analysis, so pitch and timbre both come from the denoised audio, which
    // replaces the original in `input`.
    if (input.denoise_reference) {
        auto denoised = suppress_noise(std::move(*input.reference));
        if (!denoised) return Unexpected{std::move(denoised).error()};
        input.reference = std::move(*denoised);
    }
    const auto analysed_reference = analyse_voice(*input.reference);
    if (!analysed_reference) return Unexpected{analysed_reference.error()};
    const VoiceProfile& reference = *analysed_reference;
    // Checked here because pitch_scale_between would quietly return 1 for a reference without a
    // pitch.
    if (!reference.median_pitch_hz)
        return fail(ErrorKind::InvalidField, "The reference audio holds too little voiced speech to match a voice to");
    const auto candidates = shortlist(reference, language);
    if (!candidates) return Unexpected{candidates.error()};

    struct Attempt {
        BaseVoice voice;
        MonoAudio speech;
        VoiceTransform transform;
        float expected_distance;
    };
    std::optional<Attempt> best;
    for (const BaseVoice& voice : *candidates) {
        auto speech = speak(voice, language, input.text);
        if (!speech) return Unexpected{std::move(speech).error()};
        if (speech->samples.empty()) return nothing_to_say();
        const auto spoken = analyse_voice(*speech);
        if (!spoken) return Unexpected{spoken.error()};
        // Both scales are measured again on this very speech; the calibration's figures only
        // decided which voices are tried and in what order.
        const FormantMatch formants = best_formant_scale(spoken->frames, reference.timbre);
        const float pitch_scale = pitch_scale_between(*spoken, reference);
        const float expected = expected_distance(formants.distance, pitch_scale);
        // Strictly less, so on a tie the voice ranked higher by the calibration stays. The speech
        // is moved into the attempt, which spares speaking the winner again.
        if (!best || expected < best->expected_distance)
            best = Attempt{voice, std::move(*speech), {pitch_scale, formants.scale}, expected};
    }

    auto matched = transform_voice(best->speech, best->transform);
    if (!matched) return Unexpected{std::move(matched).error()};
    // Comes after the transform, since that can change the peak level.
    normalise_peak(*matched, output_peak);
    return SynthesisOutput{std::move(*matched), voice_label(best->voice, language) + " + rubberband: pitch " +
                                                   percent(best->transform.pitch_scale) + ", formants " +
                                                   scale(best->transform.formant_scale) + " (approximate match)"};
}

} // namespace corvina::speech
