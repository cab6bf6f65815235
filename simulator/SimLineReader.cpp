/*
 * Gathers what the transport delivers in one buffer until the count asked for is there, waiting on
 * the stop descriptor and the line together. Bytes beyond the count stay buffered and serve the
 * next call before the line is polled again.
 */
#include "simulator/SimLineReader.h"

#include "core/platform/DvxClock.h"

#include <cerrno>
#include <poll.h>

CSimLineReader::CSimLineReader(CSimTransport& transport, int stopFd) : m_transport(transport), m_stopFd(stopFd)
{
}

CSimLineReader::EResult CSimLineReader::Read(size_t count, int timeoutMilliseconds, std::vector<uint8_t>& bytes)
{
    // The deadline is fixed once, so bytes trickling in cannot stretch the wait.
    const uint64_t end = CDvxClock::NowMilliseconds() + static_cast<uint64_t>(timeoutMilliseconds < 0 ? 0 : timeoutMilliseconds);
    while (m_input.size() < count)
    {
        int wait = -1;
        if (timeoutMilliseconds >= 0)
        {
            const uint64_t now = CDvxClock::NowMilliseconds();
            if (now >= end)
            {
                return EResult::TimedOut;
            }
            wait = static_cast<int>(end - now);
        }
        pollfd waitFor[2] = {{m_stopFd, POLLIN, 0}, {m_transport.GetPollFd(), POLLIN, 0}};
        const int ready = poll(waitFor, 2, wait);
        // An interrupted poll leaves both revents at 0, so the loop goes round and works out the
        // remaining time anew.
        if (ready < 0 && errno != EINTR)
        {
            return EResult::Failed;
        }
        if ((waitFor[0].revents & POLLIN) != 0)
        {
            return EResult::Stopped;
        }
        if (waitFor[1].revents != 0 && m_transport.Read(m_input) == CSimTransport::ERead::Closed)
        {
            return EResult::LineClosed;
        }
    }
    bytes.assign(m_input.begin(), m_input.begin() + static_cast<long>(count));
    m_input.erase(m_input.begin(), m_input.begin() + static_cast<long>(count));
    return EResult::Bytes;
}
