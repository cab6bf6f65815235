#include "core/platform/DvxLightMutex.h"

#include <linux/futex.h>
#include <sys/syscall.h>
#include <unistd.h>

static_assert(sizeof(std::atomic<uint32_t>) == sizeof(uint32_t) && std::atomic<uint32_t>::is_always_lock_free);

namespace
{
uint32_t* WordOf(std::atomic<uint32_t>& state)
{
    return reinterpret_cast<uint32_t*>(&state);
}
}

void CDvxLightMutex::LockContended(uint32_t state)
{
    // Whoever takes the word from here on marks it as having sleepers, so that its unlock wakes
    // the next one; a thread wakes to find the word free (taken) or held again (sleeps again).
    if (state != kHeldWithSleepers)
    {
        state = m_state.exchange(kHeldWithSleepers, std::memory_order_acquire);
    }
    while (state != kFree)
    {
        // Sleeps only while the word still says held with sleepers; a change before the call
        // makes it return at once.
        syscall(SYS_futex, WordOf(m_state), FUTEX_WAIT_PRIVATE, kHeldWithSleepers, nullptr, nullptr, 0);
        state = m_state.exchange(kHeldWithSleepers, std::memory_order_acquire);
    }
}

void CDvxLightMutex::UnlockContended()
{
    m_state.store(kFree, std::memory_order_release);
    syscall(SYS_futex, WordOf(m_state), FUTEX_WAKE_PRIVATE, 1, nullptr, nullptr, 0);
}
