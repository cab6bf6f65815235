#include "core/platform/DvxCriticalSection.h"

#include "core/platform/DvxCurrentIds.h"

bool CDvxCriticalSection::Lock(uint32_t /*timeout*/)
{
    const uint32_t thread = DvxGetCurrentThreadId();
    // Only this thread ever stores its own id, so the word shows it exactly when it holds the lock.
    if (m_holder.load(std::memory_order_relaxed) != thread)
    {
        m_mutex.lock();
        m_holder.store(thread, std::memory_order_relaxed);
    }
    ++m_depth;
    return true;
}

bool CDvxCriticalSection::Unlock()
{
    if (m_holder.load(std::memory_order_relaxed) != DvxGetCurrentThreadId())
    {
        return false;
    }
    if (--m_depth == 0)
    {
        m_holder.store(0, std::memory_order_relaxed);
        m_mutex.unlock();
    }
    return true;
}
