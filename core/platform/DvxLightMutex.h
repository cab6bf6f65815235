// CDvxLightMutex: a mutex for the short holds of the handle registries and gateways that every
// command passes several times (finding a handle's entry, registering a frame image). Taking it
// free and giving it back with nobody waiting are one atomic instruction each, inline; a thread
// that finds it held sleeps in the kernel (futex) until the holder gives it back, without spinning.
// Not recursive; it meets the standard Lockable requirements, so std::lock_guard and
// std::unique_lock take it (std::condition_variable does not: use std::mutex there). Under
// ThreadSanitizer it tells the checker what it is, so that lock-order inversions show as with any
// other mutex.
#pragma once

#include <atomic>
#include <cstdint>

#if defined(__SANITIZE_THREAD__)
#define TARVEX_TSAN_MUTEX 1
#elif defined(__has_feature)
#if __has_feature(thread_sanitizer)
#define TARVEX_TSAN_MUTEX 1
#endif
#endif
#ifdef TARVEX_TSAN_MUTEX
#include <sanitizer/tsan_interface.h>
#endif

class CDvxLightMutex
{
public:
#ifdef TARVEX_TSAN_MUTEX
    CDvxLightMutex() { __tsan_mutex_create(this, 0); }
    ~CDvxLightMutex() { __tsan_mutex_destroy(this, 0); }
#else
    CDvxLightMutex() = default;
#endif
    CDvxLightMutex(const CDvxLightMutex&) = delete;
    CDvxLightMutex& operator=(const CDvxLightMutex&) = delete;

    void lock()
    {
#ifdef TARVEX_TSAN_MUTEX
        __tsan_mutex_pre_lock(this, 0);
#endif
        uint32_t state = kFree;
        if (!m_state.compare_exchange_strong(state, kHeld, std::memory_order_acquire, std::memory_order_relaxed))
        {
            LockContended(state);
        }
#ifdef TARVEX_TSAN_MUTEX
        __tsan_mutex_post_lock(this, 0, 0);
#endif
    }
    bool try_lock()
    {
#ifdef TARVEX_TSAN_MUTEX
        __tsan_mutex_pre_lock(this, __tsan_mutex_try_lock);
#endif
        uint32_t state = kFree;
        const bool taken =
            m_state.compare_exchange_strong(state, kHeld, std::memory_order_acquire, std::memory_order_relaxed);
#ifdef TARVEX_TSAN_MUTEX
        __tsan_mutex_post_lock(this, taken ? __tsan_mutex_try_lock : __tsan_mutex_try_lock | __tsan_mutex_try_lock_failed,
                               0);
#endif
        return taken;
    }
    void unlock()
    {
#ifdef TARVEX_TSAN_MUTEX
        __tsan_mutex_pre_unlock(this, 0);
#endif
        if (m_state.fetch_sub(1, std::memory_order_release) != kHeld)
        {
            UnlockContended();
        }
#ifdef TARVEX_TSAN_MUTEX
        __tsan_mutex_post_unlock(this, 0);
#endif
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
