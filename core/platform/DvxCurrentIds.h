// The ids of the calling thread and of the process, as owner ids, lock owners, log filters and
// log lines use them. Both are read from the kernel once (per thread, per process) and kept; a
// child made by fork reads its own again.
#pragma once

#include <cstdint>

// The kernel's thread id of the calling thread.
uint32_t DvxGetCurrentThreadId();
// The process id.
uint32_t DvxGetCurrentProcessId();
