#pragma once
// Whether an address lies on the own origin, and its path there. Page requests and the access rules
// both decide with this one function, so a look-alike host can fool neither.
#include <optional>
#include <string_view>

namespace corvina {

// The address up to its first "?" or "#".
std::string_view without_query_and_fragment(std::string_view address);

// For an address on the own origin, the rest after "corvina://localhost" (empty or starting with "/"),
// query and fragment cut off; nothing for any other address. The origin must end at a "/" or at the end, so
// "corvina://localhostevil/", "corvina://localhost:8080/" and "corvina://localhost@x/" are elsewhere.
std::optional<std::string_view> own_origin_path(std::string_view address);

inline bool is_own_origin_address(std::string_view address) { return own_origin_path(address).has_value(); }

} // namespace corvina
