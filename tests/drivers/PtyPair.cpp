/*
 * Opens a pseudo-terminal pair and plays the device on its master end. A negative descriptor marks
 * an end as not open, so writes fail and reads come back empty once the master is closed. The
 * master is non-blocking, so a write that does not fit is answered false instead of waiting.
 */
#include "drivers/PtyPair.h"

#include <chrono>

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <unistd.h>

CPtyPair::CPtyPair()
{
    char name[256] = {};
    if (::openpty(&m_master, &m_slave, name, nullptr, nullptr) != 0)
    {
        m_master = -1;
        m_slave = -1;
        return;
    }
    m_slavePath = name;
    ::fcntl(m_master, F_SETFL, ::fcntl(m_master, F_GETFL) | O_NONBLOCK);
}

CPtyPair::~CPtyPair()
{
    CloseMaster();
    if (m_slave >= 0)
    {
        ::close(m_slave);
    }
}

bool CPtyPair::WriteToMaster(const std::vector<uint8_t>& bytes)
{
    return m_master >= 0 && ::write(m_master, bytes.data(), bytes.size()) == static_cast<ssize_t>(bytes.size());
}

std::vector<uint8_t> CPtyPair::ReadFromMaster(size_t count, int timeoutMilliseconds)
{
    std::vector<uint8_t> bytes;
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMilliseconds);
    while (m_master >= 0 && bytes.size() < count)
    {
        // The time left is worked out anew each round, so a trickle of bytes cannot stretch the
        // wait past the deadline; whatever arrived until then is returned.
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(end - std::chrono::steady_clock::now()).count();
        pollfd entry{m_master, POLLIN, 0};
        if (left <= 0 || ::poll(&entry, 1, static_cast<int>(left)) <= 0)
        {
            break;
        }
        uint8_t buffer[256];
        const ssize_t got = ::read(m_master, buffer, std::min(sizeof(buffer), count - bytes.size()));
        if (got <= 0)
        {
            break;
        }
        bytes.insert(bytes.end(), buffer, buffer + got);
    }
    return bytes;
}

void CPtyPair::CloseMaster()
{
    if (m_master >= 0)
    {
        ::close(m_master);
        m_master = -1;
    }
}
