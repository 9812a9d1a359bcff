#pragma once
// The speech server's command line.
#include <cstddef>
#include <filesystem>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "corvina/result.hpp"

namespace corvina::speech {

// The application's own page; its requests must always be allowed.
inline constexpr const char* application_origin = "corvina://localhost";

// Which engines serve: auto prefers the neural recogniser once its model is ready, the classical engines
// serve everything else and meanwhile.
enum class EngineChoice { Auto, Neural, Classical };

struct ServerOptions {
    std::string host = "127.0.0.1";
    int port = 8000;                                    // 0 picks a free port
    std::size_t max_body_bytes = 64u << 20;
    std::vector<std::string> allowed_origins{application_origin};
    std::vector<std::string> allowed_hosts;             // Host names accepted besides the address and loopback
    EngineChoice engine = EngineChoice::Auto;
    std::string asr_model = "openai/whisper-base";      // the neural recogniser's hub repository
    std::filesystem::path model_dir;                    // a prepared model folder, used as it is; empty: prepare one
    int neural_threads = 2;                             // runtime threads of one neural job
    int neural_jobs = 2;                                // neural jobs at once, each with a copy of the model
    std::filesystem::path pocketsphinx_model_dir = "/usr/share/pocketsphinx/model/en-us";
    int heavy_jobs = 0;                                 // transcriptions and syntheses at once; 0: one per core
    int client_timeout_seconds = 30;                    // longest wait for one client within one request
};

struct ShowHelp {};
// --prepare-models: make the neural engine's models ready (download, conversion, check), then end.
struct PrepareModels {
    ServerOptions options;
};

using CommandLine = std::variant<ServerOptions, ShowHelp, PrepareModels>;

// Errors are one line for standard error, e.g. "--port needs a number from 0 to 65535".
Result<CommandLine> parse_command_line(int argc, const char* const* argv);

std::string_view engine_name(EngineChoice engine);

std::string help_text(const ServerOptions& defaults = {});

} // namespace corvina::speech
