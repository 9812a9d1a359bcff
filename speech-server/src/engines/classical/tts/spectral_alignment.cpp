/*
 * Aligns two cepstral sequences by dynamic programming. align_frames centres both, fills a banded
 * table of accumulated costs, then walks back from the far corner to recover the cheapest path and
 * its mean distance. confident_steps takes that path and keeps the pairs around which both
 * sequences advance at similar speeds.
 */
#include "engines/classical/tts/spectral_alignment.hpp"

#include <algorithm>
#include <cmath>
#include <limits>

namespace corvina::speech {
namespace {

std::vector<Cepstrum> mean_free(std::span<const Cepstrum> cepstra) {
    Cepstrum mean{};
    for (const Cepstrum& cepstrum : cepstra)
        for (std::size_t c = 0; c < cepstrum_size; ++c) mean[c] += cepstrum[c] / float(cepstra.size());
    std::vector<Cepstrum> centred(cepstra.begin(), cepstra.end());
    for (Cepstrum& cepstrum : centred)
        for (std::size_t c = 0; c < cepstrum_size; ++c) cepstrum[c] -= mean[c];
    return centred;
}

// The accumulated costs of the band around the diagonal: row i holds the columns [from(i), from(i) + width).
class BandedCosts {
public:
    BandedCosts(std::size_t rows, std::size_t columns, std::size_t half_width)
        : m_rows(rows), m_columns(columns), m_half(half_width), m_width(2 * half_width + 1),
          m_costs(rows * m_width, std::numeric_limits<float>::infinity()) {}

    std::size_t from(std::size_t row) const {
        // Joins the two corners by a straight line, rounded to the nearest column: with 5 rows and
        // 9 columns, row 2 sits at column 4. The inner max avoids a division by zero when there is
        // a single row.
        const auto diagonal = std::size_t(double(row) * double(m_columns - 1) / double(std::max<std::size_t>(m_rows - 1, 1)) + 0.5);
        return diagonal > m_half ? diagonal - m_half : 0;
    }
    std::size_t to(std::size_t row) const { return std::min(m_columns, from(row) + m_width); }

    float at(std::size_t row, std::size_t column) const {
        // Cells outside the band read as infinitely dear, so the recurrence and the walk back need
        // no band checks of their own.
        if (column < from(row) || column >= to(row)) return std::numeric_limits<float>::infinity();
        return m_costs[row * m_width + (column - from(row))];
    }
    void set(std::size_t row, std::size_t column, float cost) { m_costs[row * m_width + (column - from(row))] = cost; }

private:
    std::size_t m_rows, m_columns, m_half, m_width;
    std::vector<float> m_costs;
};

} // namespace

Alignment align_frames(std::span<const Cepstrum> first, std::span<const Cepstrum> second, float band) {
    if (first.empty() || second.empty()) return {};
    const auto a = mean_free(first), b = mean_free(second);
    const std::size_t rows = a.size(), columns = b.size();
    // The difference in length can outweigh the band: 100 frames against 130 with a band of 0.1
    // give a half width of max(13, 31, 2), which is 31.
    const std::size_t longer = std::max(rows, columns);
    // Wide enough that the path can always reach the far corner.
    const auto half = std::max({std::size_t(band * float(longer)), longer - std::min(rows, columns) + 1, std::size_t(2)});
    BandedCosts costs(rows, columns, half);
    // The order matters: a cell needs its upper, left and diagonal neighbours finished before its
    // own cost can be set.
    for (std::size_t i = 0; i < rows; ++i) {
        for (std::size_t j = costs.from(i); j < costs.to(i); ++j) {
            const float local = cepstral_distance(a[i], b[j]);
            float before = 0.0f;
            // Only the first cell has no predecessor and starts from zero; any other must continue
            // from a neighbour.
            if (i > 0 || j > 0) {
                before = std::numeric_limits<float>::infinity();
                if (i > 0 && j > 0) before = costs.at(i - 1, j - 1);
                if (i > 0) before = std::min(before, costs.at(i - 1, j));
                if (j > 0) before = std::min(before, costs.at(i, j - 1));
            }
            costs.set(i, j, before + local);
        }
    }
    Alignment alignment;
    std::size_t i = rows - 1, j = columns - 1;
    // The table holds sums, not directions, so each step back asks again which neighbour was
    // cheapest. Ties prefer the diagonal, then a step in the first sequence. Infinity along the
    // borders keeps either index from dropping below zero.
    for (;;) {
        alignment.path.push_back({i, j, cepstral_distance(a[i], b[j])});
        if (i == 0 && j == 0) break;
        const float diagonal = i > 0 && j > 0 ? costs.at(i - 1, j - 1) : std::numeric_limits<float>::infinity();
        const float up = i > 0 ? costs.at(i - 1, j) : std::numeric_limits<float>::infinity();
        const float left = j > 0 ? costs.at(i, j - 1) : std::numeric_limits<float>::infinity();
        if (diagonal <= up && diagonal <= left) {
            --i;
            --j;
        } else if (up <= left) {
            --i;
        } else {
            --j;
        }
    }
    std::reverse(alignment.path.begin(), alignment.path.end());
    float sum = 0.0f;
    for (const AlignedFrames& step : alignment.path) sum += step.distance;
    alignment.mean_distance = sum / float(alignment.path.size());
    return alignment;
}

std::vector<AlignedFrames> confident_steps(const Alignment& alignment, std::size_t reach, float largest_slope) {
    std::vector<AlignedFrames> kept;
    const auto& path = alignment.path;
    // Near the ends the window is cut at the path's first or last step, and the slope is judged
    // over what remains. With a largest slope of 2, advances of 10 and 5 frames are kept, while 10
    // and 4 are dropped because 10 exceeds 8.
    for (std::size_t n = 0; n < path.size(); ++n) {
        const AlignedFrames& before = path[n >= reach ? n - reach : 0];
        const AlignedFrames& after = path[std::min(path.size() - 1, n + reach)];
        const auto first = float(after.first - before.first), second = float(after.second - before.second);
        if (first > 0.0f && second > 0.0f && first <= largest_slope * second && second <= largest_slope * first)
            kept.push_back(path[n]);
    }
    return kept;
}

} // namespace corvina::speech
