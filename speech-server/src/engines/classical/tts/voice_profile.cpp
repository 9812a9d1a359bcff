/*
 * Measures a recording so that its voice can be compared with others. The audio is resampled
 * twice, to a low rate for the pitch track and to the spectral rate for the rest. The pitch track
 * comes first because it decides which spectral frames count as voiced; the timbre comes last
 * because it is averaged over those frames, within the band they carry. A step that fails ends the
 * analysis with an error.
 */
#include "engines/classical/tts/voice_profile.hpp"

#include <algorithm>
#include <cmath>

#include "audio/resample.hpp"
#include "engines/classical/tts/analysis_framing.hpp"
#include "engines/classical/tts/pitch_tracker.hpp"
#include "engines/classical/tts/speaking_rate.hpp"
#include "engines/classical/tts/voice_tuning.hpp"

namespace corvina::speech {

namespace {

// Speech's fundamental lies far below 4 kHz, and YIN's cost grows with the square of the rate.
constexpr int pitch_tracking_rate = 8000;

// The rank in the sorted levels is cut down to a whole index: 11 frames compare index 9 with index
// 1. Fewer than two frames give 0, which reads as no contrast at all.
float loudness_range_db(const MonoAudio& audio) {
    std::vector<float> frames = framing::frame_levels_db(audio.samples, audio.sample_rate);
    if (frames.size() < 2) return 0.0f;
    std::sort(frames.begin(), frames.end());
    auto at = [&](double quantile) { return frames[std::size_t(quantile * double(frames.size() - 1))]; };
    return at(tuning::loud_quantile) - at(tuning::quiet_quantile);
}

} // namespace

SpeechResult<std::vector<float>> pitch_track_of(const MonoAudio& audio) {
    const auto for_pitch = TRY(resample(audio, pitch_tracking_rate));
    return track_pitch(for_pitch.samples, for_pitch.sample_rate);
}

SpeechResult<std::optional<float>> median_pitch_of(const MonoAudio& audio) {
    const auto track = TRY(pitch_track_of(audio));
    return median_of_voiced(track);
}

SpeechResult<VoiceProfile> analyse_voice(const MonoAudio& audio) {
    const auto analysed = TRY(resample(audio, SpectralFrames::sample_rate));
    // Both analyses share the framing, so pitch frame i and spectral frame i start at the same moment.
    const auto tracked = TRY(pitch_track_of(audio));
    const std::vector<float>& pitch = tracked;
    std::vector<bool> voiced(pitch.size());
    // Unvoiced frames keep their place as false, so the flags still line up with the spectral
    // frames.
    std::transform(pitch.begin(), pitch.end(), voiced.begin(), [](float hz) { return hz > 0.0f; });

    VoiceProfile profile;
    profile.median_pitch_hz = median_of_voiced(pitch);
    profile.pitch_spread = spread_of_voiced(pitch);
    profile.syllable_rate = syllable_rate(analysed.samples, analysed.sample_rate, pitch);
    profile.voiced_frame_count = std::size_t(std::count(voiced.begin(), voiced.end(), true));
    profile.loudness_range_db = loudness_range_db(analysed);
    auto frames = voiced_frames(analysed.samples, voiced);
    if (!frames) return Error{ErrorKind::Internal, "Cannot analyse the reference's spectrum: " + frames.error()};
    profile.frames = std::move(*frames);
    // Must be set before the timbre, which is taken over this band.
    profile.carried_band_hz = carried_band_hz(profile.frames);
    profile.timbre = mean_cepstrum(profile.frames, 1.0f, profile.carried_band_hz);
    return profile;
}

} // namespace corvina::speech
