#pragma once
// The media type of a page-store answer.
#include <string>
#include <string_view>

#include "media_types.hpp"

namespace corvina {

// Decides in this order: the leading bytes where they show a known format (HTML: a document type
// declaration or an <html> tag after white space, in any letter case; binary formats such as PNG or WAV
// from the platform's database); then the extension of `path`; then "text/html".
std::string content_type_of(std::string_view path, std::string_view body, const MediaTypes& database);

// Whether the body starts, after white space, with "<!doctype html" or "<html", in any letter case,
// followed by white space or ">".
bool looks_like_html(std::string_view body);

} // namespace corvina
