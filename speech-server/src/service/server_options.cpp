/*
 * Turns the command line into a ServerOptions value and writes the matching --help text, both
 * driven by one table. parse_command_line starts from default options, looks each flag up in the
 * table and lets that entry's function check the value and store it; the first error ends parsing.
 * help_text walks the same table and asks each entry to describe itself against a set of defaults.
 * An option that takes a value therefore needs only a table entry to be parsed and documented,
 * while --help and --prepare-models take none and are handled by hand in both functions.
 */
#include "service/server_options.hpp"

#include <array>
#include <charconv>
#include <string_view>

namespace corvina::speech {
namespace {

// Both bounds are inclusive, and the flag is passed in only so that the message can name it.
// Callers narrow the result to int or shift it without a further check, so the bounds they give
// must keep that lossless.
Result<long> whole_number(std::string_view flag, std::string_view text, long lowest, long highest) {
    long value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    // from_chars stops at the first character that does not fit, so the end test is what refuses
    // "80x", where it would otherwise report 80. An empty text, a leading blank or a '+' gives an
    // error code, as does a number too large for long. "-1" does parse, and is refused by the
    // range.
    if (error != std::errc{} || end != text.data() + text.size() || value < lowest || value > highest)
        return Error{std::string(flag) + " needs a number from " + std::to_string(lowest) + " to " +
                     std::to_string(highest) + ", not \"" + std::string(text) + "\""};
    return value;
}

// "owner/name" as the hub spells repositories: letters, digits, '.', '_' and '-', one slash inside.
bool is_hub_repository(std::string_view name) {
    // For "openai/whisper-base" the slash is at 6 of 19 characters, so both parts have text.
    // "/base", "base" and "openai/" fail here, which also guarantees that the name is not empty
    // when front() is read below.
    const auto slash = name.find('/');
    if (slash == 0 || slash == std::string_view::npos || slash + 1 == name.size()) return false;
    if (name.find('/', slash + 1) != std::string_view::npos || name.front() == '.' || name.front() == '-') return false;
    // Plain ranges instead of isalnum keep the test to ASCII and independent of the locale. The
    // slash may be let through here because a second one was refused above.
    for (const char c : name) {
        const bool allowed = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '.' ||
                             c == '_' || c == '-' || c == '/';
        if (!allowed) return false;
    }
    // A dot is an allowed character, so ".." has to be looked for separately: without this,
    // "owner/.." would pass as a repository name.
    return name.find("..") == std::string_view::npos;
}

// One option of the command line: how it reads its value into the options, and how --help describes it
// (lines after the first are indented under it). Every option takes a value.
struct Option {
    // A view of a string literal in the table, so it stays valid for the whole run; the dashes are
    // part of it, as the parser compares it with the whole argument.
    std::string_view flag;
    // Stands for the value in --help, as in "--port N"; parsing does not use it.
    std::string_view value_name;
    // A plain function pointer, so the table's lambdas cannot capture: whatever they need arrives
    // as a parameter. On a bad value it returns the error before touching the options.
    Result<void> (*apply)(ServerOptions& options, std::string_view flag, std::string_view value);
    // Gets the defaults as an argument so that the help prints the real values instead of
    // repeating them in text.
    std::string (*describe)(const ServerOptions& defaults);
};

// The order here is the order in --help and has no effect on parsing. Given twice on a command
// line, an option keeps its last value, except --allow-origin and --allow-host, which add to a
// list.
const std::array options_table{
    Option{"--host", "ADDRESS",
           [](ServerOptions& options, std::string_view, std::string_view value) -> Result<void> {
               if (value.empty()) return Error{"--host needs an address"};
               options.host = value;
               return {};
           },
           [](const ServerOptions& defaults) { return "address to listen on (default " + defaults.host + ")"; }},
    Option{"--port", "N",
           [](ServerOptions& options, std::string_view flag, std::string_view value) -> Result<void> {
               // The upper bound is the largest TCP port, so the narrowing from long to int loses
               // nothing.
               options.port = int(TRY(whole_number(flag, value, 0, 65535)));
               return {};
           },
           [](const ServerOptions& defaults) {
               return "port to listen on, 0 for any free port (default " + std::to_string(defaults.port) + ")";
           }},
    Option{"--max-body-mb", "N",
           [](ServerOptions& options, std::string_view flag, std::string_view value) -> Result<void> {
               // The conversion to size_t comes before the shift from MiB to bytes: the highest
               // value, 4096, becomes 4294967296 bytes, one more than 32 bits can hold.
               options.max_body_bytes = std::size_t(TRY(whole_number(flag, value, 1, 4096))) << 20;
               return {};
           },
           [](const ServerOptions& defaults) {
               // Undoes the shift above; a default that is not a whole number of MiB would be
               // shown rounded down.
               return "largest request body in MiB (default " + std::to_string(defaults.max_body_bytes >> 20) + ")";
           }},
    Option{"--allow-origin", "ORIGIN",
           [](ServerOptions& options, std::string_view, std::string_view value) -> Result<void> {
               // An Origin header holds scheme, host and port with no slash after them, so a value
               // ending in one could not equal it.
               if (value.empty() || value.back() == '/')
                   return Error{"--allow-origin needs an origin such as http://localhost:3000 (no path, no trailing "
                                "slash), not \"" + std::string(value) + "\""};
               options.allowed_origins.emplace_back(value);
               return {};
           },
           [](const ServerOptions&) {
               return std::string("also answer cross-origin requests from ORIGIN; repeatable\n(always allowed: ") +
                      application_origin + ")";
           }},
    Option{"--allow-host", "NAME",
           [](ServerOptions& options, std::string_view, std::string_view value) -> Result<void> {
               if (value.empty() || value.find_first_of(":/ ") != std::string_view::npos)
                   return Error{"--allow-host needs a host name such as corvina.local (no port, no scheme), not \"" +
                                std::string(value) + "\""};
               options.allowed_hosts.emplace_back(value);
               return {};
           },
           [](const ServerOptions&) {
               return std::string("also accept requests whose Host header names NAME; repeatable\n"
                                  "(always accepted: the --host address, localhost, 127.0.0.1, [::1])");
           }},
    Option{"--engine", "NAME",
           [](ServerOptions& options, std::string_view, std::string_view value) -> Result<void> {
               // Comparing with engine_name keeps the accepted spellings equal to the printed
               // ones. A new choice must be added to this list, to engine_name and to the messages
               // below.
               for (const EngineChoice engine : {EngineChoice::Auto, EngineChoice::Neural, EngineChoice::Classical}) {
                   if (value == engine_name(engine)) {
                       options.engine = engine;
                       return {};
                   }
               }
               return Error{"--engine needs auto, neural or classical, not \"" + std::string(value) + "\""};
           },
           [](const ServerOptions& defaults) {
               return "auto: neural transcription once its model is ready, classical\nmeanwhile and for synthesis; "
                      "neural: the neural engine only;\nclassical: pocketsphinx, flite and espeak-ng only (default " +
                      std::string(engine_name(defaults.engine)) + ")";
           }},
    Option{"--asr-model", "REPO",
           [](ServerOptions& options, std::string_view, std::string_view value) -> Result<void> {
               if (!is_hub_repository(value))
                   return Error{"--asr-model needs a model hub repository such as openai/whisper-base, not \"" +
                                std::string(value) + "\""};
               options.asr_model = value;
               return {};
           },
           [](const ServerOptions& defaults) {
               // Only the model's name follows the defaults; the licence and the author are fixed
               // text and must be changed along with the default model.
               return "the neural recogniser's Whisper model on the Hugging Face hub,\ndownloaded and prepared at "
                      "start (default " + defaults.asr_model + ",\nApache-2.0, by OpenAI)";
           }},
    Option{"--model-dir", "DIR",
           [](ServerOptions& options, std::string_view, std::string_view value) -> Result<void> {
               // Only the text is checked; whether the folder exists is not looked at while
               // parsing.
               if (value.empty()) return Error{"--model-dir needs a folder"};
               options.model_dir = std::string(value);
               return {};
           },
           [](const ServerOptions&) {
               return std::string("a folder holding the prepared neural model: used as it is,\nnothing is downloaded");
           }},
    Option{"--neural-threads", "N",
           [](ServerOptions& options, std::string_view flag, std::string_view value) -> Result<void> {
               options.neural_threads = int(TRY(whole_number(flag, value, 1, 64)));
               return {};
           },
           [](const ServerOptions& defaults) {
               return "runtime threads of one neural job (default " + std::to_string(defaults.neural_threads) + ")";
           }},
    Option{"--neural-jobs", "N",
           [](ServerOptions& options, std::string_view flag, std::string_view value) -> Result<void> {
               // Not compared with --jobs here, because options come in any order and --jobs may
               // still follow.
               options.neural_jobs = int(TRY(whole_number(flag, value, 1, 256)));
               return {};
           },
           [](const ServerOptions& defaults) {
               return "neural transcriptions at once, each holding its own copy of the\nmodel; more wait for one "
                      "(default " + std::to_string(defaults.neural_jobs) + ", at most --jobs)";
           }},
    Option{"--pocketsphinx-model", "DIR",
           [](ServerOptions& options, std::string_view, std::string_view value) -> Result<void> {
               options.pocketsphinx_model_dir = std::string(value);
               return {};
           },
           [](const ServerOptions& defaults) {
               return "the classical recogniser's pocketsphinx model directory\n(default " +
                      defaults.pocketsphinx_model_dir.string() + ")";
           }},
    Option{"--jobs", "N",
           [](ServerOptions& options, std::string_view flag, std::string_view value) -> Result<void> {
               options.heavy_jobs = int(TRY(whole_number(flag, value, 1, 64)));
               return {};
           },
           [](const ServerOptions&) {
               // Described in words, since the number depends on the machine's cores.
               return std::string("transcriptions and syntheses run at once (default: one per core)");
           }},
    Option{"--client-timeout", "S",
           [](ServerOptions& options, std::string_view flag, std::string_view value) -> Result<void> {
               options.client_timeout_seconds = int(TRY(whole_number(flag, value, 1, 3600)));
               return {};
           },
           [](const ServerOptions& defaults) {
               return "longest time one request may wait for its client, to receive the\nrequest or to send the "
                      "answer, in seconds (default " + std::to_string(defaults.client_timeout_seconds) + ")";
           }},
};

// Width of the flag and value column, not counting the two blanks before it: descriptions start
// after 28 characters.
constexpr std::size_t help_column = 26;

// "  --flag VALUE          description", its further lines under the first.
std::string help_entry(std::string_view usage, const std::string& description) {
    std::string entry = "  " + std::string(usage);
    // "--port N" has 8 characters and gets 18 blanks. A usage of 26 or more still gets one, so
    // that it never runs into its description.
    entry.append(help_column > usage.size() ? help_column - usage.size() : 1, ' ');
    for (const char character : description) {
        entry += character;
        // The two extra blanks match the indent of the first line, so further lines start at the
        // same column.
        if (character == '\n') entry.append(help_column + 2, ' ');
    }
    return entry + "\n";
}

// Every option's help entry, in the table's order.
std::string option_help(const ServerOptions& defaults) {
    std::string help;
    for (const Option& option : options_table) {
        help += help_entry(std::string(option.flag) + " " + std::string(option.value_name), option.describe(defaults));
    }
    return help;
}

} // namespace

// argv[0] is the program's name and is skipped. --help wins over whatever follows it, even an
// unknown option, but an error in an earlier option is reported first.
Result<CommandLine> parse_command_line(int argc, const char* const* argv) {
    ServerOptions options;
    bool prepare_models = false;
    for (int i = 1; i < argc; ++i) {
        const std::string_view flag = argv[i];
        if (flag == "--help" || flag == "-h") return CommandLine{ShowHelp{}};
        if (flag == "--prepare-models") {
            // Remembered rather than returned, so that options after it, such as --model-dir,
            // still count.
            prepare_models = true;
            continue;
        }
        const Option* option = nullptr;
        for (const Option& candidate : options_table) {
            // The scan does not stop at a match, so of two entries with one flag the later would
            // win; flags in the table must stay unique.
            if (candidate.flag == flag) option = &candidate;
        }
        if (!option) return Error{"unknown option \"" + std::string(flag) + "\" (see --help)"};
        if (i + 1 >= argc) return Error{std::string(flag) + " needs a value"};
        // Stepping i here consumes the value, so it is not read as a flag in the next round.
        // "--jobs --help" thus fails as a bad number instead of showing the help.
        TRY(option->apply(options, flag, argv[++i]));
    }
    // Both results carry the same options; the type tells main what to do with them, and main then
    // sets the engine to neural whatever --engine said.
    if (prepare_models) return CommandLine{PrepareModels{options}};
    return CommandLine{options};
}

std::string_view engine_name(EngineChoice engine) {
    switch (engine) {
    case EngineChoice::Auto: return "auto";
    case EngineChoice::Neural: return "neural";
    // Leaves the switch for the return below, which gives the function a result on every path.
    // Without a default label, compilers can warn when a new choice is not handled.
    case EngineChoice::Classical: break;
    }
    return "classical";
}

// The prose repeats rules kept elsewhere, so it must change with them: the sizing paragraph
// restates Capacity::for_jobs, by which --jobs 4 means four running, four waiting and a ninth
// request refused.
std::string help_text(const ServerOptions& defaults) {
    return "Usage: corvina-speech-server [options]\n"
           "\n"
           "Corvina's local speech server: offline transcription and voice-matched synthesis over HTTP.\n"
           "\n"
           "  Transcription is real speech recognition: Whisper (neural, many languages, through\n"
           "  sherpa-onnx) once its model is downloaded and prepared, pocketsphinx (classical, US English)\n"
           "  until then or with --engine classical. /health tells each engine's state.\n"
           "  Synthesis is approximate voice matching, not neural cloning: it picks the closest of a few\n"
           "  flite and espeak-ng voices, shifts its formants towards the reference and sets its pitch to\n"
           "  the reference's median (Rubber Band). Text that is not English is spoken by espeak-ng.\n"
           "\n"
           "Endpoints: GET /health, GET /v1/asr/status, POST /v1/transcribe, POST /v1/speech (JSON).\n"
           "\n"
           "Options:\n" +
           option_help(defaults) +
           help_entry("--prepare-models", "download and prepare the neural model (--asr-model, or\nthe folder of "
                                          "--model-dir) with its progress, then end:\nstatus 0 once it is ready") +
           help_entry("-h, --help", "show this help") +
           "\n"
           "Sizing: with --jobs N, N transcriptions and syntheses run at once and N more wait; one more\n"
           "is refused at once with 503 and Retry-After, before its body is read. One I/O thread serves\n"
           "every connection and answers /health, /v1/asr/status and preflights at once; the heavy work\n"
           "runs on the N job threads. A connection waits for its request head without holding a thread,\n"
           "for at most --client-timeout (2 s when kept alive). At the limit on open descriptors, the\n"
           "connection idle the longest is closed to make room for a new one. Each Whisper transcription\n"
           "running holds a copy of the model, so at most --neural-jobs copies are held.\n"
           "\n"
           "Only requests addressed to this server (Host) and from allowed origins (Origin, when sent) are\n"
           "served; others get 403. Request bodies are JSON (Content-Type: application/json), else 415.\n"
           "\n"
           "One line per request, and each change of a model's state, is logged to standard error.\n";
}

} // namespace corvina::speech
