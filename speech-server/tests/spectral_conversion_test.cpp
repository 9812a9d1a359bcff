#include "tts/spectral_conversion.hpp"

#include <algorithm>
#include <cmath>
#include <random>

#include <gtest/gtest.h>

#include "audio/resample.hpp"
#include "tts/analysis_framing.hpp"
#include "tts/base_voices.hpp"
#include "tts/language_guess.hpp"
#include "tts/periodogram.hpp"
#include "tts/voice_profile.hpp"

namespace corvina::speech {
namespace {

const std::string reference_words = "We walked along the river after dinner and talked about the garden and the old house.";
const std::string other_words = "Glue the sheet to the dark blue background. It is easy to tell the depth of a well.";
const std::string new_words = "Our garden was full of roses last summer, and the neighbours came by every evening.";

// A known change that differs from sound to sound: voiced moments are lifted by 8 dB between 800 and
// 1500 Hz, the others cut by 8 dB above 4 kHz.
const std::vector<GainPoint> voiced_change{{400.0f, 0.0f}, {800.0f, 8.0f}, {1500.0f, 8.0f}, {2400.0f, 0.0f}};
const std::vector<GainPoint> unvoiced_change{{2500.0f, 0.0f}, {4000.0f, -8.0f}, {7000.0f, -8.0f}};

MonoAudio spoken(const std::string& words) {
    auto audio = speak(default_voice, english, words);
    if (!audio) throw std::runtime_error(audio.error().detail);
    return resample(*audio, SpectralFrames::sample_rate).value();
}

// Whether each 10 ms moment of the audio is voiced, from the pitch tracker.
std::vector<bool> voicing_of(const MonoAudio& audio) {
    const auto pitch = pitch_track_of(audio).value();
    std::vector<bool> voiced(pitch.size());
    for (std::size_t i = 0; i < pitch.size(); ++i) voiced[i] = pitch[i] > 0.0f;
    return voiced;
}

MonoAudio with_known_change(const MonoAudio& audio, const std::vector<bool>& voiced) {
    GainTrack track{.hop_seconds = framing::hop_seconds, .first_seconds = framing::frame_seconds / 2, .curves = {}};
    for (const bool is_voiced : voiced) track.curves.push_back(is_voiced ? voiced_change : unvoiced_change);
    return filter_with_track(audio, track).value();
}

// The mean level in dB between two frequencies over the moments of one kind (voiced or not) that are speech.
double band_level_db(const MonoAudio& audio, const std::vector<bool>& voiced, bool of_voiced, float low_hz, float high_hz) {
    const std::size_t frame = framing::frame_samples(audio.sample_rate), hop = framing::hop_samples(audio.sample_rate);
    auto periodogram = Periodogram::create(int(frame), 512);
    const auto levels = framing::frame_levels_db(audio.samples, audio.sample_rate);
    const float loud = *std::max_element(levels.begin(), levels.end());
    double sum = 0.0;
    std::size_t count = 0;
    for (std::size_t i = 0; i < std::min(levels.size(), voiced.size()); ++i) {
        if (voiced[i] != of_voiced || levels[i] < loud - 40.0f) continue;
        const auto power = (*periodogram)->of(std::span(audio.samples).subspan(i * hop, frame));
        double band = 0.0;
        for (std::size_t bin = 0; bin < power.size(); ++bin) {
            const double hz = double(bin) * audio.sample_rate / 512.0;
            if (hz >= low_hz && hz <= high_hz) band += power[bin];
        }
        sum += 10.0 * std::log10(band + 1e-12);
        ++count;
    }
    return sum / double(count);
}

TEST(SpectralConversion, AReferenceWhoseEnvelopeIsKnownGivesThatEnvelopeBackOnNewWordsSoundBySound) {
    const MonoAudio reading = spoken(reference_words);
    const MonoAudio reference = with_known_change(reading, voicing_of(reading));
    const auto learned = learn_conversion(reference, reading, spoken(other_words), SpectralFrames::sample_rate / 2.0f);
    ASSERT_TRUE(learned) << learned.error().detail;
    ASSERT_TRUE(learned->conversion) << learned->fallback;
    EXPECT_LT(learned->fit, 0.8f);
    EXPECT_GT(learned->conversion->aligned_seconds, 1.5);

    const MonoAudio speech = spoken(new_words);
    const auto voiced = voicing_of(speech);
    const auto converted = convert_envelope(speech, *learned->conversion, 12.0f);
    ASSERT_TRUE(converted) << converted.error().detail;
    ASSERT_EQ(converted->samples.size(), speech.samples.size());
    const MonoAudio truth = with_known_change(speech, voiced);
    struct Band {
        bool of_voiced;
        float low_hz, high_hz;
    };
    for (const Band& band : {Band{true, 900.0f, 1400.0f}, Band{true, 4500.0f, 6500.0f}, Band{false, 900.0f, 1400.0f},
                             Band{false, 4500.0f, 6500.0f}}) {
        const double original = band_level_db(speech, voiced, band.of_voiced, band.low_hz, band.high_hz);
        const double wanted = band_level_db(truth, voiced, band.of_voiced, band.low_hz, band.high_hz) - original;
        const double got = band_level_db(*converted, voiced, band.of_voiced, band.low_hz, band.high_hz) - original;
        EXPECT_NEAR(got, wanted, 3.0) << (band.of_voiced ? "voiced " : "unvoiced ") << band.low_hz << "-" << band.high_hz << " Hz";
    }
}

TEST(SpectralConversion, TheOverallMappingCarriesAShiftThatChangesWithTheSoundToNewSounds) {
    LinearShift truth;
    for (std::size_t band = 0; band < mel_band_count; ++band) {
        truth.intercept[band] = 0.1f * float(band) - 1.0f;
        for (std::size_t c = 0; c < cepstrum_size; ++c) truth.slopes[c][band] = 0.5f * std::sin(float(c + 2 * band));
    }
    std::mt19937 random(7);
    std::normal_distribution<float> coefficient(0.0f, 2.0f);
    auto drawn = [&] {
        Cepstrum cepstrum;
        for (float& value : cepstrum) value = coefficient(random);
        return cepstrum;
    };
    std::vector<Cepstrum> exemplars(400);
    std::vector<BandLevels> shifts;
    for (Cepstrum& exemplar : exemplars) shifts.push_back(truth.at(exemplar = drawn()));
    const LinearShift fitted = fit_linear_shift(exemplars, shifts);

    // A sound none of the exemplars is: the fit's shift for it is the true one, within the ridge's pull,
    // where the mean shift is several dB off.
    const Cepstrum unheard = drawn();
    const BandLevels wanted = truth.at(unheard), got = fitted.at(unheard);
    float largest_error = 0.0f, largest_off_mean = 0.0f;
    for (std::size_t band = 0; band < mel_band_count; ++band) {
        largest_error = std::max(largest_error, std::abs(got[band] - wanted[band]));
        largest_off_mean = std::max(largest_off_mean, std::abs(truth.intercept[band] - wanted[band]));
    }
    EXPECT_LT(largest_error, 1.0f);
    EXPECT_GT(largest_off_mean, 3.0f);

    // Exemplars that are all alike, or all zero, determine no slopes: the fit gives their shift back.
    for (const Cepstrum& alike : {exemplars.front(), Cepstrum{}}) {
        const LinearShift one_sound = fit_linear_shift(std::vector(50, alike), std::vector(50, shifts.front()));
        const BandLevels back = one_sound.at(alike);
        for (std::size_t band = 0; band < mel_band_count; ++band) EXPECT_NEAR(back[band], shifts.front()[band], 0.05f) << band;
    }
}

TEST(SpectralConversion, WordsThatDoNotFitTheSoundOrTooLittleSpeechLearnNothing) {
    const MonoAudio reading = spoken(reference_words);
    const MonoAudio reference = with_known_change(reading, voicing_of(reading));
    const MonoAudio unrelated = spoken(other_words);

    // The voice read other words than the reference says: no better aligned than an unrelated reading.
    const auto misread = learn_conversion(reference, spoken("Two plus seven is less than ten, said the old clock."), unrelated, 8000.0f);
    ASSERT_TRUE(misread) << misread.error().detail;
    EXPECT_FALSE(misread->conversion);
    EXPECT_EQ(misread->fallback, "the words do not fit the sound") << misread->fit;

    // Half a second of the reference holds too few confidently paired moments.
    MonoAudio clip = reference;
    clip.samples.resize(std::size_t(0.5 * clip.sample_rate));
    MonoAudio clip_reading = reading;
    clip_reading.samples.resize(clip.samples.size());
    const auto short_one = learn_conversion(clip, clip_reading, unrelated, 8000.0f);
    ASSERT_TRUE(short_one) << short_one.error().detail;
    EXPECT_FALSE(short_one->conversion);
    EXPECT_EQ(short_one->fallback, "too little speech to align");
}

} // namespace
} // namespace corvina::speech
