/*
 * Runs argument lists through the command line parser and checks the outcome: ServerOptions to
 * serve with, PrepareModels, ShowHelp, or an error text. Each test builds its arguments through
 * parse(), which puts the program name in front, then takes the expected alternative out of the
 * result. The help text is checked as well, since its wording and layout are part of what users
 * see.
 */
#include "service/server_options.hpp"

#include <gtest/gtest.h>

namespace corvina::speech {
namespace {

Result<CommandLine> parse(std::vector<const char*> arguments) {
    // An argv starts with the program name, so without this the first option would sit in that
    // slot. The vector is a copy, so the caller's list stays as it was.
    arguments.insert(arguments.begin(), "corvina-speech-server");
    return parse_command_line(int(arguments.size()), arguments.data());
}

TEST(ServerOptions, DefaultsListenOnLoopbackPort8000ForTheApplicationsOrigin) {
    const auto parsed = parse({});
    ASSERT_TRUE(parsed);
    // std::get throws if the result is another alternative, which fails the test. The reference
    // points into `parsed`, so that must stay alive.
    const auto& options = std::get<ServerOptions>(*parsed);
    EXPECT_EQ(options.host, "127.0.0.1");
    EXPECT_EQ(options.port, 8000);
    // 64 MiB, or 67108864 bytes: the option counts in units of 1 << 20, so 3 on the command line
    // becomes 3145728.
    EXPECT_EQ(options.max_body_bytes, 64u << 20);
    EXPECT_EQ(options.allowed_origins, std::vector<std::string>{"corvina://localhost"});
}

TEST(ServerOptions, ReadsEveryOption) {
    const auto parsed = parse({"--host", "0.0.0.0", "--port", "0", "--max-body-mb", "3", "--allow-origin",
                               "http://localhost:3000", "--allow-origin", "https://app.example", "--pocketsphinx-model", "/m",
                               "--jobs", "4", "--allow-host", "speech.lan", "--allow-host", "box.local",
                               "--client-timeout", "7", "--engine", "neural", "--asr-model", "openai/whisper-tiny",
                               "--model-dir", "/prepared", "--neural-threads", "3", "--neural-jobs", "5"});
    ASSERT_TRUE(parsed) << parsed.error();
    const auto& options = std::get<ServerOptions>(*parsed);
    EXPECT_EQ(options.host, "0.0.0.0");
    EXPECT_EQ(options.port, 0);
    EXPECT_EQ(options.max_body_bytes, 3u << 20);
    // A repeated --allow-origin adds to the list in the order given and keeps the built-in origin
    // in front. The host list below has no such built-in entry.
    EXPECT_EQ(options.allowed_origins,
              (std::vector<std::string>{"corvina://localhost", "http://localhost:3000", "https://app.example"}));
    EXPECT_EQ(options.pocketsphinx_model_dir, "/m");
    EXPECT_EQ(options.heavy_jobs, 4);
    EXPECT_EQ(options.allowed_hosts, (std::vector<std::string>{"speech.lan", "box.local"}));
    EXPECT_EQ(options.client_timeout_seconds, 7);
    EXPECT_EQ(options.engine, EngineChoice::Neural);
    EXPECT_EQ(options.asr_model, "openai/whisper-tiny");
    EXPECT_EQ(options.model_dir, "/prepared");
    EXPECT_EQ(options.neural_threads, 3);
    EXPECT_EQ(options.neural_jobs, 5);
}

TEST(ServerOptions, EngineDefaultsToAutoWithWhisperBaseTwoAtOnceOnTwoThreads) {
    const auto parsed = parse({});
    ASSERT_TRUE(parsed);
    const auto& options = std::get<ServerOptions>(*parsed);
    EXPECT_EQ(options.engine, EngineChoice::Auto);
    EXPECT_EQ(options.asr_model, "openai/whisper-base");
    // Empty means that no folder was given; typing an empty one is refused, so the two cannot be
    // confused.
    EXPECT_TRUE(options.model_dir.empty());
    EXPECT_EQ(options.neural_threads, 2);
    EXPECT_EQ(options.neural_jobs, 2);
}

TEST(ServerOptions, PrepareModelsKeepsTheOtherOptions) {
    // --prepare-models stands between two options on purpose: the one read before it and the one
    // read after it must both arrive.
    const auto parsed = parse({"--asr-model", "openai/whisper-tiny", "--prepare-models", "--model-dir", "/m"});
    ASSERT_TRUE(parsed) << parsed.error();
    const auto* prepare = std::get_if<PrepareModels>(&*parsed);
    ASSERT_NE(prepare, nullptr);
    EXPECT_EQ(prepare->options.asr_model, "openai/whisper-tiny");
    EXPECT_EQ(prepare->options.model_dir, "/m");
}

TEST(ServerOptions, ReadsEachEngineByName) {
    for (const auto& [name, engine] : std::vector<std::pair<const char*, EngineChoice>>{
             {"auto", EngineChoice::Auto}, {"neural", EngineChoice::Neural}, {"classical", EngineChoice::Classical}}) {
        const auto parsed = parse({"--engine", name});
        ASSERT_TRUE(parsed) << name;
        EXPECT_EQ(std::get<ServerOptions>(*parsed).engine, engine) << name;
        // engine_name() must give back the very word the parser accepts, so a new engine needs
        // both directions.
        EXPECT_EQ(engine_name(engine), name);
    }
}

TEST(ServerOptions, HelpListsTheEngineOptions) {
    for (const char* flag : {"--engine NAME", "--asr-model REPO", "--model-dir DIR", "--neural-threads N", "--neural-jobs N",
                             "--pocketsphinx-model DIR", "--jobs N"}) {
        // Two spaces before the flag mean it must open an entry of its own; a mention within a
        // sentence, after a single space, does not count.
        EXPECT_NE(help_text().find(std::string("  ") + flag + " "), std::string::npos) << flag;
    }
}

TEST(ServerOptions, HelpWinsOverEverythingElse) {
    for (const char* flag : {"--help", "-h"}) {
        // Help comes last here, after a valid option, and still decides the result.
        const auto parsed = parse({"--port", "1", flag});
        ASSERT_TRUE(parsed);
        EXPECT_TRUE(std::holds_alternative<ShowHelp>(*parsed));
    }
    EXPECT_NE(help_text().find("approximate voice matching"), std::string::npos);
    // The phrase spans a line break of the help text, so rewrapping that paragraph fails this
    // check.
    EXPECT_NE(help_text().find("N more wait; one more\nis refused at once with 503"), std::string::npos) << "the sizing rule";
    EXPECT_NE(help_text().find("answers /health, /v1/asr/status and preflights at once"), std::string::npos)
        << "the light requests never wait";
}

TEST(ServerOptions, RefusesBadValuesWithAMessageNamingTheOption) {
    struct Case {
        std::vector<const char*> arguments;
        std::string message_part;
    };
    // Numbers must be in range and used up to the last character: 65536 is one above the highest
    // port, and "80x" is not read as 80. Origins take no trailing slash, because browsers send
    // none and the entry could not match. Hosts take neither scheme nor port. Engine names are
    // case-sensitive, and a model must look like owner/name, without spaces or a leading dash.
    for (const auto& [arguments, message_part] : std::vector<Case>{
             {{"--port", "65536"}, "--port"},
             {{"--port", "80x"}, "--port"},
             {{"--port", "-1"}, "--port"},
             {{"--port"}, "--port needs a value"},
             {{"--max-body-mb", "0"}, "--max-body-mb"},
             {{"--jobs", "0"}, "--jobs"},
             {{"--allow-origin", "http://localhost:3000/"}, "--allow-origin"},
             {{"--allow-origin", ""}, "--allow-origin"},
             {{"--host", ""}, "--host"},
             {{"--allow-host", "evil.example:8000"}, "--allow-host needs a host name"},
             {{"--allow-host", "http://box"}, "--allow-host needs a host name"},
             {{"--client-timeout", "0"}, "--client-timeout"},
             {{"--verbose"}, "unknown option \"--verbose\""},
             {{"--engine", "fast"}, "--engine needs auto, neural or classical"},
             {{"--engine", "Neural"}, "--engine needs auto, neural or classical"},
             {{"--asr-model", "whisper-base"}, "--asr-model needs a model hub repository"},
             {{"--asr-model", "../../etc/passwd"}, "--asr-model needs a model hub repository"},
             {{"--asr-model", "openai/whisper base"}, "--asr-model needs a model hub repository"},
             {{"--asr-model", "-rf/x"}, "--asr-model needs a model hub repository"},
             {{"--model-dir", ""}, "--model-dir needs a folder"},
             {{"--neural-threads", "0"}, "--neural-threads"},
             {{"--neural-jobs", "0"}, "--neural-jobs"},
         }) {
        const auto parsed = parse(arguments);
        // Stops the test here, since the next line reads the error, which a successful parse does
        // not have.
        ASSERT_FALSE(parsed) << message_part;
        EXPECT_NE(parsed.error().find(message_part), std::string::npos) << parsed.error();
    }
}

} // namespace
} // namespace corvina::speech
