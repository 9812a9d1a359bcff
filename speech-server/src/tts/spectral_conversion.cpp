/*
 * Learns how one voice's spectral envelope differs from another's, sound by sound, and imposes
 * that difference on new speech. learn_conversion aligns the reference with a reading of the same
 * words, groups the well-matched reading frames into classes and keeps one cepstral shift for each
 * class. conversion_track then blends those shifts for each frame of new speech into a gain curve,
 * and convert_envelope filters the speech with the result. Both halves must centre cepstra on the
 * same base_mean and analyse up to the same highest_hz, so SpectralConversion carries these two
 * along with the classes.
 */
#include "tts/spectral_conversion.hpp"

#include <algorithm>
#include <cmath>
#include <limits>

#include "audio/resample.hpp"
#include "tts/analysis_framing.hpp"
#include "tts/spectral_alignment.hpp"
#include "tts/voice_tuning.hpp"

namespace corvina::speech {
namespace {

constexpr double loud_quantile = 0.95;

Cepstrum difference(const Cepstrum& a, const Cepstrum& b) {
    Cepstrum result{};
    for (std::size_t c = 0; c < cepstrum_size; ++c) result[c] = a[c] - b[c];
    return result;
}

float squared_distance(const Cepstrum& a, const Cepstrum& b) {
    const float distance = cepstral_distance(a, b);
    return distance * distance;
}

Cepstrum mean_of(const std::vector<Cepstrum>& cepstra) {
    Cepstrum mean{};
    for (const Cepstrum& cepstrum : cepstra)
        for (std::size_t c = 0; c < cepstrum_size; ++c) mean[c] += cepstrum[c] / float(cepstra.size());
    return mean;
}

// Rounded, so that a quotient which floating point leaves just below a whole number does not lose
// a frame; at a 10 ms hop, 0.05 s gives 5.
std::size_t frames_of(double seconds) { return std::size_t(std::lround(seconds / framing::hop_seconds)); }

// The cepstra of the speech frames of `audio` over the band below `highest_hz`: frames within
// speech_range_db of the loud end.
SpeechResult<std::vector<Cepstrum>> speech_cepstra(const MonoAudio& audio, float highest_hz) {
    const auto analysed = TRY(resample(audio, SpectralFrames::sample_rate));
    const auto levels = framing::frame_levels_db(analysed.samples, analysed.sample_rate);
    if (levels.empty()) return std::vector<Cepstrum>{};
    std::vector<float> sorted = levels;
    std::sort(sorted.begin(), sorted.end());
    // With 1000 levels this picks index 949; if that level is -20 dB, frames down to -55 dB count
    // as speech.
    const float loud = sorted[std::size_t(loud_quantile * double(sorted.size() - 1))];
    std::vector<bool> speech(levels.size());
    std::transform(levels.begin(), levels.end(), speech.begin(), [&](float db) { return db >= loud - tuning::speech_range_db; });
    auto frames = voiced_frames(analysed.samples, speech);
    if (!frames) return Error{ErrorKind::Internal, "Cannot analyse a spectrum: " + frames.error()};
    return frame_cepstra(*frames, highest_hz);
}

// Lloyd's k-means from centroids spread over the first coefficient (the spectral tilt, which parts vowels,
// nasals and fricatives), so that the same speech always gives the same classes.
std::vector<Cepstrum> cluster(const std::vector<Cepstrum>& points, std::size_t count) {
    std::vector<Cepstrum> sorted = points;
    std::sort(sorted.begin(), sorted.end(), [](const Cepstrum& a, const Cepstrum& b) { return a[0] < b[0]; });
    std::vector<Cepstrum> centroids;
    // Seeds sit in the middle of `count` equal slices of the sorted points: 100 points and 4
    // classes give indices 12, 37, 62 and 87. The index stays below the size, but `points` must
    // not be empty.
    for (std::size_t k = 0; k < count; ++k) centroids.push_back(sorted[(2 * k + 1) * sorted.size() / (2 * count)]);
    constexpr int iterations = 12;
    std::vector<std::size_t> nearest(points.size());
    for (int iteration = 0; iteration < iterations; ++iteration) {
        for (std::size_t i = 0; i < points.size(); ++i) {
            float best = std::numeric_limits<float>::max();
            for (std::size_t k = 0; k < count; ++k)
                if (const float d = squared_distance(points[i], centroids[k]); d < best) {
                    best = d;
                    nearest[i] = k;
                }
        }
        std::vector<Cepstrum> sums(count, Cepstrum{});
        std::vector<std::size_t> members(count, 0);
        for (std::size_t i = 0; i < points.size(); ++i) {
            ++members[nearest[i]];
            for (std::size_t c = 0; c < cepstrum_size; ++c) sums[nearest[i]][c] += points[i][c];
        }
        // A class that lost its last member keeps its old centroid, which avoids a division by
        // zero and keeps the number of classes fixed.
        for (std::size_t k = 0; k < count; ++k)
            if (members[k] > 0)
                for (std::size_t c = 0; c < cepstrum_size; ++c) centroids[k][c] = sums[k][c] / float(members[k]);
    }
    return centroids;
}

std::size_t nearest_class(const Cepstrum& point, const std::vector<Cepstrum>& centroids) {
    std::size_t nearest = 0;
    float best = std::numeric_limits<float>::max();
    for (std::size_t k = 0; k < centroids.size(); ++k)
        if (const float d = squared_distance(point, centroids[k]); d < best) {
            best = d;
            nearest = k;
        }
    return nearest;
}

// The shift for one moment of new speech: the classes' shifts weighted by how well the moment fits each.
Cepstrum shift_for(const Cepstrum& centred, const SpectralConversion& conversion) {
    std::vector<float> weights(conversion.centroids.size());
    float closest = std::numeric_limits<float>::max();
    for (std::size_t k = 0; k < weights.size(); ++k) {
        weights[k] = squared_distance(centred, conversion.centroids[k]);
        closest = std::min(closest, weights[k]);
    }
    float total = 0.0f;
    // Subtracting the smallest distance gives the nearest class weight 1, so the total cannot
    // underflow to zero for a frame far from every class. Squared distances of 4 and 6 with a
    // variance of 1 give weights 1 and 0.37, hence shares of 0.73 and 0.27.
    for (float& weight : weights) {
        weight = std::exp(-(weight - closest) / (2.0f * conversion.class_variance));
        total += weight;
    }
    Cepstrum shift{};
    for (std::size_t k = 0; k < weights.size(); ++k)
        for (std::size_t c = 0; c < cepstrum_size; ++c) shift[c] += weights[k] / total * conversion.shifts[k][c];
    return shift;
}

} // namespace

SpeechResult<LearnedConversion> learn_conversion(const MonoAudio& reference, const MonoAudio& reading,
                                                 const MonoAudio& unrelated, float carried_band_hz) {
    const auto heard = TRY(speech_cepstra(reference, carried_band_hz));
    const auto read = TRY(speech_cepstra(reading, carried_band_hz));
    const auto other = TRY(speech_cepstra(unrelated, carried_band_hz));
    LearnedConversion learned;
    const Alignment words = align_frames(heard, read, tuning::alignment_band);
    const Alignment yardstick = align_frames(heard, other, tuning::alignment_band);
    // From here on, unusable recordings are reported through `fallback` with `conversion` left
    // unassigned, and not as an error.
    if (words.path.empty() || yardstick.path.empty()) {
        learned.fallback = "too little speech to align";
        return learned;
    }
    // The cost of matching unrelated words is the scale for the right ones: 4.0 against 5.0 gives
    // 0.8 and passes, 4.8 against 5.0 gives 0.96 and exceeds the 0.92 limit.
    learned.fit = words.mean_distance / yardstick.mean_distance;
    if (learned.fit > tuning::largest_fit) {
        learned.fallback = "the words do not fit the sound";
        return learned;
    }
    const auto steps = confident_steps(words, tuning::confident_quantile);
    if (steps.size() < frames_of(tuning::fewest_aligned_seconds)) {
        learned.fallback = "too little speech to align";
        return learned;
    }

    SpectralConversion conversion;
    conversion.highest_hz = carried_band_hz;
    conversion.base_mean = mean_of(read);
    conversion.aligned_seconds = double(steps.size()) * framing::hop_seconds;
    std::vector<Cepstrum> centred, shifts;
    for (const AlignedFrames& step : steps) {
        centred.push_back(difference(read[step.second], conversion.base_mean));
        // Reference minus reading, both uncentred, so the shift also carries the difference in
        // overall timbre that the alignment ignores.
        shifts.push_back(difference(heard[step.first], read[step.second]));
    }
    // At least one class, because nearest_class answers 0 even without centroids and sums[0] must
    // exist.
    const std::size_t classes = std::clamp<std::size_t>(steps.size() / frames_of(tuning::seconds_per_class), 1,
                                                         std::size_t(tuning::most_sound_classes));
    conversion.centroids = cluster(centred, classes);
    const Cepstrum overall = mean_of(shifts);
    const auto prior = float(frames_of(tuning::class_prior_seconds));
    std::vector<Cepstrum> sums(classes, Cepstrum{});
    std::vector<float> members(classes, 0.0f);
    float spread = 0.0f;
    for (std::size_t i = 0; i < centred.size(); ++i) {
        // Assigned afresh, as cluster moves the centroids once more after its last assignment.
        const std::size_t k = nearest_class(centred[i], conversion.centroids);
        members[k] += 1.0f;
        for (std::size_t c = 0; c < cepstrum_size; ++c) sums[k][c] += shifts[i][c];
        spread += squared_distance(centred[i], conversion.centroids[k]);
    }
    // The floor keeps shift_for from dividing by zero when every point lies on its centroid.
    conversion.class_variance = std::max(spread / float(centred.size()), 1e-3f);
    for (std::size_t k = 0; k < classes; ++k) {
        Cepstrum shift{};
        // The prior acts as that many extra members with the overall shift: a class with exactly
        // `prior` members lands halfway between its own mean and the overall one, and an empty
        // class gets the overall shift.
        for (std::size_t c = 0; c < cepstrum_size; ++c) shift[c] = (sums[k][c] + prior * overall[c]) / (members[k] + prior);
        conversion.shifts.push_back(shift);
    }
    learned.conversion = std::move(conversion);
    return learned;
}

SpeechResult<GainTrack> conversion_track(const MonoAudio& speech, const SpectralConversion& conversion, float largest_gain_db) {
    const auto analysed = TRY(resample(speech, SpectralFrames::sample_rate));
    // Pauses are kept too, because a curve's time follows from its index; dropping frames would
    // move later curves earlier.
    const std::vector<bool> every(framing::frame_levels_db(analysed.samples, analysed.sample_rate).size(), true);
    auto frames = voiced_frames(analysed.samples, every);
    if (!frames) return Error{ErrorKind::Internal, "Cannot analyse a spectrum: " + frames.error()};
    const auto cepstra = frame_cepstra(*frames, conversion.highest_hz);
    std::vector<Cepstrum> shifts;
    for (const Cepstrum& cepstrum : cepstra) shifts.push_back(shift_for(difference(cepstrum, conversion.base_mean), conversion));

    GainTrack track{.hop_seconds = framing::hop_seconds, .first_seconds = framing::frame_seconds / 2.0, .curves = {}};
    // At a 10 ms hop this is 2, so a full window spans 5 frames. Signed, because i - reach goes
    // below zero at the start.
    const auto reach = std::ptrdiff_t(frames_of(tuning::shift_smoothing_seconds) / 2);
    for (std::ptrdiff_t i = 0; i < std::ptrdiff_t(shifts.size()); ++i) {
        Cepstrum smoothed{};
        const std::ptrdiff_t from = std::max<std::ptrdiff_t>(0, i - reach);
        const std::ptrdiff_t to = std::min<std::ptrdiff_t>(std::ptrdiff_t(shifts.size()) - 1, i + reach);
        for (std::ptrdiff_t j = from; j <= to; ++j)
            for (std::size_t c = 0; c < cepstrum_size; ++c) smoothed[c] += shifts[std::size_t(j)][c] / float(to - from + 1);
        auto curve = envelope_of_difference(smoothed, conversion.highest_hz);
        // Clamped after smoothing, so the limit holds for the final curve points; largest_gain_db
        // must not be negative, or the bounds of std::clamp would cross.
        for (GainPoint& point : curve) point.db = std::clamp(point.db, -largest_gain_db, largest_gain_db);
        track.curves.push_back(std::move(curve));
    }
    return track;
}

SpeechResult<MonoAudio> convert_envelope(const MonoAudio& speech, const SpectralConversion& conversion, float largest_gain_db) {
    const auto track = TRY(conversion_track(speech, conversion, largest_gain_db));
    return filter_with_track(speech, track);
}

} // namespace corvina::speech
