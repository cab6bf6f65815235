#include "core/platform/DvxCurrentIds.h"

#include <atomic>
#include <mutex>

#include <pthread.h>
#include <unistd.h>

// 0 until read: no thread and no process has the id 0.
constinit thread_local uint32_t t_dvxCurrentThreadId __attribute__((tls_model("initial-exec"))) = 0;

namespace
{
std::atomic<uint32_t> g_processId{0};

// The child of a fork runs on a copy of the forking thread, whose kept ids are the parent's.
void ForgetIdsInChild()
{
    t_dvxCurrentThreadId = 0;
    g_processId.store(0, std::memory_order_relaxed);
}

void WatchForks()
{
    static std::once_flag registered;
    std::call_once(registered, [] { ::pthread_atfork(nullptr, nullptr, &ForgetIdsInChild); });
}
}

uint32_t DvxReadCurrentThreadId()
{
    WatchForks();
    t_dvxCurrentThreadId = static_cast<uint32_t>(::gettid());
    return t_dvxCurrentThreadId;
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
