#pragma once
#include "core/media_types.hpp"

namespace corvina::gtk {

// The shared MIME database through GIO.
class GioMediaTypes final : public MediaTypes {
public:
    std::optional<std::string> of_content(std::string_view bytes) const override;
    std::optional<std::string> of_name(std::string_view name) const override;
};

} // namespace corvina::gtk
