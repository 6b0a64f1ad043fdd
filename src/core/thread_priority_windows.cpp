/*
 * Puts the calling thread below normal priority and ignores a refusal.
 */
#include "thread_priority.h"

#include <windows.h>

namespace survey {

void lowerThisThreadsPriority() {
    ::SetThreadPriority(::GetCurrentThread(), THREAD_PRIORITY_BELOW_NORMAL);
}

} // namespace survey
