#pragma once
// Speech in a voice that approximates a reference recording. The reference is analysed once into a
// ReferenceVoice (the decisions for every sentence); each sentence is then spoken by the chosen base
// voice at the planned pitch, pitch movement and pace, with its formants moved towards the reference's.
// The engines set pitch and pace themselves where they can, so that the stretcher only corrects.
#include <atomic>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "audio/mono_audio.hpp"
#include "common/speech_error.hpp"
#include "engines/classical/tts/base_voices.hpp"
#include "engines/classical/tts/voice_plan.hpp"

namespace corvina::speech {

// The voice chosen for one reference: flite speaks English; espeak-ng speaks every other language.
struct ReferenceVoice {
    VoicePlan english;
    VoicePlan other_languages;
};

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
    // `bounds` hold for every plan this synthesizer makes and every sentence it speaks.
    explicit Synthesizer(PlanBounds bounds = {}) : m_bounds(bounds) {}

    // Analyses the base voices now rather than in the first synthesis; safe to call from any thread.
    // A failure is kept and reported by the first synthesis that needs the voices.
    void prepare() { static_cast<void>(calibrated_voices()); }

    // Noise suppression (when asked), analysis and the choice of voice for a reference; `words`, what the
    // reference says when known, give its pace. Fails when the reference holds too little voiced speech.
    SpeechResult<ReferenceVoice> match(MonoAudio reference, bool denoise, std::string_view words = {});
    // Speaks `text` in the matched voice, or in the default voice when there is none.
    SpeechResult<SynthesisOutput> speak_as(const std::string& text, const ReferenceVoice* voice);
    // match() and speak_as() in one, for a reference that is used once.
    SpeechResult<SynthesisOutput> synthesise(SynthesisInput input);

    // How many references match() has analysed: lets callers observe that a cached voice skipped it.
    std::size_t references_analysed() const { return m_references_analysed; }
    // How many sentences needed a pitch correction by the stretcher, the dearest step of speaking.
    std::size_t stretcher_passes() const { return m_stretcher_passes; }

private:
    // The base voices' calibration, made the first time a voice is matched; an engine that fails then
    // fails every match after.
    SpeechResult<std::span<const CalibratedVoice>> calibrated_voices();
    // The text in the plan's voice, pitch, pace, formants and envelope, with the engine's sounds.
    SpeechResult<SpokenText> speak_to_plan(const std::string& text, std::string_view language, const VoicePlan& plan);
    // Spoken speech (made of `sounds`) brought to the plan's pitch, formants and envelope.
    SpeechResult<MonoAudio> land_on_plan(MonoAudio speech, const SoundTimeline& sounds, const VoicePlan& plan,
                                         float formant_scale, bool took_target);
    // The equaliser that brings the plan's voice to the reference's envelope, and where `words` are what the
    // reference says in `language`, the conversion sound by sound that replaces it.
    SpeechResult<void> learn_envelope(VoicePlan& plan, const VoiceProfile& profile, const MonoAudio& reference,
                                      std::string_view words, std::string_view language);

    const PlanBounds m_bounds;
    std::once_flag m_calibrated;
    std::vector<CalibratedVoice> m_voices;
    std::optional<SpeechError> m_calibration_failure;  // kept for every synthesis that needs the voices
    std::atomic<std::size_t> m_references_analysed = 0;
    std::atomic<std::size_t> m_stretcher_passes = 0;
};

} // namespace corvina::speech
