/*
 * Builds the notice texts by copying the name and the folder or reason unchanged into a new
 * string, so a result does not depend on the views passed in.
 */
#include "download_notice.hpp"

namespace corvina {

std::string saved_download_notice(std::string_view file_name, std::string_view folder) {
    return "Saved " + std::string(file_name) + " in " + std::string(folder);
}

std::string failed_download_notice(std::string_view file_name, std::string_view reason) {
    return "Could not save " + std::string(file_name) + ": " + std::string(reason);
}

std::string unshown_download_notice(std::string_view file_name, std::string_view reason) {
    return "Cannot show " + std::string(file_name) + " in its folder: " + std::string(reason);
}

} // namespace corvina
