#include "os_error.hpp"

#include <string.h>

namespace corvina {

std::string os_error_text(int error_number) {
    char buffer[256];
    // The GNU strerror_r: thread-safe, and answers a pointer that need not be into the buffer.
    const char* message = strerror_r(error_number, buffer, sizeof buffer);
    return std::string(message) + " (os error " + std::to_string(error_number) + ")";
}

} // namespace corvina
