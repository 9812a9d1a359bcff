#pragma once
// One HTTP request to a server on this machine, on a new connection, as the page sends it.
#include <string>

#include "http/asio.hpp"

namespace corvina::speech::bench {

struct Reply {
    int status = 0; // 0 when no answer came
    bool retry_after = false;
    std::string body;
};

Reply exchange(int port, http::verb method, const char* path, const std::string& body);

} // namespace corvina::speech::bench
