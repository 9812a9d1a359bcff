#pragma once
// The one place that knows the engines: builds the speech service that --engine asks for.
//   classical  pocketsphinx transcription, flite/espeak-ng synthesis
//   neural     Whisper transcription once its model is prepared; no synthesis yet
//   auto       neural transcription once ready, classical meanwhile and for synthesis
#include <filesystem>
#include <functional>
#include <memory>
#include <string>

#include "service/server_options.hpp"
#include "service/speech_service.hpp"

namespace corvina::speech {

using EngineLog = std::function<void(const std::string&)>;

// The model tool: "corvina-prepare-model" next to this executable (the build writes one that runs the
// tool from the source tree with the project's Python environment), else in Corvina's private folder
// <prefix>/lib/corvina beside the installed program's <prefix>/bin.
std::filesystem::path default_model_tool();

// `heavy_jobs` bounds the recognisers that decode at once, and so the memory they hold.
std::unique_ptr<SpeechService> choose_engines(const ServerOptions& options, int heavy_jobs, EngineLog log,
                                              const std::filesystem::path& model_tool = default_model_tool());

} // namespace corvina::speech
