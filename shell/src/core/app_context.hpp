#pragma once
// The application context: everything the running shell is given at start-up, assembled once and then
// owned by the application.
#include <cstdint>
#include <span>
#include <string_view>

#include "app_config.hpp"
#include "page_store.hpp"
#include "corvina/result.hpp"

namespace corvina {

struct Version {
    unsigned major;
    unsigned minor;
    unsigned patch;
};

// Parses "MAJOR.MINOR.PATCH" (decimal numbers without leading zeros, nothing after them).
Result<Version> parse_version(std::string_view text);

struct AppContext {
    AppConfig config;
    Version version;
    PageStore pages;
    std::span<const std::uint8_t> window_icon;  // raw RGBA, window_icon_size pixels square
};

// The built-in configuration, the embedded page store and the default window icon.
Result<AppContext> assemble_app_context();

} // namespace corvina
