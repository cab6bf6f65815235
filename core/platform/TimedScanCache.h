// CTimedScanCache: the last result of a costly system scan (a folder walk, a listing of the
// system's ports), shared by every caller for a short lifetime. One open of a device updates the
// port lists of every interface of every protocol stack one after the other; with the cache they
// scan the system once. The scan runs under the cache's lock, so callers that arrive while it runs
// take its result instead of scanning again.
#pragma once

#include "core/platform/DvxClock.h"
#include "core/text/StdStr.h"

#include <cstdint>
#include <mutex>
#include <utility>

template <typename TValue>
class CTimedScanCache
{
public:
    // The lifetime in milliseconds of the library's clock.
    explicit CTimedScanCache(uint32_t lifetime)
        : m_lifetime(lifetime)
    {
    }

    // The result for the scanned place (a folder, a class of devices): the last one while it is
    // younger than the lifetime and was made for the same place, else a new scan().
    template <typename TScan>
    TValue Get(const CStdStr& place, TScan&& scan)
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        const uint64_t now = CDvxClock::NowMilliseconds();
        if (!m_valid || m_place != place || now - m_time >= m_lifetime)
        {
            m_value = std::forward<TScan>(scan)();
            m_place = place;
            m_time = now;
            m_valid = true;
        }
        return m_value;
    }

    // The next Get scans again (what it would find has changed).
    void Forget()
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_valid = false;
    }

private:
    const uint32_t m_lifetime;
    std::mutex m_mutex;
    bool m_valid = false;
    CStdStr m_place;
    uint64_t m_time = 0;
    TValue m_value{};
};
