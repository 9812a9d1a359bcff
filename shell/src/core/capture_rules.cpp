/*
 * Refuses a mixed request whole: microphone plus camera does not get the microphone.
 */
#include "capture_rules.hpp"

#include "own_origin.hpp"

namespace corvina {

bool capture_allowed(const CaptureRequest& request) {
    return request.microphone && !request.camera && !request.screen && is_own_origin_address(request.page_address);
}

} // namespace corvina
