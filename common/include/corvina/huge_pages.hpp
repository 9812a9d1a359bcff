#pragma once
#include <cstddef>

namespace corvina {

// Asks the kernel to back the whole 2 MiB pages inside [start, start + size) with transparent huge pages
// when they are first touched. For the buffers of a large file and its base64 text this turns thousands of
// page faults into a few dozen: on virtual machines a fault can cost tens of microseconds, far more than
// encoding the page. Call it on memory that is not touched yet; smaller buffers are left alone.
void advise_huge_pages(void* start, std::size_t size);

} // namespace corvina
