// CDvxLightMutex: a mutex for the short holds of the handle registries and gateways that every
// command passes several times (finding a handle's entry, registering a frame image). Taking it
// free and giving it back with nobody waiting are one atomic instruction each, inline; a thread
// that finds it held sleeps in the kernel (futex) until the holder gives it back, without spinning.
// Not recursive; it meets the standard Lockable requirements, so std::lock_guard and
// std::unique_lock take it (std::condition_variable does not: use std::mutex there).
#pragma once

#include <atomic>
#include <cstdint>

class CDvxLightMutex
{
public:
    CDvxLightMutex() = default;
    CDvxLightMutex(const CDvxLightMutex&) = delete;
    CDvxLightMutex& operator=(const CDvxLightMutex&) = delete;

    void lock()
    {
        uint32_t state = kFree;
        if (!m_state.compare_exchange_strong(state, kHeld, std::memory_order_acquire, std::memory_order_relaxed))
        {
            LockContended(state);
        }
    }
    bool try_lock()
    {
        uint32_t state = kFree;
        return m_state.compare_exchange_strong(state, kHeld, std::memory_order_acquire, std::memory_order_relaxed);
    }
    void unlock()
    {
        if (m_state.fetch_sub(1, std::memory_order_release) != kHeld)
        {
            UnlockContended();
        }
    }

private:
    // Free; held with nobody asleep; held with a thread asleep (or about to be) on the word.
    static constexpr uint32_t kFree = 0;
    static constexpr uint32_t kHeld = 1;
    static constexpr uint32_t kHeldWithSleepers = 2;

    // The ways of lock and unlock through the kernel.
    void LockContended(uint32_t state);
    void UnlockContended();

    std::atomic<uint32_t> m_state{kFree};
};
