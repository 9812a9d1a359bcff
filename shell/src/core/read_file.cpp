#include "read_file.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <memory>
#include <new>
#include <span>
#include <variant>

#include "base64.hpp"
#include "huge_pages.hpp"
#include "os_error.hpp"

namespace corvina {
namespace {

constexpr std::string_view nul_in_path_reason = "file name contained an unexpected NUL byte";
constexpr std::string_view out_of_memory_reason = "out of memory";
constexpr std::string_view not_regular_file_reason = "not a regular file";

std::string too_large_reason() {
    return "larger than the limit of " + std::to_string(max_readable_file_size) + " bytes (" +
           std::to_string(max_readable_file_size >> 20) + " MiB)";
}

class FileDescriptor {
public:
    explicit FileDescriptor(int descriptor) : m_descriptor(descriptor) {}
    ~FileDescriptor() {
        if (m_descriptor >= 0) ::close(m_descriptor);
    }
    FileDescriptor(const FileDescriptor&) = delete;
    FileDescriptor& operator=(const FileDescriptor&) = delete;
    int get() const { return m_descriptor; }

private:
    int m_descriptor;
};

// The file's bytes in a buffer that is not zeroed first: the read fills it.
class FileBytes {
public:
    // False when the memory cannot be had.
    bool reserve(std::size_t capacity) {
        if (capacity <= m_capacity) return true;
        std::unique_ptr<std::uint8_t[]> grown(new (std::nothrow) std::uint8_t[capacity]);
        if (!grown) return false;
        advise_huge_pages(grown.get(), capacity);
        if (m_size > 0) std::memcpy(grown.get(), m_bytes.get(), m_size);
        m_bytes = std::move(grown);
        m_capacity = capacity;
        return true;
    }
    std::uint8_t* free_space() { return m_bytes.get() + m_size; }
    std::size_t free_size() const { return m_capacity - m_size; }
    std::size_t size() const { return m_size; }
    void grow_by(std::size_t count) { m_size += count; }
    void append(std::span<const std::uint8_t> bytes) {
        std::memcpy(free_space(), bytes.data(), bytes.size());
        m_size += bytes.size();
    }
    std::span<const std::uint8_t> bytes() const { return {m_bytes.get(), m_size}; }

private:
    std::unique_ptr<std::uint8_t[]> m_bytes;
    std::size_t m_size = 0;
    std::size_t m_capacity = 0;
};

// read(2), retried when a signal interrupts it.
ssize_t read_some(int descriptor, std::uint8_t* into, std::size_t count) {
    ssize_t got;
    do {
        got = ::read(descriptor, into, count);
    } while (got < 0 && errno == EINTR);
    return got;
}

using ReadOutcome = std::variant<FileBytes, std::string>;  // the bytes, or the reason of the failure

// Reads to the end of the file, whatever size it reported: a file that grew goes on into a larger buffer.
ReadOutcome read_to_end(int descriptor, std::size_t reported_size) {
    FileBytes file;
    if (!file.reserve(reported_size)) return std::string(out_of_memory_reason);
    for (;;) {
        if (file.free_size() > 0) {
            const auto got = read_some(descriptor, file.free_space(), file.free_size());
            if (got < 0) return os_error_text(errno);
            if (got == 0) return file;
            file.grow_by(static_cast<std::size_t>(got));
            continue;
        }
        // The buffer is full: a small probe tells the end of the file from a file that grew.
        std::uint8_t probe[4096];
        const auto got = read_some(descriptor, probe, sizeof probe);
        if (got < 0) return os_error_text(errno);
        if (got == 0) return file;
        const auto needed = file.size() + static_cast<std::size_t>(got);
        if (needed > max_readable_file_size) return too_large_reason();
        if (!file.reserve(std::clamp(file.size() * 2, needed, max_readable_file_size)))
            return std::string(out_of_memory_reason);
        file.append({probe, static_cast<std::size_t>(got)});
    }
}

ReadOutcome read_regular_file(const std::string& path) {
    // Non-blocking, so opening a FIFO without a writer returns at once (it is refused below).
    const FileDescriptor file(::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY));
    if (file.get() < 0) return os_error_text(errno);
    struct stat status {};
    if (::fstat(file.get(), &status) != 0) return os_error_text(errno);
    if (S_ISDIR(status.st_mode)) return os_error_text(EISDIR);  // what reading a directory reports
    if (!S_ISREG(status.st_mode)) return std::string(not_regular_file_reason);
    if (static_cast<std::uint64_t>(status.st_size) > max_readable_file_size) return too_large_reason();
    return read_to_end(file.get(), static_cast<std::size_t>(status.st_size));
}

} // namespace

Result<std::string> read_file_as_base64(std::string_view path) {
    const auto cannot_read = [&](std::string_view reason) {
        return Error{"Cannot read " + std::string(path) + ": " + std::string(reason)};
    };
    if (path.find('\0') != std::string_view::npos) return cannot_read(nul_in_path_reason);

    auto outcome = read_regular_file(std::string(path));
    if (auto* reason = std::get_if<std::string>(&outcome)) return cannot_read(*reason);
    try {
        return base64_encode(std::get<FileBytes>(outcome).bytes());
    } catch (const std::bad_alloc&) {
        return cannot_read(out_of_memory_reason);
    }
}

} // namespace corvina
