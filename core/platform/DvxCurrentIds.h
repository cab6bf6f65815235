// The ids of the calling thread and of the process, as owner ids, lock owners, log filters and
// log lines use them. Both are read from the kernel once (per thread, per process) and kept; a
// child made by fork reads its own again.
#pragma once

#include <cstdint>

// The calling thread's kept id, 0 until it was read. Read on every lock and log check: the
// initial-exec model reaches it in two instructions, also inside the shared library.
extern constinit thread_local uint32_t t_dvxCurrentThreadId __attribute__((tls_model("initial-exec")));

// Reads the calling thread's id from the kernel and keeps it.
uint32_t DvxReadCurrentThreadId();

// The kernel's thread id of the calling thread.
inline uint32_t DvxGetCurrentThreadId()
{
    const uint32_t threadId = t_dvxCurrentThreadId;
    return threadId != 0 ? threadId : DvxReadCurrentThreadId();
}
// The process id.
uint32_t DvxGetCurrentProcessId();
