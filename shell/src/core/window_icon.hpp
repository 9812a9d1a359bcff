#pragma once
// The default window icon: icons/32x32.png decoded at build time into raw RGBA.
#include <cstdint>
#include <span>

namespace corvina {

inline constexpr int window_icon_size = 32;  // pixels, square; rows from the top, 8-bit RGBA

std::span<const std::uint8_t> default_window_icon();  // 32 * 32 * 4 = 4096 bytes

} // namespace corvina
