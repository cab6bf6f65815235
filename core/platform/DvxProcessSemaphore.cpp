#include "core/platform/DvxProcessSemaphore.h"

#include "core/platform/DvxClock.h"

#include <algorithm>
#include <condition_variable>
#include <deque>
#include <map>
#include <mutex>

namespace
{
// An unlimited wait is made of waits of this length, so that it goes through the clock.
constexpr uint32_t kWaitSliceMilliseconds = 1000;
}

// The count and the threads waiting for it, first come first: a release hands the count to the
// first waiter without it being free in between, so that a thread that takes it again at once
// cannot keep it from the others. The state word says whether the count is taken and whether
// anybody waits; a free count is taken, and a count nobody waits for given back, by one change of
// it. A waiter marks the word under the mutex before it joins the queue, so that the holder's
// release then goes through the mutex and hands the count over.
struct CDvxProcessSemaphore::SShared
{
    static constexpr uint32_t kTaken = 1;
    static constexpr uint32_t kWaiters = 2;

    std::atomic<uint32_t> state{0};
    std::mutex mutex;
    std::condition_variable released;
    // Guarded by the mutex.
    std::deque<bool*> waiting;
};

namespace
{
// The shared states by name, while an object of that name exists.
std::mutex g_namesMutex;
std::map<CStdStr, std::weak_ptr<CDvxProcessSemaphore::SShared>>& GetNames()
{
    static auto* names = new std::map<CStdStr, std::weak_ptr<CDvxProcessSemaphore::SShared>>();
    return *names;
}
}

CDvxProcessSemaphore::CDvxProcessSemaphore(const CStdStr& name) : m_name(name)
{
    std::lock_guard<std::mutex> lock(g_namesMutex);
    std::weak_ptr<SShared>& entry = GetNames()[m_name];
    m_shared = entry.lock();
    if (!m_shared)
    {
        m_shared = std::make_shared<SShared>();
        entry = m_shared;
    }
}

CDvxProcessSemaphore::~CDvxProcessSemaphore()
{
    Unlock();
    std::lock_guard<std::mutex> lock(g_namesMutex);
    m_shared.reset();
    const auto found = GetNames().find(m_name);
    if (found != GetNames().end() && found->second.expired())
    {
        GetNames().erase(found);
    }
}

bool CDvxProcessSemaphore::Lock(uint32_t timeout)
{
    SShared& shared = *m_shared;
    uint32_t state = 0;
    if (shared.state.compare_exchange_strong(state, SShared::kTaken, std::memory_order_acquire))
    {
        m_held.store(true, std::memory_order_relaxed);
        return true;
    }
    std::unique_lock<std::mutex> lock(shared.mutex);
    // Under the mutex only a holder that nobody waits for frees the count, without it.
    for (state = shared.state.load(std::memory_order_acquire); (state & SShared::kWaiters) == 0;)
    {
        const uint32_t wanted = state == 0 ? SShared::kTaken : SShared::kTaken | SShared::kWaiters;
        if (shared.state.compare_exchange_weak(state, wanted, std::memory_order_acquire))
        {
            if (state == 0)
            {
                m_held.store(true, std::memory_order_relaxed);
                return true;
            }
            break;
        }
    }
    if (!WaitForHandOver(lock, timeout))
    {
        return false;
    }
    m_held.store(true, std::memory_order_relaxed);
    return true;
}

bool CDvxProcessSemaphore::WaitForHandOver(std::unique_lock<std::mutex>& lock, uint32_t timeout)
{
    SShared& shared = *m_shared;
    bool handed = false;
    shared.waiting.push_back(&handed);
    const auto isHanded = [&handed] { return handed; };
    const uint32_t startTick = CDvxClock::GetTickCount();
    while (!handed)
    {
        uint32_t slice = kWaitSliceMilliseconds;
        if (timeout != kDvxInfinite)
        {
            const uint32_t elapsed = CDvxClock::TicksSince(startTick);
            if (elapsed >= timeout)
            {
                break;
            }
            slice = std::min(slice, timeout - elapsed);
        }
        CDvxClock::WaitFor(shared.released, lock, slice, isHanded);
    }
    if (!handed)
    {
        shared.waiting.erase(std::find(shared.waiting.begin(), shared.waiting.end(), &handed));
        if (shared.waiting.empty())
        {
            // The holder keeps the count; nobody waits for it any more.
            shared.state.store(SShared::kTaken, std::memory_order_relaxed);
        }
    }
    return handed;
}

bool CDvxProcessSemaphore::Unlock()
{
    if (!m_held.exchange(false, std::memory_order_relaxed))
    {
        return false;
    }
    SShared& shared = *m_shared;
    uint32_t state = SShared::kTaken;
    if (shared.state.compare_exchange_strong(state, 0, std::memory_order_release, std::memory_order_relaxed))
    {
        return true;
    }
    const std::lock_guard<std::mutex> lock(shared.mutex);
    if (shared.waiting.empty())
    {
        shared.state.store(0, std::memory_order_release);
        return true;
    }
    // The count goes to the first waiter without being free in between.
    *shared.waiting.front() = true;
    shared.waiting.pop_front();
    if (shared.waiting.empty())
    {
        shared.state.store(SShared::kTaken, std::memory_order_relaxed);
    }
    shared.released.notify_all();
    return true;
}
