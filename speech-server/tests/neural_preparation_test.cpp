// The neural engine's model preparation, from the model tool's lines to the engine's state: scripted tools
// report progress, a folder, an error, garbage, or crash; the engine must say which and keep going.
#include "engines/neural/neural_speech_service.hpp"

#include <mutex>

#include <fcntl.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "support/fake_model_tool.hpp"
#include "support/fixtures.hpp"

namespace corvina::speech {
namespace {

using testing::eventually;
using testing::FakeModelTool;
using testing::wait_for_go;

// The log lines a service writes, kept for the test.
class Log {
public:
    // The returned function keeps a pointer to this Log, so the Log must outlive the service that
    // writes to it. Every test declares its Log before the service, and reverse destruction order
    // then ends the service first.
    NeuralSpeechService::LogSink sink() {
        return [this](const std::string& line) {
            std::lock_guard lock(m_mutex);
            m_lines.push_back(line);
        };
    }
    // Returns a copy made under the lock, so a caller can search it while the service goes on
    // writing.
    std::vector<std::string> lines() {
        std::lock_guard lock(m_mutex);
        return m_lines;
    }
    // Counts lines that contain the part, not occurrences: a line holding it twice adds one. It
    // takes no lock itself because lines() does, and a std::mutex must not be locked twice by one
    // thread.
    std::size_t count(const std::string& part) {
        std::size_t found = 0;
        for (const auto& line : lines()) found += line.find(part) != std::string::npos;
        return found;
    }

private:
    std::mutex m_mutex;
    std::vector<std::string> m_lines;
};

// Gives a copy of the first engine's health as it is at this moment. Two calls may see two
// different states, so a test that compares several fields keeps one copy. An empty engine list
// makes at() throw instead of reading past the end.
EngineHealth recognition(const NeuralSpeechService& service) { return service.health().transcription.engines.at(0); }

// Ready and Unavailable both count as settled. Tests wait for this first and only then check which
// of the two it was, so a wrong outcome fails at once with its reason instead of running into the
// wait's time limit.
bool settled(const NeuralSpeechService& service) { return recognition(service).state != ModelState::Loading; }

// A shell command, not the event itself: the single quotes keep the JSON's double quotes from the
// shell. The newline at the end lets scripts be built by joining such pieces, as in ready_line
// followed by "exit 1".
const std::string ready_line = R"(echo '{"event":"ready","dir":"/prepared/whisper-tiny"}')" "\n";
// Half of a 10,000,000 byte file at 2.5e6 bytes a second. The log is expected to show it in
// decimal units as "5.0 of 10.0 MB" at "2.5 MB/s".
const std::string download_line =
    R"(echo '{"event":"progress","stage":"download","file":"model.safetensors","done":5000000,"total":10000000,"rate":2.5e6}')" "\n";

// Builds a service around a scripted tool and starts it. Without a loader of its own, a test gets
// the fixed one, which writes the folder it was asked to load to loaded_from. That path must
// therefore outlive the service. With its own loader, loaded_from is not used.
std::unique_ptr<NeuralSpeechService> started(std::vector<std::string> tool, Log& log,
                                             std::filesystem::path* loaded_from = nullptr, std::filesystem::path model_dir = {},
                                             TranscriberLoader load = {}) {
    auto service = std::make_unique<NeuralSpeechService>(
        NeuralOptions{.model = "openai/whisper-tiny", .model_dir = std::move(model_dir), .tool = std::move(tool),
                      .load = load ? std::move(load) : testing::fixed_loader(loaded_from)},
        log.sink());
    service->start();
    return service;
}

TEST(NeuralPreparation, ProgressShowsInTheStateThenTheReportedFolderIsLoaded) {
    // The script stops at wait_for_go until the test calls tool.go(), so the loading state can be
    // examined without racing the ready event. The line sent to stderr must not be mistaken for an
    // event.
    const FakeModelTool tool(download_line + "echo 'Fetching model.safetensors' >&2\n" + wait_for_go + ready_line);
    Log log;
    std::filesystem::path loaded_from;
    const auto service = started(tool.command(), log, &loaded_from);

    ASSERT_TRUE(eventually([&] { return recognition(*service).progress.stage == "download"; }));
    // One copy, so that the checks below all speak of the same moment.
    const EngineHealth loading = recognition(*service);
    EXPECT_EQ(loading.state, ModelState::Loading);
    EXPECT_EQ(loading.engine, "neural");
    EXPECT_EQ(loading.model, "openai/whisper-tiny");
    EXPECT_EQ(loading.progress.done, 5000000u);
    EXPECT_EQ(loading.progress.total, 10000000u);
    EXPECT_FALSE(service->transcription_available());
    EXPECT_TRUE(eventually([&] { return log.count("download 5.0 of 10.0 MB (model.safetensors) at 2.5 MB/s") == 1; }))
        << "the progress line";

    // From here the script goes on to its ready event, whose folder must be the one handed to the
    // loader.
    tool.go();
    ASSERT_TRUE(eventually([&] { return settled(*service); }));
    EXPECT_EQ(recognition(*service).state, ModelState::Ready);
    EXPECT_EQ(loaded_from, "/prepared/whisper-tiny");
    EXPECT_TRUE(service->transcription_available());
    EXPECT_TRUE(eventually([&] { return log.count("openai/whisper-tiny (neural): ready") == 1; }));

    const auto heard = service->transcribe(testing::read_bytes(testing::spoken_recording()));
    ASSERT_TRUE(heard) << heard.error().detail;
    EXPECT_EQ(heard->text, "heard by whisper");
    EXPECT_EQ(heard->language, "de");
    EXPECT_EQ(heard->engine, "neural");
}

TEST(NeuralPreparation, TheToolIsAskedForTheRepositoryAndTheGivenFolder) {
    // The folder contains a space and must still be a single argument. The tool's own words come
    // first, so a tool may bring options such as "-x" before the "prepare" command.
    const NeuralOptions options{.model = "openai/whisper-base", .model_dir = "/my models/whisper", .tool = {"/bin/tool", "-x"},
                                .load = {}};
    EXPECT_EQ(NeuralSpeechService::preparation_command(options),
              (std::vector<std::string>{"/bin/tool", "-x", "prepare", "openai/whisper-base", "--model-dir", "/my models/whisper"}));
    // The arguments reach the tool as they are, never through a shell.
    const FakeModelTool tool(R"(printf '{"event":"ready","dir":"/got/%s|%s|%s|%s"}\n' "$1" "$2" "$3" "$4")" "\n");
    Log log;
    std::filesystem::path loaded_from;
    // A shell would split this folder at the space, run the part in $( ) and end the command at
    // the semicolon. The script prints its four arguments back inside the ready event's folder, so
    // what the loader receives shows exactly what arrived.
    const auto service = started(tool.command(), log, &loaded_from, "/my models/$(reboot);x");
    ASSERT_TRUE(eventually([&] { return settled(*service); }));
    // The bars mark where one argument ends and the next begins, so a folder split in two would be
    // visible. The leading "/got" keeps the reported folder absolute, since a relative one is not
    // accepted.
    EXPECT_EQ(loaded_from, "/got/prepare|openai/whisper-tiny|--model-dir|/my models/$(reboot);x");
}

// Each way a preparation can end without a model: the state says why, the log says so once.
TEST(NeuralPreparation, EachFailureLeavesTheModelUnavailableWithItsReason) {
    // The script is the tool's whole behaviour, and why is a part of the reason expected in the
    // state and in the refused request.
    struct Case {
        const char* name;
        std::string script;
        std::string why;
    };
    // Neither the events nor the exit status decides alone: an error event followed by exit 0 is
    // still a failure, and so is a ready event followed by exit 1. When the tool fails without an
    // event, its stderr output is the only hint, so the exit status 3 case expects the traceback
    // line in the reason.
    for (const auto& [name, script, why] : std::vector<Case>{
             {"an error event", R"(echo '{"event":"error","message":"openai/whisper-tiny is not on the hub: 404"}'; exit 1)",
              "openai/whisper-tiny is not on the hub: 404"},
             {"an error event, then exit 0", R"(echo '{"event":"error","message":"disk full"}')", "disk full"},
             {"a crash", download_line + "echo 'Segmentation fault' >&2\nkill -SEGV $$", "the model tool ended by signal 11"},
             {"an exit without an event", "echo 'Traceback: no module named onnx' >&2\nexit 3",
              "the model tool failed (exit status 3): Traceback: no module named onnx"},
             {"only garbage", "echo 'not json'\necho '{\"event\":\"party\"}'\necho '[1,2]'",
              "the model tool ended without reporting a prepared model"},
             {"a ready event with a relative folder", R"(echo '{"event":"ready","dir":"relative/dir"}')",
              "the model tool ended without reporting a prepared model"},
             {"a ready event, then a failing exit", ready_line + "exit 1", "the model tool failed (exit status 1)"},
         }) {
        // Each case gets a new tool, log and service, so the count of one log line below belongs
        // to this case alone.
        const FakeModelTool tool(script);
        Log log;
        const auto service = started(tool.command(), log);
        ASSERT_TRUE(eventually([&] { return settled(*service); })) << name;
        const EngineHealth health = recognition(*service);
        EXPECT_EQ(health.state, ModelState::Unavailable) << name;
        // Only a part is compared, which leaves the engine free to add detail around the expected
        // reason.
        EXPECT_NE(health.why.find(why), std::string::npos) << name << ": " << health.why;
        EXPECT_FALSE(service->transcription_available()) << name;
        EXPECT_TRUE(eventually([&] { return log.count("openai/whisper-tiny (neural): unavailable: " + health.why) == 1; }))
            << name;
        // A request made after the failure must be refused with the same reason the state gives,
        // so the caller learns why and not just that it failed.
        const auto refused = service->transcribe(testing::read_bytes(testing::spoken_recording()));
        ASSERT_FALSE(refused) << name;
        EXPECT_EQ(refused.error().kind, ErrorKind::Unavailable) << name;
        EXPECT_NE(refused.error().detail.find(why), std::string::npos) << name << ": " << refused.error().detail;
    }
}

TEST(NeuralPreparation, GarbageLinesAmongTheEventsAreIgnored) {
    // Plain text, JSON cut off in the middle and a progress event with a word for a number all
    // come before the ready event. None of them may end the preparation or hide the event that
    // follows.
    const FakeModelTool tool("echo 'Downloading...'\necho '{\"event\":'\necho '{\"event\":\"progress\",\"done\":\"lots\"}'\n"
                             "printf '\\x01\\xff\\n'\n" + ready_line);
    Log log;
    const auto service = started(tool.command(), log);
    ASSERT_TRUE(eventually([&] { return settled(*service); }));
    EXPECT_EQ(recognition(*service).state, ModelState::Ready) << recognition(*service).why;
}

TEST(NeuralPreparation, AMissingToolSaysItCannotBeRun) {
    Log log;
    // With no program at this path there is no output or exit status to explain the failure. It
    // must still arrive through the engine's state, as the other failures do, and not as an
    // exception from start().
    const auto service = started({"/nonexistent/corvina-prepare-model"}, log);
    ASSERT_TRUE(eventually([&] { return settled(*service); }));
    const EngineHealth health = recognition(*service);
    EXPECT_EQ(health.state, ModelState::Unavailable);
    // The expected text names the path that was tried and stops after "No such file", within the
    // system's own error message.
    EXPECT_NE(health.why.find("the model tool cannot be run (cannot run /nonexistent/corvina-prepare-model: No such file"),
              std::string::npos)
        << health.why;
}

TEST(NeuralPreparation, AGivenFolderIsLoadedEvenWithoutTheTool) {
    Log log;
    std::filesystem::path loaded_from;
    // The same missing tool as in the test above, but with a folder given the engine loads that
    // folder directly and becomes ready. When the tool does run, the folder it reports is loaded
    // instead, as the "/got/..." test shows.
    const auto service = started({"/nonexistent/corvina-prepare-model"}, log, &loaded_from, "/prepared/by/hand");
    ASSERT_TRUE(eventually([&] { return settled(*service); }));
    EXPECT_EQ(recognition(*service).state, ModelState::Ready);
    EXPECT_EQ(loaded_from, "/prepared/by/hand");
}

TEST(NeuralPreparation, AFolderThatDoesNotLoadLeavesTheModelUnavailable) {
    const FakeModelTool tool(ready_line);
    Log log;
    // The tool succeeds here and the loader fails. loaded_from is null because this loader
    // replaces the fixed one that would fill it.
    const auto service = started(tool.command(), log, nullptr, {}, [](const std::filesystem::path& dir)
                                     -> Result<std::unique_ptr<NeuralTranscriber>> {
        return Error{"the model folder " + dir.string() + " has no encoder.int8.onnx"};
    });
    ASSERT_TRUE(eventually([&] { return settled(*service); }));
    EXPECT_EQ(recognition(*service).state, ModelState::Unavailable);
    // The loader's own message is kept whole behind a prefix that says which step failed, so a bad
    // folder can be told from a failed tool.
    EXPECT_EQ(recognition(*service).why,
              "cannot load the prepared model: the model folder /prepared/whisper-tiny has no encoder.int8.onnx");
}

TEST(NeuralPreparation, ProgressIsLoggedAtMostAboutOnceASecondPerStage) {
    std::string script;
    // Counts from 1000 to 200000 in steps of 1000, all in one stage, printed as fast as the shell
    // can.
    for (int step = 1; step <= 200; ++step) {
        script += R"(echo '{"event":"progress","stage":"download","file":"model.safetensors","done":)" +
                  std::to_string(step * 1000) + R"(,"total":200000,"rate":1e6}')" "\n";
    }
    // The convert line comes right after the download lines, so it is logged only if a change of
    // stage is exempt from the limit. Waiting for go afterwards keeps the engine in this stage
    // while the test looks. The std::string is needed because two string literals cannot be added
    // with +.
    script += std::string(R"(echo '{"event":"progress","stage":"convert","file":"encoder.int8.onnx","done":1,"total":3,"rate":0}')") +
              "\n" + wait_for_go;
    const FakeModelTool tool(script);
    Log log;
    const auto service = started(tool.command(), log);
    ASSERT_TRUE(eventually([&] { return recognition(*service).progress.stage == "convert"; }));
    // Up to three lines are allowed, not just one, so that a slow machine on which the 200 lines
    // take longer does not fail the test.
    EXPECT_LE(log.count("loading, download"), 3u) << "200 lines within well under a second";
    EXPECT_EQ(log.count("loading, convert 1 of 3 (encoder.int8.onnx)"), 1u) << "a new stage is logged at once";
    // Lets the waiting script finish before the service and the tool are destroyed.
    tool.go();
}

TEST(NeuralPreparation, TheToolInheritsNoneOfTheServersDescriptors) {
    const int inheritable = ::open("/dev/null", O_RDONLY); // as a socket without close-on-exec would be
    // Descriptors 0 to 2 are the standard streams, which the tool has in any case, so only a
    // higher number can prove something. This also catches a failed open, which gives -1.
    ASSERT_GE(inheritable, 3);
    // In the script, $$ is the shell's own process id, so this path exists only if the tool itself
    // has the descriptor open.
    const std::string descriptor = "/proc/$$/fd/" + std::to_string(inheritable);
    // Both branches report an error event, because its message reaches the test through the
    // state's reason. The engine ends up unavailable either way, and only the word tells the
    // results apart.
    const FakeModelTool tool("if [ -e " + descriptor + " ]; then echo '{\"event\":\"error\",\"message\":\"inherited\"}'; " +
                             "else echo '{\"event\":\"error\",\"message\":\"clean\"}'; fi\n");
    Log log;
    const auto service = started(tool.command(), log);
    // The descriptor must stay open until the tool has answered. Closed earlier, it could be
    // missing from the tool for that reason alone, and the test would prove nothing.
    ASSERT_TRUE(eventually([&] { return settled(*service); }));
    ::close(inheritable);
    EXPECT_EQ(recognition(*service).why, "clean");
}

TEST(NeuralPreparation, StoppingTheServerEndsARunningTool) {
    // With exec the sleep takes over the shell's process, so the process the service has to end is
    // the sleeping one and no child of the shell is left behind.
    const FakeModelTool tool(download_line + "exec sleep 60\n");
    Log log;
    auto service = started(tool.command(), log);
    // Seeing the stage proves that the tool is running; a service stopped before that would have
    // nothing to end.
    ASSERT_TRUE(eventually([&] { return recognition(*service).progress.stage == "download"; }));
    const auto before = std::chrono::steady_clock::now();
    // Destroying the service must end the tool. Waiting for it to finish by itself would take
    // about 60 seconds, far beyond the 5 allowed.
    service.reset();
    EXPECT_LT(std::chrono::steady_clock::now() - before, std::chrono::seconds(5));
}

} // namespace
} // namespace corvina::speech
