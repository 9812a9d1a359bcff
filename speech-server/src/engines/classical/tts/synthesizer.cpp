#include "engines/classical/tts/synthesizer.hpp"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>

#include "audio/equaliser.hpp"
#include "audio/resample.hpp"
#include "engines/classical/tts/language_guess.hpp"
#include "engines/classical/tts/noise_suppressor.hpp"
#include "engines/classical/tts/pitch_tracker.hpp"
#include "engines/classical/tts/speaking_rate.hpp"
#include "engines/classical/tts/voice_tuning.hpp"
#include "engines/classical/tts/voice_transform.hpp"

namespace corvina::speech {
namespace {

// Spoken to a reference's plan to measure the envelope the plan gives: like the calibration, a sentence
// set rich in English phones, which no user's text needs to resemble.
constexpr const char* envelope_probe_text = "Glue the sheet to the dark blue background. It is easy to tell the depth of a well.";

bool speaks_english(std::string_view language) { return language == english; }

// The syllables of the words said over the time spent saying them: a far truer pace than the loudness
// peaks (`heard_rate`), which run together in fast speech and split apart in slow — when the words fit
// the sound at all.
std::optional<float> rate_of_words(std::string_view words, const MonoAudio& reference, std::optional<float> heard_rate) {
    const int syllables = count_syllables(words);
    if (syllables < tuning::fewest_known_syllables) return std::nullopt;
    const double seconds = speaking_seconds(reference.samples, reference.sample_rate);
    if (seconds <= 0.0) return std::nullopt;
    const auto rate = float(syllables / seconds);
    if (heard_rate && std::abs(std::log(rate / *heard_rate)) > std::log(tuning::largest_words_to_peaks_ratio)) return std::nullopt;
    return rate;
}

Error<SpeechError> nothing_to_say() {
    return Error{ErrorKind::InvalidField, "The text holds nothing that can be spoken"};
}

std::string formatted(const char* format, double value) {
    char text[32];
    std::snprintf(text, sizeof text, format, value);
    return text;
}

// The playback that brings speech heard at `heard_hz` to `wanted_hz` along with the formant scale: the
// plan's formant scale, nudged to close a small pitch miss (the formants then stay off the plan by no
// more than one speaker's vary).
float playback_for(float wanted_hz, std::optional<float> heard_hz, float formant_scale) {
    if (!heard_hz || std::abs(wanted_hz / *heard_hz - 1.0f) <= tuning::pitch_tolerance) return formant_scale;
    const float nudge = std::clamp(wanted_hz / *heard_hz, 1.0f - tuning::largest_playback_nudge, 1.0f + tuning::largest_playback_nudge);
    return std::clamp(formant_scale * nudge, tuning::lowest_playback, tuning::highest_playback);
}

// The plan as the user sees it in the backend tag.
std::string describe(const VoicePlan& plan, std::string_view language) {
    std::string text = voice_label(plan.voice, language) + ": pitch " + formatted("%.0f Hz", plan.pitch_hz) +
                       formatted(" (%+.1f st)", 12.0 * std::log2(plan.pitch_hz / plan.base_pitch_hz));
    text += ", formants " + formatted("x%.2f", plan.formant_scale) + ", pace " + formatted("x%.2f", 1.0 / plan.duration_stretch);
    float strongest_db = 0.0f;
    for (const GainPoint& point : plan.envelope) strongest_db = std::max(strongest_db, std::abs(point.db));
    if (plan.conversion) {
        text += ", envelope per sound (from " + formatted("%.1f s", plan.conversion->aligned_seconds) + " of the reference's words)";
    } else if (!plan.envelope.empty()) {
        text += ", envelope " + formatted("±%.1f dB", strongest_db);
        if (!plan.conversion_fallback.empty()) text += " overall (" + plan.conversion_fallback + ")";
    }
    text += plan.uncertainty.empty() ? " (approximate match)" : " (approximate match; uncertain estimate: " + plan.uncertainty + ")";
    return text;
}

} // namespace

SpeechResult<std::span<const CalibratedVoice>> Synthesizer::calibrated_voices() {
    std::call_once(m_calibrated, [this] {
        auto calibrated = calibrate_base_voices();
        if (calibrated) {
            m_voices = std::move(calibrated).value();
        } else {
            m_calibration_failure = std::move(calibrated).error();
        }
    });
    if (m_calibration_failure) return Error{*m_calibration_failure};
    return std::span<const CalibratedVoice>(m_voices);
}

SpeechResult<ReferenceVoice> Synthesizer::match(MonoAudio reference, bool denoise, std::string_view words) {
    ++m_references_analysed;
    // The pitch is read from the reference as recorded: the tracker copes with noise, while the
    // suppressor takes part of a short clip's voice for noise (a woman's 1 s clip read 25 % low after it).
    const auto recorded_pitch = TRY(pitch_track_of(reference));
    if (denoise) {
        reference = TRY(suppress_noise(std::move(reference)));
    }
    VoiceProfile profile = TRY(analyse_voice(reference));
    profile.median_pitch_hz = median_of_voiced(recorded_pitch);
    profile.pitch_spread = spread_of_voiced(recorded_pitch);
    if (const auto rate = rate_of_words(words, reference, profile.syllable_rate)) profile.syllable_rate = rate;
    if (!profile.median_pitch_hz)
        return Error{ErrorKind::InvalidField, "The reference audio holds too little voiced speech to match a voice to"};
    const auto voices = TRY(calibrated_voices());
    const auto flite = voices.first(flite_voices.size());
    const auto espeak = voices.subspan(flite_voices.size(), espeak_variants.size());
    ReferenceVoice voice{plan_voice(profile, flite, m_bounds), plan_voice(profile, espeak, m_bounds)};
    // Both voices read the words: the English one as English, as a recogniser's words always are whatever
    // the language spoken, the other in the words' own language. Whether a reading fits the reference's
    // sound decides what it teaches, not a guess at the language of a few words.
    const std::string language = words.empty() ? std::string(english) : guess_language(std::string(words));
    TRY(learn_envelope(voice.english, profile, reference, words, english));
    TRY(learn_envelope(voice.other_languages, profile, reference, words, language));
    return voice;
}

SpeechResult<SpokenText> Synthesizer::speak_to_plan(const std::string& text, std::string_view language, const VoicePlan& plan) {
    const auto calibrated = TRY(calibrated_voices());
    const CalibratedVoice& base = calibration_of(calibrated, plan.voice);
    // The formants move by playing the base voice's speech faster or slower, far cheaper than a stretcher
    // pass; the engine is asked for the pitch and pace that this playback brings to the planned ones.
    const float formant_scale = std::abs(plan.formant_scale - 1.0f) > tuning::formant_tolerance ? plan.formant_scale : 1.0f;
    SpeakingStyle style{.pitch_mean_hz = std::nullopt, .pitch_stddev_hz = std::nullopt,
                        .duration_stretch = plan.duration_stretch * formant_scale};
    const bool takes_target = plan.voice.takes_pitch_target;
    if (takes_target) {
        const float asked_hz = base.pitch_response.centre.asked_for(plan.pitch_hz / formant_scale);
        style.pitch_mean_hz = asked_hz;
        // Pitch movement is asked only of a voice that flattens it, and then for as much more as it
        // swallows. The others keep their own intonation, which already moves like speech: the diphone
        // voice answers a deviation erratically and, at low pitch, with words lost.
        if (plan.pitch_spread && base.pitch_response.movement.flattens())
            style.pitch_stddev_hz = asked_hz * std::min(base.pitch_response.movement.asked_for(*plan.pitch_spread), largest_asked_deviation);
    }
    auto spoken = TRY(speak_with_sounds(plan.voice, language, text, style));
    if (spoken.audio.samples.empty()) return nothing_to_say();
    // The sounds are shares of the length, so they hold for the landed speech however its pace was moved.
    spoken.audio = TRY(land_on_plan(std::move(spoken.audio), spoken.sounds, plan, formant_scale, takes_target));
    return spoken;
}

SpeechResult<MonoAudio> Synthesizer::land_on_plan(MonoAudio speech, const SoundTimeline& sounds, const VoicePlan& plan,
                                                 float formant_scale, bool took_target) {
    // The pitch the speech must have before the playback that moves the formants. A miss too large for
    // the playback to close takes a stretcher pass first (small for a voice that took the target, any
    // other as far as the bound on shifting); the playback then closes what is left, measured again,
    // so that every sentence lands on the plan whatever the engine or the stretcher did.
    const float wanted_hz = plan.pitch_hz / formant_scale;
    auto heard_hz = TRY(median_pitch_of(speech));
    if (const float miss = heard_hz ? wanted_hz / *heard_hz : 1.0f; std::abs(miss - 1.0f) > tuning::largest_playback_nudge + tuning::pitch_tolerance) {
        // Only the part the playback cannot close: every semitone the stretcher moves costs clarity.
        const float beyond_playback = miss / std::clamp(miss, 1.0f - tuning::largest_playback_nudge, 1.0f + tuning::largest_playback_nudge);
        const float reach = std::exp2((took_target ? tuning::largest_correction_semitones : m_bounds.largest_pitch_shift_semitones) / 12.0f);
        speech = TRY(transform_voice(speech, {.pitch_scale = std::clamp(beyond_playback, 1.0f / reach, reach),
                                                  .formant_scale = 1.0}));
        ++m_stretcher_passes;
        heard_hz = TRY(median_pitch_of(speech));
    }
    const float playback = playback_for(wanted_hz, heard_hz, formant_scale);
    if (playback != 1.0f) {
        speech = TRY(play_faster(std::move(speech), playback));
    }
    if (plan.conversion) {
        speech = TRY(convert_envelope(speech, sounds, *plan.conversion, m_bounds.largest_envelope_gain_db));
    } else {
        speech = TRY(equalise(speech, plan.envelope));
    }
    // The equaliser and the playback change which frames sound voiced, and with a wide pitch movement the
    // median moves with them, as it does with every nudge: heard again after each, a miss left over is
    // closed by a few more small nudges. Where the voice hovers between two pitches, a nudge can overshoot,
    // so the sentence kept is the one heard nearest the plan.
    float played = playback;
    std::optional<MonoAudio> nearest;
    float nearest_miss = std::numeric_limits<float>::max();
    for (int nudges = 0;; ++nudges) {
        const auto landed_hz = TRY(median_pitch_of(speech));
        const float miss = landed_hz ? std::abs(std::log(plan.pitch_hz / *landed_hz)) : std::numeric_limits<float>::max();
        if (!nearest || miss < nearest_miss) {
            nearest = speech;
            nearest_miss = miss;
        }
        if (nudges == tuning::most_landing_nudges) break;
        const float nudge = std::clamp(playback_for(plan.pitch_hz, landed_hz, 1.0f), tuning::lowest_playback / played, tuning::highest_playback / played);
        if (std::abs(nudge - 1.0f) < 1e-4f) break;
        speech = TRY(play_faster(std::move(speech), nudge));
        played *= nudge;
    }
    return std::move(*nearest);
}

SpeechResult<void> Synthesizer::learn_envelope(VoicePlan& plan, const VoiceProfile& profile, const MonoAudio& reference,
                                               std::string_view words, std::string_view language) {
    // espeak-ng's voices keep their timbre from language to language, so English probes every plan.
    const auto probe = TRY(speak_to_plan(envelope_probe_text, english, plan)).audio;
    const auto heard = TRY(analyse_voice(probe));
    if (heard.frames.frame_count() == 0) return {};
    const Cepstrum spoken = mean_cepstrum(heard.frames, 1.0f, profile.carried_band_hz);
    plan.envelope = envelope_correction(plan, spoken, profile.timbre, m_bounds, profile.carried_band_hz);
    if (!m_bounds.sound_by_sound) return {};
    if (!plan.uncertainty.empty()) {
        plan.conversion_fallback = "uncertain estimate";
        return {};
    }
    if (words.empty()) {
        plan.conversion_fallback = "no words to learn from";
        return {};
    }
    // The base voice reads the reference's words; the probe, other words in the same voice, tells whether
    // they fit the reference's sound at all.
    VoicePlan bare = plan;
    bare.envelope.clear();
    auto reading = speak_to_plan(std::string(words), language, bare);
    if (!reading && reading.error().kind == ErrorKind::InvalidField) {
        plan.conversion_fallback = "the words hold nothing to speak";
        return {};
    }
    const auto read = TRY(std::move(reading));
    auto learned = TRY(learn_conversion(reference, read.audio, read.sounds, probe, profile.carried_band_hz));
    plan.conversion = std::move(learned.conversion);
    plan.conversion_fallback = std::move(learned.fallback);
    return {};
}

SpeechResult<SynthesisOutput> Synthesizer::speak_as(const std::string& text, const ReferenceVoice* matched) {
    const std::string language = guess_language(text);
    if (!matched) {
        const BaseVoice& voice = speaks_english(language) ? default_voice : espeak_variants[0];
        auto speech = TRY(speak(voice, language, text));
        if (speech.samples.empty()) return nothing_to_say();
        normalise_peak(speech, tuning::output_peak);
        return SynthesisOutput{std::move(speech), voice_label(voice, language) + " (no reference, unmatched)"};
    }

    const VoicePlan& plan = speaks_english(language) ? matched->english : matched->other_languages;
    auto speech = TRY(speak_to_plan(text, language, plan)).audio;
    normalise_peak(speech, tuning::output_peak);
    return SynthesisOutput{std::move(speech), describe(plan, language)};
}

SpeechResult<SynthesisOutput> Synthesizer::synthesise(SynthesisInput input) {
    if (!input.reference) return speak_as(input.text, nullptr);
    auto matched = TRY(match(std::move(*input.reference), input.denoise_reference));
    return speak_as(input.text, &matched);
}

} // namespace corvina::speech
