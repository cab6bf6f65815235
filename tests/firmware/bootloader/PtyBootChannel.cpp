/*
 * Moves the client's bytes over a raw, non-blocking terminal. The constructor opens and configures
 * the line; reads and writes then pass on what the descriptor takes at once and poll for the rest,
 * until the whole count is through or the time-out has run down.
 */
#include "tests/firmware/bootloader/PtyBootChannel.h"

#include "core/platform/DvxClock.h"

#include <cerrno>
#include <fcntl.h>
#include <poll.h>
#include <termios.h>
#include <unistd.h>

CPtyBootChannel::CPtyBootChannel(const std::string& path)
{
    m_fd = open(path.c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC | O_NONBLOCK);
    termios settings = {};
    if (m_fd >= 0 && tcgetattr(m_fd, &settings) == 0)
    {
        cfmakeraw(&settings);
        tcsetattr(m_fd, TCSANOW, &settings);
    }
}

CPtyBootChannel::~CPtyBootChannel()
{
    if (m_fd >= 0)
    {
        close(m_fd);
    }
}

int CPtyBootChannel::ReadData(void* buffer, uint32_t count, uint32_t*)
{
    auto* bytes = static_cast<uint8_t*>(buffer);
    // One deadline covers the whole call, so bytes that trickle in do not extend it.
    const uint64_t end = CDvxClock::NowMilliseconds() + m_timeout;
    uint32_t done = 0;
    while (done < count)
    {
        const ssize_t got = read(m_fd, bytes + done, count - done);
        if (got > 0)
        {
            done += static_cast<uint32_t>(got);
            continue;
        }
        // EAGAIN (nothing there yet) and EINTR go on to the poll; other errors end the read.
        if (got < 0 && errno != EAGAIN && errno != EINTR)
        {
            return 0;
        }
        const uint64_t now = CDvxClock::NowMilliseconds();
        pollfd wait = {m_fd, POLLIN, 0};
        // The deadline is tested first, since end - now is unsigned and would wrap. A hang-up can
        // wake the poll without POLLIN, and then the read fails.
        if (now >= end || poll(&wait, 1, static_cast<int>(end - now)) <= 0 || (wait.revents & POLLIN) == 0)
        {
            return 0;
        }
    }
    return 1;
}

int CPtyBootChannel::WriteData(const void* buffer, uint32_t count, uint32_t*)
{
    const auto* bytes = static_cast<const uint8_t*>(buffer);
    const uint64_t end = CDvxClock::NowMilliseconds() + m_timeout;
    uint32_t done = 0;
    while (done < count)
    {
        const ssize_t put = write(m_fd, bytes + done, count - done);
        if (put > 0)
        {
            done += static_cast<uint32_t>(put);
            continue;
        }
        pollfd wait = {m_fd, POLLOUT, 0};
        const uint64_t now = CDvxClock::NowMilliseconds();
        if ((put < 0 && errno != EAGAIN && errno != EINTR) || now >= end ||
            poll(&wait, 1, static_cast<int>(end - now)) <= 0)
        {
            return 0;
        }
    }
    return 1;
}
