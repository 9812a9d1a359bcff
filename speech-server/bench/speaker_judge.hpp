#pragma once
// A speaker judge for the benchmark: which of the enrolled people a recording sounds like. Classic GMM-UBM
// speaker identification: MFCCs with their deltas over 0–4 kHz (telephone and wideband recordings alike),
// speech frames only, each recording's features brought to zero mean and unit variance (so that no fixed
// equaliser or microphone can buy a match); a universal background model trained on people who are never
// judged, its means adapted to each enrolled person (MAP), and the mean log-likelihood ratio as the score.
// Its features are its own: none of the voice matching's analysis is shared with it.
#include <string>
#include <utility>
#include <vector>

#include "audio/mono_audio.hpp"

namespace corvina::speech::bench {

using FeatureFrame = std::vector<float>;

class SpeakerJudge {
public:
    // Trains the background model on recordings of people who will not be judged.
    explicit SpeakerJudge(const std::vector<MonoAudio>& background);

    void enrol(const std::string& speaker, const std::vector<MonoAudio>& recordings);

    struct Score {
        std::string speaker;
        double log_likelihood_ratio;
    };
    // The enrolled speakers from most to least alike.
    std::vector<Score> rank(const std::vector<MonoAudio>& recordings) const;

    // 1 for the most alike; 0 when `speaker` is not enrolled.
    static std::size_t rank_of(const std::vector<Score>& ranking, const std::string& speaker);

private:
    struct Mixture {
        std::vector<float> weights;
        std::vector<FeatureFrame> means, variances;
    };
    static double log_likelihood(const Mixture& mixture, const FeatureFrame& frame);

    Mixture m_background;
    std::vector<std::pair<std::string, Mixture>> m_speakers;
};

} // namespace corvina::speech::bench
