#pragma once

namespace survey {

/// Lowers the scheduling priority of the calling thread a little (nice 5 on Linux, below normal on
/// Windows), so that on a busy machine the threads at normal priority run first. Does nothing where the
/// system refuses.
void lowerThisThreadsPriority();

} // namespace survey
