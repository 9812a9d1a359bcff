/*
 * Raises the process's descriptor limit as far as it may go, then derives from it how many
 * connections to hold.
 */
#include "http/descriptor_limit.hpp"

#include <sys/resource.h>

#include <algorithm>

namespace corvina::speech {
namespace {

constexpr std::size_t descriptors_kept_free = 128;
constexpr std::size_t fewest_connections = 16;

} // namespace

std::size_t raise_descriptor_limit() {
    rlimit limit{};
    if (getrlimit(RLIMIT_NOFILE, &limit) != 0) return 1024;
    if (limit.rlim_cur < limit.rlim_max) {
        rlimit raised = limit;
        raised.rlim_cur = limit.rlim_max;
        if (setrlimit(RLIMIT_NOFILE, &raised) == 0) limit = raised;
    }
    return limit.rlim_cur == RLIM_INFINITY ? std::size_t(1) << 20 : std::size_t(limit.rlim_cur);
}

std::size_t connection_cap(std::size_t descriptors) {
    // Compared before subtracting, since an unsigned difference would wrap around: 1024
    // descriptors give 896 connections, while 100 give 0 and so the floor of 16.
    return std::max(fewest_connections, descriptors > descriptors_kept_free ? descriptors - descriptors_kept_free : 0);
}

} // namespace corvina::speech
