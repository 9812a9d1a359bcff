#pragma once
// Which endpoint a request's method and target name, decided from its head alone: the light ones are
// answered at once on the I/O thread, the heavy ones take a place and run on a job worker.
#include <string_view>

#include "http/speech_api.hpp"

namespace corvina::speech {

struct Route {
    enum class Kind { Health, AsrStatus, Preflight, Heavy, Unknown };
    Kind kind = Kind::Unknown;
    HeavyEndpoint endpoint = HeavyEndpoint::Speech; // for Heavy
};

// The path of a request target: the target without its query.
std::string_view path_of(std::string_view target);

Route route_of(std::string_view method, std::string_view path);

} // namespace corvina::speech
