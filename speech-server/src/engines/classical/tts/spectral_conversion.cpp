/*
 * Learns how a base voice's spectrum must change to resemble a reference, and applies that to new
 * speech. learn_conversion aligns the reference with a reading and stores, for pairs that keep in
 * step, the reading's centred cepstrum with its band and level shifts, plus a linear fit over
 * them. For each new frame, conversion_track blends the shifts of the nearest exemplars with that
 * fit, smooths them over time and makes gain curves, which convert_envelope applies. Learning and
 * conversion must use the same band limit and mean, so both travel in SpectralConversion.
 */
#include "engines/classical/tts/spectral_conversion.hpp"

#include <algorithm>
#include <cmath>
#include <tuple>

#include <Eigen/Dense>

#include "audio/resample.hpp"
#include "engines/classical/tts/analysis_framing.hpp"
#include "engines/classical/tts/spectral_alignment.hpp"
#include "engines/classical/tts/voice_tuning.hpp"

namespace corvina::speech {
namespace {

Cepstrum difference(const Cepstrum& a, const Cepstrum& b) {
    Cepstrum result{};
    for (std::size_t c = 0; c < cepstrum_size; ++c) result[c] = a[c] - b[c];
    return result;
}

float squared_distance(const Cepstrum& a, const Cepstrum& b) {
    const float distance = cepstral_distance(a, b);
    return distance * distance;
}

// An empty input gives zeros, as the division happens only inside the loop.
Cepstrum mean_of(const std::vector<Cepstrum>& all) {
    Cepstrum mean{};
    for (const Cepstrum& values : all)
        for (std::size_t i = 0; i < mean.size(); ++i) mean[i] += values[i] / float(all.size());
    return mean;
}

BandLevels band_difference(const BandLevels& a, const BandLevels& b) {
    BandLevels result{};
    for (std::size_t band = 0; band < result.size(); ++band) result[band] = a[band] - b[band];
    return result;
}

// The four vectors run in parallel: entry n of each describes the same kept frame. Alignment steps
// index into them, not into the audio's frames.
struct SpeechFrames {
    std::vector<Cepstrum> cepstra;
    std::vector<BandLevels> bands;
    std::vector<float> levels_db;
    std::vector<std::size_t> indices; // each frame's place among all of the audio's frames
};

// The cepstra over the band below `highest_hz` and the levels of the speech frames of `audio`: frames
// within speech_range_db of the loud end.
SpeechResult<SpeechFrames> speech_frames(const MonoAudio& audio, float highest_hz) {
    const auto analysed = TRY(resample(audio, SpectralFrames::sample_rate));
    const auto levels = framing::frame_levels_db(analysed.samples, analysed.sample_rate);
    // Returning here keeps `sorted.size() - 1` below from wrapping round. Audio too short for a
    // frame is not an error: its empty cepstra give an empty alignment path, and learn_conversion
    // then reports a fallback.
    if (levels.empty()) return SpeechFrames{};
    std::vector<float> sorted = levels;
    std::sort(sorted.begin(), sorted.end());
    // A quantile instead of the maximum, so that a single click does not set the threshold. With a
    // quantile of 0.75 and 101 frames, it is element 75 of the sorted levels.
    const float loud = sorted[std::size_t(tuning::loud_quantile * double(sorted.size() - 1))];
    std::vector<bool> speech(levels.size());
    std::transform(levels.begin(), levels.end(), speech.begin(), [&](float db) { return db >= loud - tuning::speech_range_db; });
    auto frames = voiced_frames(analysed.samples, speech);
    if (!frames) return Error{ErrorKind::Internal, "Cannot analyse a spectrum: " + frames.error()};
    SpeechFrames kept{frame_cepstra(*frames, highest_hz), frame_band_levels(*frames, highest_hz), {}, {}};
    for (std::size_t i = 0; i < levels.size(); ++i) {
        if (!speech[i]) continue;
        kept.levels_db.push_back(levels[i]);
        // `i` counts the quiet frames too, so it can still be turned into a time after they are
        // dropped.
        kept.indices.push_back(i);
    }
    return kept;
}

struct Shift {
    BandLevels envelope{};
    float level_db = 0.0f;
};

// A candidate neighbour: whether it is another class of sound than the moment's, its distance, its index.
// Ordered so that the moment's own class comes first, nearest first, and other classes only fill in where
// the reference has too few of it.
using Candidate = std::tuple<bool, float, std::size_t>;

// The shift for one moment of new speech of class `sound` (none where the engine told none): the mean shift
// of the exemplars nearest to it, drawn towards the overall mapping's shift for it as if that were more
// neighbours. `nearest` is scratch space, kept by the caller across moments.
Shift shift_for(const Cepstrum& centred, std::optional<SoundClass> sound, const SpectralConversion& conversion,
                std::vector<Candidate>& nearest) {
    // A short reference may hold fewer exemplars than the wanted neighbours; partial_sort must not
    // be asked for more than there are.
    const std::size_t count = std::min<std::size_t>(tuning::exemplar_neighbours, conversion.exemplars.size());
    nearest.clear();
    for (std::size_t i = 0; i < conversion.exemplars.size(); ++i) {
        // Without a known sound the flag is false for every exemplar, and distance alone decides.
        const bool other_sound = sound && conversion.exemplar_sounds[i] != sound;
        nearest.emplace_back(other_sound, squared_distance(centred, conversion.exemplars[i]), i);
    }
    // Tuples compare from left to right, so an exemplar of the same class at squared distance 9
    // comes before one of another class at 1. Only the first `count` places are put in order, as
    // the rest are not read.
    std::partial_sort(nearest.begin(), nearest.begin() + std::ptrdiff_t(count), nearest.end());
    const float prior = tuning::overall_mapping_weight;
    Shift shift;
    const BandLevels overall = conversion.overall_mapping.at(centred);
    for (std::size_t band = 0; band < mel_band_count; ++band) shift.envelope[band] = prior * overall[band];
    for (std::size_t n = 0; n < count; ++n) {
        const std::size_t exemplar = std::get<2>(nearest[n]);
        for (std::size_t band = 0; band < mel_band_count; ++band) shift.envelope[band] += conversion.shifts[exemplar][band];
        shift.level_db += conversion.level_shifts_db[exemplar];
    }
    // The mapping's shift was added `prior` times, so the divisor counts it as that many
    // neighbours. With 8 neighbours averaging 3, a mapping shift of 0 and a weight of 2, the
    // result is 24 / 10, or 2.4.
    for (float& value : shift.envelope) value /= float(count) + prior;
    shift.level_db /= float(count) + prior; // the overall level shift is none
    return shift;
}

} // namespace

// Expects a cepstrum centred on the conversion's base_mean, like the exemplars the slopes were
// fitted to. An uncentred one would add a constant error to each band with a nonzero slope.
BandLevels LinearShift::at(const Cepstrum& cepstrum) const {
    BandLevels shift = intercept;
    for (std::size_t c = 0; c < cepstrum_size; ++c)
        for (std::size_t band = 0; band < mel_band_count; ++band) shift[band] += cepstrum[c] * slopes[c][band];
    return shift;
}

// The ridge is tuning::mapping_ridge of the exemplars' mean variance.
LinearShift fit_linear_shift(const std::vector<Cepstrum>& exemplars, const std::vector<BandLevels>& shifts) {
    using Eigen::Index;
    // Column 0 of the inputs is a constant one, whose weight becomes the intercept, so cepstral
    // coefficient c sits in column c + 1. Each band is a column of the outputs, and one solve fits
    // them all.
    constexpr auto inputs = Index(cepstrum_size + 1), outputs = Index(mel_band_count);
    Eigen::MatrixXd x(Index(exemplars.size()), inputs), y(Index(exemplars.size()), outputs);
    for (std::size_t i = 0; i < exemplars.size(); ++i) {
        x(Index(i), 0) = 1.0;
        for (std::size_t c = 0; c < cepstrum_size; ++c) x(Index(i), Index(c + 1)) = exemplars[i][c];
        for (std::size_t band = 0; band < mel_band_count; ++band) y(Index(i), Index(band)) = shifts[i][band];
    }
    Eigen::MatrixXd gram = x.transpose() * x;
    // gram(0, 0) is merely the number of exemplars, so it is taken out of the trace. What remains
    // is the sum of the squared coefficients, which makes the ridge grow with the amount and scale
    // of the data.
    const double ridge = tuning::mapping_ridge * (gram.trace() - gram(0, 0)) / double(cepstrum_size);
    // Starting at 1 leaves the intercept free: a strong ridge flattens the slopes and leaves a
    // constant shift instead of pulling the whole mapping to zero.
    for (Index c = 1; c < inputs; ++c) gram(c, c) += ridge;
    const Eigen::MatrixXd weights = gram.ldlt().solve(x.transpose() * y);
    LinearShift mapping;
    for (Index band = 0; band < outputs; ++band) {
        mapping.intercept[std::size_t(band)] = float(weights(0, band));
        for (std::size_t c = 0; c < cepstrum_size; ++c) mapping.slopes[c][std::size_t(band)] = float(weights(Index(c + 1), band));
    }
    return mapping;
}

// A failed resampling or analysis returns an error. Material that cannot be used is a normal
// result instead, with `fallback` giving the reason and `conversion` left unset.
SpeechResult<LearnedConversion> learn_conversion(const MonoAudio& reference, const MonoAudio& reading,
                                                 const SoundTimeline& reading_sounds, const MonoAudio& unrelated,
                                                 float carried_band_hz) {
    const auto heard_frames = TRY(speech_frames(reference, carried_band_hz));
    const auto read_frames = TRY(speech_frames(reading, carried_band_hz));
    const auto other = TRY(speech_frames(unrelated, carried_band_hz)).cepstra;
    const auto& heard = heard_frames.cepstra;
    const auto& read = read_frames.cepstra;
    LearnedConversion learned;
    const Alignment words = align_frames(heard, read, tuning::alignment_band);
    const Alignment yardstick = align_frames(heard, other, tuning::alignment_band);
    if (words.path.empty() || yardstick.path.empty()) {
        learned.fallback = "too little speech to align";
        return learned;
    }
    // Dividing by the distance to the unrelated speech takes out how far apart the voices are in
    // general. Distances of 6 for the words and 10 for the yardstick give 0.6; a value near 1
    // means the reading matches the reference no better than unrelated speech does.
    learned.fit = words.mean_distance / yardstick.mean_distance;
    if (learned.fit > tuning::largest_fit) {
        learned.fallback = "the words do not fit the sound";
        return learned;
    }
    const auto steps = confident_steps(words, framing::frames_in(tuning::steadiness_seconds), tuning::largest_alignment_slope);
    // Path steps are counted as if each lasted one hop, although a frame can appear in several
    // steps when one side waits for the other.
    if (steps.size() < framing::frames_in(tuning::fewest_aligned_seconds)) {
        learned.fallback = "too little speech to align";
        return learned;
    }

    SpectralConversion conversion;
    conversion.highest_hz = carried_band_hz;
    conversion.base_mean = mean_of(read);
    conversion.aligned_seconds = double(steps.size()) * framing::hop_seconds;
    for (const AlignedFrames& step : steps) {
        // The reading's frame is the key, because new speech is looked up by its own cepstrum. The
        // shifts are reference minus reading, so adding one moves the base voice towards the
        // reference.
        conversion.exemplars.push_back(difference(read[step.second], conversion.base_mean));
        conversion.shifts.push_back(band_difference(heard_frames.bands[step.first], read_frames.bands[step.second]));
        conversion.level_shifts_db.push_back(heard_frames.levels_db[step.first] - read_frames.levels_db[step.second]);
        // step.second counts only the kept speech frames, so it goes through `indices` to regain
        // its place in the whole reading before the timeline is asked.
        conversion.exemplar_sounds.push_back(reading_sounds.at_frame(read_frames.indices[step.second], reading.seconds()));
    }
    conversion.overall_mapping = fit_linear_shift(conversion.exemplars, conversion.shifts);
    // Only how the loudness of sounds differs counts: the overall level is the output's own.
    float overall_level_db = 0.0f;
    for (const float shift : conversion.level_shifts_db) overall_level_db += shift / float(steps.size());
    // Level shifts of 4, 6 and 8 dB average 6 and become -2, 0 and 2. This is also why shift_for
    // can draw the level towards zero.
    for (float& shift : conversion.level_shifts_db) shift -= overall_level_db;
    learned.conversion = std::move(conversion);
    return learned;
}

SpeechResult<GainTrack> conversion_track(const MonoAudio& speech, const SoundTimeline& sounds,
                                         const SpectralConversion& conversion, float largest_gain_db) {
    const auto analysed = TRY(resample(speech, SpectralFrames::sample_rate));
    // Quiet frames are analysed as well, so that position i in the cepstra is frame i of the
    // audio, as at_frame and the evenly spaced track both need.
    const std::vector<bool> every(framing::frame_count(analysed.samples.size(), analysed.sample_rate), true);
    auto frames = voiced_frames(analysed.samples, every);
    if (!frames) return Error{ErrorKind::Internal, "Cannot analyse a spectrum: " + frames.error()};
    const auto cepstra = frame_cepstra(*frames, conversion.highest_hz);
    std::vector<Shift> shifts;
    std::vector<Candidate> nearest;
    for (std::size_t i = 0; i < cepstra.size(); ++i)
        shifts.push_back(shift_for(difference(cepstra[i], conversion.base_mean), sounds.at_frame(i, speech.seconds()), conversion, nearest));

    // Curve i belongs to the centre of frame i, hence the start half a frame in.
    GainTrack track{.hop_seconds = framing::hop_seconds, .first_seconds = framing::frame_seconds / 2.0, .curves = {}};
    // Half the window on either side: 5 smoothing frames give a reach of 2 and an average over 5
    // moments. The signed type lets `i - reach` fall below zero before it is clamped.
    const auto reach = std::ptrdiff_t(framing::frames_in(tuning::shift_smoothing_seconds) / 2);
    for (std::ptrdiff_t i = 0; i < std::ptrdiff_t(shifts.size()); ++i) {
        Shift smoothed;
        const std::ptrdiff_t from = std::max<std::ptrdiff_t>(0, i - reach);
        const std::ptrdiff_t to = std::min<std::ptrdiff_t>(std::ptrdiff_t(shifts.size()) - 1, i + reach);
        // At the start and end the window holds fewer moments, and dividing by their actual number
        // keeps the gains there from fading.
        const auto span = float(to - from + 1);
        for (std::ptrdiff_t j = from; j <= to; ++j) {
            for (std::size_t band = 0; band < mel_band_count; ++band) smoothed.envelope[band] += shifts[std::size_t(j)].envelope[band] / span;
            smoothed.level_db += shifts[std::size_t(j)].level_db / span;
        }
        auto curve = gains_of_band_levels(smoothed.envelope);
        // The level is added before clamping, so the limit holds for the sum: with a limit of 12
        // dB, a band gain of 10 and a level shift of 5 give 12.
        for (GainPoint& point : curve) point.db = std::clamp(point.db + smoothed.level_db, -largest_gain_db, largest_gain_db);
        track.curves.push_back(std::move(curve));
    }
    return track;
}

// The track is worked out on a resampled copy, but the filter runs on `speech` itself. The track's
// times are in seconds, so they hold at either sample rate.
SpeechResult<MonoAudio> convert_envelope(const MonoAudio& speech, const SoundTimeline& sounds,
                                         const SpectralConversion& conversion, float largest_gain_db) {
    const auto track = TRY(conversion_track(speech, sounds, conversion, largest_gain_db));
    return filter_with_track(speech, track);
}

} // namespace corvina::speech
