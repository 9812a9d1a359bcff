#pragma once
// Each base voice analysed once, on the same sentences, in its own style and at a few pitch targets: what
// the matching compares a reference with, and how each voice answers what it is asked.
#include <span>
#include <vector>

#include "common/speech_error.hpp"
#include "engines/classical/tts/base_voices.hpp"
#include "engines/classical/tts/pitch_response.hpp"
#include "engines/classical/tts/voice_profile.hpp"

namespace corvina::speech {

struct CalibratedVoice {
    BaseVoice voice;
    VoiceProfile profile;         // spoken in its own style
    PitchResponse pitch_response; // voices that take a pitch target; empty for the others
};

// The largest pitch deviation, relative to the mean, ever asked of a voice: beyond it flite's intonation
// swings into creaks and squeaks.
inline constexpr float largest_asked_deviation = 0.45f;

// Every voice of `base_voices`, in that order. Fails with the first engine that cannot speak.
SpeechResult<std::vector<CalibratedVoice>> calibrate_base_voices();

// The calibration of `voice` among `voices`, which must hold it.
const CalibratedVoice& calibration_of(std::span<const CalibratedVoice> voices, const BaseVoice& voice);

} // namespace corvina::speech
