/*
 * Writes small and large files into a temporary folder of the test's own, hands their paths to
 * read_file_as_base64, and compares the answer with a known text or the exact error message. For
 * the generated contents the expected text comes from reference_base64, so the encoder is not
 * measured against itself. Paths that must fail also go through check_file_readable, which has to
 * answer the same message word for word. The cases lean on Linux: its /proc and /dev files and its
 * error numbers.
 */
#include "core/read_file.hpp"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "corvina/base64.hpp"

namespace corvina {
namespace {

namespace fs = std::filesystem;
using namespace std::string_literals;

// A fresh directory per test, removed afterwards.
class ReadFileAsBase64 : public ::testing::Test {
protected:
    void SetUp() override {
        // mkdtemp overwrites the six X in place, so the pattern has to be a writable string and
        // holds the real folder name after the call.
        std::string pattern = (fs::temp_directory_path() / "corvina-read-XXXXXX").string();
        ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
        m_dir = pattern;
    }
    void TearDown() override { fs::remove_all(m_dir); }

    // The unnamed stream dies at the end of its statement, which flushes and closes the file
    // before the path is handed to a reader.
    std::string write(const std::string& name, const std::string& content) {
        const auto path = (m_dir / name).string();
        std::ofstream(path, std::ios::binary) << content;
        return path;
    }
    // Builds a path and creates nothing. An empty name gives the folder itself with a slash at the
    // end, which the error cases use as a directory.
    std::string path_of(const std::string& name) const { return (m_dir / name).string(); }

private:
    fs::path m_dir;
};

// RFC 4648 written out bit by bit, apart from the encoders under test: six bits a letter, "=" to a whole group.
std::string reference_base64(const std::string& bytes) {
    constexpr std::string_view alphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string text;
    // Counts the bits taken so far over the whole input; its remainder by 6 tells how full the
    // current letter is. For "a" (01100001) the first six bits make 24, "Y", and the two left
    // over, 01, are shifted by 4 to make 16, "Q"; two "=" then fill the group of four.
    std::size_t bits = 0;
    unsigned letter = 0;
    for (const char byte : bytes) {
        for (int bit = 7; bit >= 0; --bit) {
            letter = (letter << 1) | ((static_cast<unsigned char>(byte) >> bit) & 1u);
            if (++bits % 6 == 0) {
                text += alphabet[letter];
                letter = 0;
            }
        }
    }
    if (bits % 6 != 0) text += alphabet[letter << (6 - bits % 6)];
    while (text.size() % 4 != 0) text += '=';
    return text;
}

std::string random_bytes(std::size_t size) {
    // Seeded with the size, so a given size yields the same bytes on every run and a failure can
    // be repeated.
    std::mt19937 generator(static_cast<std::mt19937::result_type>(size));
    std::string bytes(size, '\0');
    for (auto& byte : bytes) byte = static_cast<char>(generator());
    return bytes;
}

TEST_F(ReadFileAsBase64, EncodesTheWholeFile) {
    // The last fixed case needs the s suffix: without it the string would end at its leading NUL
    // and be empty.
    std::vector<std::pair<std::string, std::string>> cases = {
        {"", ""},
        {"a", "YQ=="},
        {"ab", "YWI="},
        {"abc", "YWJj"},
        {"\0\xff\x10"s, "AP8Q"},
    };
    // Around the ends of the chunks the file is read in, where a lost, doubled or padded group would show.
    for (const auto size : {read_chunk_size - 1, read_chunk_size, read_chunk_size + 1, read_chunk_size + 2,
                            2 * read_chunk_size, 5 * read_chunk_size + 1}) {
        auto bytes = random_bytes(size);
        // Encoded before the bytes are moved into the case, since a moved-from string no longer
        // has dependable content.
        auto encoded = reference_base64(bytes);
        cases.emplace_back(std::move(bytes), std::move(encoded));
    }
    int index = 0;
    for (const auto& [content, encoded] : cases) {
        const auto path = write("file" + std::to_string(index++), content);
        const auto text = read_file_as_base64(path);
        // The streamed message is evaluated when the assertion fails, so error() is not asked of a
        // successful result.
        ASSERT_TRUE(text.has_value()) << text.error();
        EXPECT_EQ(text.value(), encoded) << content.size() << " bytes";
    }
}

// /proc files report a size of 0 yet have content: the read goes on to the real end.
TEST_F(ReadFileAsBase64, ReadsPastTheReportedSize) {
    struct stat status {};
    ASSERT_EQ(::stat("/proc/self/status", &status), 0);
    // The condition the test rests on: if a size were reported here, reading past it would not be
    // exercised.
    ASSERT_EQ(status.st_size, 0);
    const auto text = read_file_as_base64("/proc/self/status");
    ASSERT_TRUE(text.has_value()) << text.error();
    const auto bytes = base64_decode(text.value());
    ASSERT_TRUE(bytes);
    // The status text can change between two reads, so the test looks for its first field and a
    // later one instead of comparing it whole.
    const std::string content(bytes->begin(), bytes->end());
    EXPECT_TRUE(content.starts_with("Name:")) << content.substr(0, 40);
    EXPECT_NE(content.find("\nPid:"), std::string::npos);
}

TEST_F(ReadFileAsBase64, ReportsWhyAFileCannotBeRead) {
    const auto existing = write("voice.wav", "RIFF");
    // A plain blocking open of a pipe without a writer waits for one, so this case would hang if
    // the pipe were opened that way before its type is known.
    ASSERT_EQ(::mkfifo(path_of("pipe").c_str(), 0600), 0);
    ASSERT_EQ(::symlink("/dev/zero", path_of("zero-link").c_str()), 0);
    const auto sparse = path_of("huge.wav");
    {
        const int descriptor = ::open(sparse.c_str(), O_WRONLY | O_CREAT, 0600);
        ASSERT_GE(descriptor, 0);
        // Sets the length to one byte over the limit without writing any data, so the case needs
        // no half gigabyte of content.
        ASSERT_EQ(::ftruncate(descriptor, static_cast<off_t>(max_readable_file_size) + 1), 0);
        ::close(descriptor);
    }
    // Spelled out instead of built from the constant (512 * 1024 * 1024 = 536870912), so a changed
    // limit has to be changed here as well.
    const std::string too_large = "larger than the limit of 536870912 bytes (512 MiB)";
    const std::string not_regular = "not a regular file";

    // The two NUL cases differ in what a C string would make of them: cut at the NUL, the first
    // would name the existing file and be read, the second would be the empty path.
    const std::pair<std::string, std::string> cases[] = {
        {path_of("missing.wav"), "No such file or directory (os error 2)"},
        {path_of("missing-dir/x.wav"), "No such file or directory (os error 2)"},
        {"", "No such file or directory (os error 2)"},
        {path_of(""), "Is a directory (os error 21)"},
        {"/", "Is a directory (os error 21)"},
        {existing + "/x", "Not a directory (os error 20)"},
        {existing + "\0"s, "file name contained an unexpected NUL byte"},
        {"\0"s + existing, "file name contained an unexpected NUL byte"},
        {path_of("pipe"), not_regular},
        {"/dev/zero", not_regular},
        {"/dev/urandom", not_regular},
        {"/dev/null", not_regular},
        {path_of("zero-link"), not_regular},
        {sparse, too_large},
    };
    for (const auto& [path, reason] : cases) {
        const auto text = read_file_as_base64(path);
        ASSERT_FALSE(text.has_value()) << path;
        EXPECT_EQ(text.error(), "Cannot read " + path + ": " + reason);
        // The check before a file is handed to the page finds the same, without reading anything.
        const auto checked = check_file_readable(path);
        ASSERT_FALSE(checked.has_value()) << path;
        EXPECT_EQ(checked.error(), "Cannot read " + path + ": " + reason);
    }
}

TEST_F(ReadFileAsBase64, TheCheckPassesTheFilesThatAreRead) {
    // The empty file and the /proc file both report a size of 0, so that size must not count as a
    // reason to refuse.
    for (const auto& path : {write("empty.wav", ""), write("voice.wav", "RIFF"), std::string("/proc/self/status")}) {
        const auto checked = check_file_readable(path);
        EXPECT_TRUE(checked.has_value()) << path << ": " << checked.error();
        EXPECT_TRUE(read_file_as_base64(path).has_value()) << path;
    }
}

TEST_F(ReadFileAsBase64, ThePathIsUsedExactlyAsGiven) {
    write("voice.wav", "abc");
    // Each path is one step away from the existing file: a blank after it, a blank before it,
    // other letter case. Trimming or folding the path would find the file and fail the test, given
    // a file system that tells cases apart.
    for (const auto& path : {path_of("voice.wav "), " " + path_of("voice.wav"), path_of("VOICE.wav")}) {
        const auto text = read_file_as_base64(path);
        ASSERT_FALSE(text.has_value()) << path;
        EXPECT_EQ(text.error(), "Cannot read " + path + ": No such file or directory (os error 2)");
    }
}

} // namespace
} // namespace corvina
