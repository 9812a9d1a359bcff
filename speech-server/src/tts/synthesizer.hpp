#pragma once
// Speech in a voice that approximates a reference recording: the closest base voice by timbre and
// pitch, its formants shifted towards the reference's, its pitch moved to the reference's median.
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "audio/mono_audio.hpp"
#include "common/speech_error.hpp"
#include "tts/base_voices.hpp"
#include "tts/voice_profile.hpp"

namespace corvina::speech {

struct SynthesisInput {
    std::string text;
    std::optional<MonoAudio> reference; // the voice to approximate; without one the default voice speaks
    bool denoise_reference = false;
};

struct SynthesisOutput {
    MonoAudio audio;
    std::string backend; // the base voice and what was done to it
};

class Synthesizer {
public:
    // Analyses the base voices now rather than in the first synthesis; safe to call from any thread.
    void prepare() { calibrated_voices(); }

    SpeechResult<SynthesisOutput> synthesise(SynthesisInput input);

private:
    struct CalibratedVoice {
        BaseVoice voice;
        VoiceProfile profile;
    };

    // Each base voice analysed once, on the same sentences, the first time a voice is matched; an engine
    // that fails then fails every match after.
    const SpeechResult<std::vector<CalibratedVoice>>& calibrated_voices();
    // The base voices most likely to match, best first, judged on the calibration.
    SpeechResult<std::vector<BaseVoice>> shortlist(const VoiceProfile& reference, std::string_view language);

    std::once_flag m_calibrated;
    std::optional<SpeechResult<std::vector<CalibratedVoice>>> m_voices;
};

} // namespace corvina::speech
