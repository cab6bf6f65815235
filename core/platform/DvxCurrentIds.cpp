#include "core/platform/DvxCurrentIds.h"

#include <atomic>
#include <mutex>

#include <pthread.h>
#include <unistd.h>

namespace
{
// 0 until read: no thread and no process has the id 0. Read on every lock and log check: the
// initial-exec model reaches it without a call into the loader, also in the shared library.
thread_local uint32_t t_threadId __attribute__((tls_model("initial-exec"))) = 0;
std::atomic<uint32_t> g_processId{0};

// The child of a fork runs on a copy of the forking thread, whose kept ids are the parent's.
void ForgetIdsInChild()
{
    t_threadId = 0;
    g_processId.store(0, std::memory_order_relaxed);
}

void WatchForks()
{
    static std::once_flag registered;
    std::call_once(registered, [] { ::pthread_atfork(nullptr, nullptr, &ForgetIdsInChild); });
}
}

uint32_t DvxGetCurrentThreadId()
{
    if (t_threadId == 0)
    {
        WatchForks();
        t_threadId = static_cast<uint32_t>(::gettid());
    }
    return t_threadId;
}

uint32_t DvxGetCurrentProcessId()
{
    uint32_t processId = g_processId.load(std::memory_order_relaxed);
    if (processId == 0)
    {
        WatchForks();
        processId = static_cast<uint32_t>(::getpid());
        g_processId.store(processId, std::memory_order_relaxed);
    }
    return processId;
}
