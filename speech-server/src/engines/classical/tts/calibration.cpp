#include "engines/classical/tts/calibration.hpp"

#include <algorithm>
#include <array>
#include <cmath>

#include "engines/classical/tts/language_guess.hpp"
#include "engines/classical/tts/pitch_tracker.hpp"
#include "engines/classical/tts/speaking_rate.hpp"

namespace corvina::speech {
namespace {

// Harvard sentences: short, public and rich in English phones.
constexpr const char* calibration_text =
    "The birch canoe slid on the smooth planks. Glue the sheet to the dark blue background. "
    "It is easy to tell the depth of a well. These days a chicken leg is a rare dish.";

// Enough voiced speech for a steady median, short enough to be spoken at several pitch targets.
constexpr const char* response_text = "The birch canoe slid on the smooth planks. Glue the sheet to the dark blue background.";

// Targets across the reach of a plan (its shift, and the playback that moves the formants).
constexpr std::array target_semitones{-7.0f, -3.5f, 0.0f, 3.5f, 7.0f};
constexpr std::array asked_deviations{0.15f, 0.3f, largest_asked_deviation};

SpeechResult<CalibratedVoice> calibrate(const BaseVoice& voice) {
    const auto own = TRY(speak(voice, english, calibration_text));
    auto profile = TRY(analyse_voice(own));
    CalibratedVoice calibrated{voice, std::move(profile), {}};
    // The voice's rate from the syllables it was given, truer than any estimate from the sound alone.
    if (const double seconds = speaking_seconds(own.samples, own.sample_rate); seconds > 0.0)
        calibrated.profile.syllable_rate = float(count_syllables(calibration_text) / seconds);
    const auto own_pitch = calibrated.profile.median_pitch_hz;
    if (!voice.takes_pitch_target || !own_pitch) return calibrated;
    for (const float semitones : target_semitones) {
        const float asked_hz = *own_pitch * std::exp2(semitones / 12.0f);
        const auto targeted = TRY(speak(voice, english, response_text,
                                    {.pitch_mean_hz = asked_hz, .pitch_stddev_hz = std::nullopt, .duration_stretch = 1.0f}));
        const auto heard = TRY(median_pitch_of(targeted));
        if (heard) calibrated.pitch_response.centre.asked_heard.emplace_back(asked_hz, *heard);
    }
    // How much a voice moves its pitch differs from sentence to sentence, so all of them are spoken.
    for (const float deviation : asked_deviations) {
        const auto moving = TRY(speak(voice, english, calibration_text,
                                  {.pitch_mean_hz = *own_pitch, .pitch_stddev_hz = *own_pitch * deviation, .duration_stretch = 1.0f}));
        const auto track = TRY(pitch_track_of(moving));
        if (const auto heard = spread_of_voiced(track); heard && *heard > 0.0f)
            calibrated.pitch_response.movement.asked_heard.emplace_back(deviation, *heard);
    }
    return calibrated;
}

} // namespace

SpeechResult<std::vector<CalibratedVoice>> calibrate_base_voices() {
    std::vector<CalibratedVoice> voices;
    for (const BaseVoice& voice : base_voices) {
        auto calibrated = TRY(calibrate(voice));
        voices.push_back(std::move(calibrated));
    }
    return voices;
}

const CalibratedVoice& calibration_of(std::span<const CalibratedVoice> voices, const BaseVoice& voice) {
    return *std::find_if(voices.begin(), voices.end(), [&](const CalibratedVoice& calibrated) { return calibrated.voice == voice; });
}

} // namespace corvina::speech
