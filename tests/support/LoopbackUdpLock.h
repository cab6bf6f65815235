// For tests that use UDP port 34980 on the loopback adapter: only one socket may be bound there.
// A test process on a network of its own (CPrivateNetwork) has the port to itself, and its tests run
// one after the other; where the process shares the machine's network, such tests, in every test
// program and process of the machine, take turns: the object holds an exclusive flock of a lock file
// in /tmp for its lifetime, waiting a bounded time for it.
#pragma once

#include "tests/support/PrivateNetwork.h"

#include <chrono>
#include <fcntl.h>
#include <sys/file.h>
#include <thread>
#include <unistd.h>

class CLoopbackUdpLock
{
public:
    static constexpr const char* kPath = "/tmp/zelto-loopback-udp-34980.lock";

    explicit CLoopbackUdpLock(std::chrono::seconds bound = std::chrono::seconds(90))
    {
        if (CPrivateNetwork::IsEntered())
        {
            m_locked = true;
            return;
        }
        m_fd = ::open(kPath, O_RDWR | O_CREAT | O_CLOEXEC, 0666);
        const auto deadline = std::chrono::steady_clock::now() + bound;
        while (m_fd >= 0 && ::flock(m_fd, LOCK_EX | LOCK_NB) != 0)
        {
            if (std::chrono::steady_clock::now() >= deadline)
            {
                ::close(m_fd);
                m_fd = -1;
                return;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        m_locked = m_fd >= 0;
    }
    ~CLoopbackUdpLock()
    {
        if (m_fd >= 0)
        {
            ::close(m_fd);
        }
    }
    CLoopbackUdpLock(const CLoopbackUdpLock&) = delete;
    CLoopbackUdpLock& operator=(const CLoopbackUdpLock&) = delete;

    bool IsLocked() const { return m_locked; }

private:
    int m_fd = -1;
    bool m_locked = false;
};
