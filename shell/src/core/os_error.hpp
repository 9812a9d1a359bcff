#pragma once
#include <string>

namespace corvina {

// The system's message for an error number, then " (os error N)": "No such file or directory (os error 2)".
std::string os_error_text(int error_number);

} // namespace corvina
