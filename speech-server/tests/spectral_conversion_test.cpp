#include "engines/classical/tts/spectral_conversion.hpp"

#include <algorithm>
#include <cmath>
#include <random>

#include <gtest/gtest.h>

#include "audio/resample.hpp"
#include "engines/classical/tts/analysis_framing.hpp"
#include "engines/classical/tts/base_voices.hpp"
#include "engines/classical/tts/language_guess.hpp"
#include "engines/classical/tts/periodogram.hpp"
#include "engines/classical/tts/voice_profile.hpp"
#include "engines/classical/tts/voice_tuning.hpp"

namespace corvina::speech {
namespace {

const std::string reference_words = "We walked along the river after dinner and talked about the garden and the old house.";
const std::string other_words = "Glue the sheet to the dark blue background. It is easy to tell the depth of a well.";
const std::string new_words = "Our garden was full of roses last summer, and the neighbours came by every evening.";

// A known change that differs from sound to sound: voiced moments are lifted by 8 dB between 800 and
// 1500 Hz, the others cut by 8 dB above 4 kHz.
const std::vector<GainPoint> voiced_change{{400.0f, 0.0f}, {800.0f, 8.0f}, {1500.0f, 8.0f}, {2400.0f, 0.0f}};
const std::vector<GainPoint> unvoiced_change{{2500.0f, 0.0f}, {4000.0f, -8.0f}, {7000.0f, -8.0f}};

// The words in the default voice, at the analysis rate, with the sounds flite tells (shares of the length,
// so they hold after resampling).
SpokenText spoken(const std::string& words) {
    auto text = speak_with_sounds(default_voice, english, words);
    if (!text) throw std::runtime_error(text.error().detail);
    text->audio = resample(text->audio, SpectralFrames::sample_rate).value();
    return std::move(*text);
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

// For each 10 ms moment of the spoken text, whether flite says it is one of `classes`, and so are the moments
// `margin` either side of it (the middle of such sounds, away from the glide into their neighbours).
std::vector<bool> moments_of(const SpokenText& text, std::initializer_list<SoundClass> classes, std::size_t margin = 0) {
    const std::size_t count = framing::frame_count(text.audio.samples.size(), text.audio.sample_rate);
    std::vector<bool> of_class(count);
    for (std::size_t i = 0; i < count; ++i) {
        const auto sound = text.sounds.at_frame(i, text.audio.seconds());
        of_class[i] = sound && std::find(classes.begin(), classes.end(), *sound) != classes.end();
    }
    std::vector<bool> chosen(count);
    for (std::size_t i = margin; i + margin < count; ++i)
        chosen[i] = std::all_of(of_class.begin() + std::ptrdiff_t(i - margin), of_class.begin() + std::ptrdiff_t(i + margin + 1),
                                [](bool is) { return is; });
    return chosen;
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
    const SpokenText read = spoken(reference_words);
    const MonoAudio& reading = read.audio;
    const MonoAudio reference = with_known_change(reading, voicing_of(reading));
    const auto learned = learn_conversion(reference, reading, read.sounds, spoken(other_words).audio, SpectralFrames::sample_rate / 2.0f);
    ASSERT_TRUE(learned) << learned.error().detail;
    ASSERT_TRUE(learned->conversion) << learned->fallback;
    EXPECT_LT(learned->fit, 0.8f);
    EXPECT_GT(learned->conversion->aligned_seconds, 1.5);

    const SpokenText new_text = spoken(new_words);
    const MonoAudio& speech = new_text.audio;
    const auto voiced = voicing_of(speech);
    const auto converted = convert_envelope(speech, new_text.sounds, *learned->conversion, 12.0f);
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

// Exemplars made from new speech itself, the vowels' shifted by 6 dB and every other sound's by none: each
// moment takes the shift of its own class of sound. By its spectrum alone, the voiced consonants nearest the
// vowels (nasals, approximants) would borrow some of the vowels' shift.
TEST(SpectralConversion, EachMomentTakesTheShiftOfItsOwnClassOfSound) {
    const SpokenText text = spoken(new_words);
    const std::vector<bool> every(framing::frame_count(text.audio.samples.size(), text.audio.sample_rate), true);
    const auto cepstra = frame_cepstra(voiced_frames(text.audio.samples, every).value());
    const auto vowels = moments_of(text, {SoundClass::vowel});
    SpectralConversion conversion;  // its overall mapping shifts nothing
    for (const Cepstrum& cepstrum : cepstra)
        for (std::size_t c = 0; c < cepstrum_size; ++c) conversion.base_mean[c] += cepstrum[c] / float(cepstra.size());
    for (std::size_t i = 0; i < cepstra.size(); ++i) {
        Cepstrum centred{};
        for (std::size_t c = 0; c < cepstrum_size; ++c) centred[c] = cepstra[i][c] - conversion.base_mean[c];
        conversion.exemplars.push_back(centred);
        BandLevels shift{};
        shift.fill(vowels[i] ? 6.0f : 0.0f);
        conversion.shifts.push_back(shift);
        conversion.level_shifts_db.push_back(0.0f);
        conversion.exemplar_sounds.push_back(text.sounds.at_frame(i, text.audio.seconds()));
    }
    // The neighbours' share of a moment's shift, beside the overall mapping's.
    const float vowel_shift = 6.0f * float(tuning::exemplar_neighbours) /
                              (float(tuning::exemplar_neighbours) + tuning::overall_mapping_weight);

    // Judged in the middle of each sound: the shifts glide over 50 ms from sound to sound.
    const auto vowel_middles = moments_of(text, {SoundClass::vowel}, 3);
    const auto consonant_middles = moments_of(text, {SoundClass::nasal, SoundClass::approximant}, 3);
    ASSERT_GT(std::count(consonant_middles.begin(), consonant_middles.end(), true), 5);
    auto largest_miss = [&](const GainTrack& track, const std::vector<bool>& moments, float wanted) {
        float miss = 0.0f;
        for (std::size_t i = 0; i < std::min(track.curves.size(), moments.size()); ++i)
            if (moments[i])
                for (const GainPoint& point : track.curves[i]) miss = std::max(miss, std::abs(point.db - wanted));
        return miss;
    };
    const auto by_sound = conversion_track(text.audio, text.sounds, conversion, 12.0f);
    ASSERT_TRUE(by_sound) << by_sound.error().detail;
    EXPECT_LT(largest_miss(*by_sound, vowel_middles, vowel_shift), 0.05f);
    EXPECT_LT(largest_miss(*by_sound, consonant_middles, 0.0f), 0.05f);

    const auto by_spectrum = conversion_track(text.audio, {}, conversion, 12.0f);
    ASSERT_TRUE(by_spectrum) << by_spectrum.error().detail;
    EXPECT_GT(largest_miss(*by_spectrum, consonant_middles, 0.0f), 0.5f);
}

// Speech whose engine tells no sounds (espeak-ng) is converted by its spectrum alone.
TEST(SpectralConversion, SpeechWithoutSoundsIsConvertedByItsSpectrum) {
    const SpokenText read = spoken(reference_words);
    const MonoAudio reference = with_known_change(read.audio, voicing_of(read.audio));
    const auto learned = learn_conversion(reference, read.audio, {}, spoken(other_words).audio, 8000.0f);
    ASSERT_TRUE(learned) << learned.error().detail;
    ASSERT_TRUE(learned->conversion) << learned->fallback;
    const SpokenText new_text = spoken(new_words);
    const auto voiced = voicing_of(new_text.audio);
    const auto converted = convert_envelope(new_text.audio, {}, *learned->conversion, 12.0f);
    ASSERT_TRUE(converted) << converted.error().detail;
    const MonoAudio truth = with_known_change(new_text.audio, voiced);
    const double original = band_level_db(new_text.audio, voiced, true, 900.0f, 1400.0f);
    EXPECT_NEAR(band_level_db(*converted, voiced, true, 900.0f, 1400.0f) - original,
                band_level_db(truth, voiced, true, 900.0f, 1400.0f) - original, 3.0);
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
    const SpokenText read = spoken(reference_words);
    const MonoAudio& reading = read.audio;
    const MonoAudio reference = with_known_change(reading, voicing_of(reading));
    const MonoAudio unrelated = spoken(other_words).audio;

    // The voice read other words than the reference says: no better aligned than an unrelated reading.
    const SpokenText misreading = spoken("Two plus seven is less than ten, said the old clock.");
    const auto misread = learn_conversion(reference, misreading.audio, misreading.sounds, unrelated, 8000.0f);
    ASSERT_TRUE(misread) << misread.error().detail;
    EXPECT_FALSE(misread->conversion);
    EXPECT_EQ(misread->fallback, "the words do not fit the sound") << misread->fit;

    // Half a second of the reference holds too few confidently paired moments.
    MonoAudio clip = reference;
    clip.samples.resize(std::size_t(0.5 * clip.sample_rate));
    MonoAudio clip_reading = reading;
    clip_reading.samples.resize(clip.samples.size());
    const auto short_one = learn_conversion(clip, clip_reading, {}, unrelated, 8000.0f);
    ASSERT_TRUE(short_one) << short_one.error().detail;
    EXPECT_FALSE(short_one->conversion);
    EXPECT_EQ(short_one->fallback, "too little speech to align");
}

} // namespace
} // namespace corvina::speech
