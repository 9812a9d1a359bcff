#include "read_file.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <memory>
#include <new>
#include <span>
#include <utility>

#include "corvina/base64.hpp"
#include "os_error.hpp"

namespace corvina {
namespace {

// Failures below carry only the reason; read_file_as_base64 puts the path in front.
constexpr std::string_view nul_in_path_reason = "file name contained an unexpected NUL byte";
constexpr std::string_view out_of_memory_reason = "out of memory";
constexpr std::string_view not_regular_file_reason = "not a regular file";

Error<std::string> too_large() {
    return Error{"larger than the limit of " + std::to_string(max_readable_file_size) + " bytes (" +
                 std::to_string(max_readable_file_size >> 20) + " MiB)"};
}

Error<std::string> os_error(int number) { return Error{os_error_text(number)}; }

class FileDescriptor {
public:
    explicit FileDescriptor(int descriptor) : m_descriptor(descriptor) {}
    ~FileDescriptor() {
        if (m_descriptor >= 0) ::close(m_descriptor);
    }
    FileDescriptor(FileDescriptor&& other) noexcept : m_descriptor(std::exchange(other.m_descriptor, -1)) {}
    FileDescriptor(const FileDescriptor&) = delete;
    FileDescriptor& operator=(const FileDescriptor&) = delete;
    FileDescriptor& operator=(FileDescriptor&&) = delete;
    int get() const { return m_descriptor; }

private:
    int m_descriptor;
};

// read(2), retried when a signal interrupts it.
ssize_t read_some(int descriptor, std::uint8_t* into, std::size_t count) {
    ssize_t got;
    do {
        got = ::read(descriptor, into, count);
    } while (got < 0 && errno == EINTR);
    return got;
}

// Fills `chunk` from the file, short only at the file's end: how many bytes it holds.
Result<std::size_t> fill(int descriptor, std::span<std::uint8_t> chunk) {
    std::size_t filled = 0;
    while (filled < chunk.size()) {
        const auto got = read_some(descriptor, chunk.data() + filled, chunk.size() - filled);
        if (got < 0) return os_error(errno);
        if (got == 0) break;
        filled += static_cast<std::size_t>(got);
    }
    return filled;
}

// Encodes the file chunk by chunk to its end, whatever size it reported (a file that grew goes on into a
// larger text). The chunk stays in the processor's cache while it is encoded, and only the text takes
// memory the size of the file.
Result<std::string> encode_to_end(int descriptor, std::size_t reported_size) {
    auto text = base64_text_with_room_for(reported_size);
    const std::unique_ptr<std::uint8_t[]> chunk(new std::uint8_t[read_chunk_size]);
    std::size_t total = 0;
    for (;;) {
        const auto filled = TRY(fill(descriptor, {chunk.get(), read_chunk_size}));
        total += filled;
        if (total > max_readable_file_size) return too_large();
        base64_append(text, {chunk.get(), filled});
        if (filled < read_chunk_size) return text;
    }
}

// The regular file at `path`, open for reading, with the size it reports; or the reason it cannot be read.
struct OpenFile {
    FileDescriptor file;
    std::size_t size;
};

Result<OpenFile> open_regular_file(const std::string& path) {
    // Non-blocking, so opening a FIFO without a writer returns at once (it is refused below).
    FileDescriptor file(::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY));
    if (file.get() < 0) return os_error(errno);
    struct stat status {};
    if (::fstat(file.get(), &status) != 0) return os_error(errno);
    if (S_ISDIR(status.st_mode)) return os_error(EISDIR);  // what reading a directory reports
    if (!S_ISREG(status.st_mode)) return Error{std::string(not_regular_file_reason)};
    if (static_cast<std::uint64_t>(status.st_size) > max_readable_file_size) return too_large();
    return OpenFile{std::move(file), static_cast<std::size_t>(status.st_size)};
}

Result<std::string> encode_regular_file(const std::string& path) {
    const auto opened = TRY(open_regular_file(path));
    try {
        return encode_to_end(opened.file.get(), opened.size);
    } catch (const std::bad_alloc&) {
        return Error{std::string(out_of_memory_reason)};
    }
}

Error<std::string> cannot_read(std::string_view path, std::string_view reason) {
    return Error{"Cannot read " + std::string(path) + ": " + std::string(reason)};
}

} // namespace

Result<std::string> read_file_as_base64(std::string_view path) {
    if (path.find('\0') != std::string_view::npos) return cannot_read(path, nul_in_path_reason);
    auto text = encode_regular_file(std::string(path));
    if (!text) return cannot_read(path, text.error());
    return text;
}

Result<void> check_file_readable(std::string_view path) {
    if (path.find('\0') != std::string_view::npos) return cannot_read(path, nul_in_path_reason);
    const auto opened = open_regular_file(std::string(path));
    if (!opened) return cannot_read(path, opened.error());
    return {};
}

} // namespace corvina
