#include "service/server_options.hpp"

#include <charconv>
#include <string_view>


namespace corvina::speech {
namespace {

Result<long> whole_number(std::string_view flag, std::string_view text, long lowest, long highest) {
    long value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc{} || end != text.data() + text.size() || value < lowest || value > highest)
        return Error{std::string(flag) + " needs a number from " + std::to_string(lowest) + " to " +
                          std::to_string(highest) + ", not \"" + std::string(text) + "\""};
    return value;
}

} // namespace

Result<CommandLine> parse_command_line(int argc, const char* const* argv) {
    ServerOptions options;
    for (int i = 1; i < argc; ++i) {
        const std::string_view flag = argv[i];
        if (flag == "--help" || flag == "-h") return CommandLine{ShowHelp{}};

        const bool takes_value = flag == "--host" || flag == "--port" || flag == "--max-body-mb" ||
                                 flag == "--allow-origin" || flag == "--asr-model" || flag == "--jobs" ||
                                 flag == "--allow-host" || flag == "--client-timeout";
        if (!takes_value) return Error{"unknown option \"" + std::string(flag) + "\" (see --help)"};
        if (i + 1 >= argc) return Error{std::string(flag) + " needs a value"};
        const std::string_view value = argv[++i];

        if (flag == "--host") {
            if (value.empty()) return Error{std::string("--host needs an address")};
            options.host = value;
        } else if (flag == "--port") {
            auto port = TRY(whole_number(flag, value, 0, 65535));
            options.port = int(port);
        } else if (flag == "--max-body-mb") {
            auto megabytes = TRY(whole_number(flag, value, 1, 4096));
            options.max_body_bytes = std::size_t(megabytes) << 20;
        } else if (flag == "--allow-origin") {
            if (value.empty() || value.back() == '/')
                return Error{"--allow-origin needs an origin such as http://localhost:3000 (no path, no trailing "
                                  "slash), not \"" + std::string(value) + "\""};
            options.allowed_origins.emplace_back(value);
        } else if (flag == "--allow-host") {
            if (value.empty() || value.find_first_of(":/ ") != std::string_view::npos)
                return Error{"--allow-host needs a host name such as corvina.local (no port, no scheme), not \"" +
                                  std::string(value) + "\""};
            options.allowed_hosts.emplace_back(value);
        } else if (flag == "--client-timeout") {
            auto seconds = TRY(whole_number(flag, value, 1, 3600));
            options.client_timeout_seconds = int(seconds);
        } else if (flag == "--asr-model") {
            options.asr_model_dir = std::string(value);
        } else {
            auto jobs = TRY(whole_number(flag, value, 1, 64));
            options.heavy_jobs = int(jobs);
        }
    }
    return CommandLine{options};
}

std::string help_text(const ServerOptions& defaults) {
    return "Usage: corvina-speech-server [options]\n"
           "\n"
           "Corvina's local speech server: offline transcription and voice-matched synthesis over HTTP.\n"
           "\n"
           "  Transcription is real speech recognition (pocketsphinx, US English model).\n"
           "  Synthesis is approximate voice matching, not neural cloning: it picks the closest of a few\n"
           "  flite and espeak-ng voices, shifts its formants towards the reference and sets its pitch to\n"
           "  the reference's median (Rubber Band). Text that is not English is spoken by espeak-ng.\n"
           "\n"
           "Endpoints: GET /health, GET /v1/asr/status, POST /v1/transcribe, POST /v1/speech (JSON).\n"
           "\n"
           "Options:\n"
           "  --host ADDRESS        address to listen on (default " + defaults.host + ")\n"
           "  --port N              port to listen on, 0 for any free port (default " + std::to_string(defaults.port) + ")\n"
           "  --max-body-mb N       largest request body in MiB (default " + std::to_string(defaults.max_body_bytes >> 20) + ")\n"
           "  --allow-origin ORIGIN also answer cross-origin requests from ORIGIN; repeatable\n"
           "                        (always allowed: " + application_origin + ")\n"
           "  --allow-host NAME     also accept requests whose Host header names NAME; repeatable\n"
           "                        (always accepted: the --host address, localhost, 127.0.0.1, [::1])\n"
           "  --asr-model DIR       pocketsphinx model directory (default " + defaults.asr_model_dir.string() + ")\n"
           "  --jobs N              transcriptions and syntheses run at once (default: one per core)\n"
           "  --client-timeout S    longest time one request may wait for its client, to receive the\n"
           "                        request or to send the answer, in seconds (default " +
           std::to_string(defaults.client_timeout_seconds) + ")\n"
           "  -h, --help            show this help\n"
           "\n"
           "Sizing: with --jobs N, N transcriptions and syntheses run at once and N more wait; one more\n"
           "is refused at once with 503 and Retry-After, before its body is read. One I/O thread serves\n"
           "every connection and answers /health, /v1/asr/status and preflights at once; the heavy work\n"
           "runs on the N job threads. A connection waits for its request head without holding a thread,\n"
           "for at most --client-timeout (2 s when kept alive). At the limit on open descriptors, the\n"
           "connection idle the longest is closed to make room for a new one.\n"
           "\n"
           "Only requests addressed to this server (Host) and from allowed origins (Origin, when sent) are\n"
           "served; others get 403. Request bodies are JSON (Content-Type: application/json), else 415.\n"
           "\n"
           "One line per request is logged to standard error.\n";
}

} // namespace corvina::speech
