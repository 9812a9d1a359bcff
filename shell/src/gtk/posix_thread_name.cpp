// Thread names as Linux takes them (pthread_setname_np with the thread; macOS names only the calling thread).
#include <pthread.h>

#include "platform/application.hpp"

namespace corvina::platform {

void name_current_thread(const char* name) { pthread_setname_np(pthread_self(), name); }

} // namespace corvina::platform
