#pragma once
#include <cstdint>
#include <span>
#include <variant>

#include "corvina/result.hpp"

namespace corvina::gtk {

// Makes the raw RGBA icon the icon of every window created without one of its own.
Result<void> install_default_window_icon(std::span<const std::uint8_t> rgba);

} // namespace corvina::gtk
