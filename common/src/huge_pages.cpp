#include "corvina/huge_pages.hpp"

#include <sys/mman.h>

#include <cstdint>

namespace corvina {

namespace {
constexpr std::uintptr_t huge_page_size = std::uintptr_t{2} << 20;
}

void advise_huge_pages(void* start, std::size_t size) {
    const auto begin = reinterpret_cast<std::uintptr_t>(start);
    const auto first = (begin + huge_page_size - 1) & ~(huge_page_size - 1);
    const auto last = (begin + size) & ~(huge_page_size - 1);
    if (last <= first) return;
    // Only advice: where the kernel has no transparent huge pages the memory stays as it is.
    ::madvise(reinterpret_cast<void*>(first), last - first, MADV_HUGEPAGE);
}

} // namespace corvina
