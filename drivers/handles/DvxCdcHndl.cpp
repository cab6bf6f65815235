/*
 * Drives a tty node through termios2 and non-blocking system calls. OpenDevice sets the line raw
 * and has to succeed before the other operations can work. Reads and writes both run through
 * Transfer, which tries the call first and waits in poll only when nothing moved. Two states
 * outlive a call: the bytes read ahead, which a later read gets first, and whether the last
 * transfer was a write, which makes the next read wait before it tries.
 */
#include "drivers/handles/DvxCdcHndl.h"

#include "core/platform/DvxClock.h"
#include "drivers/usb/HidDeviceInfo.h"

// The kernel's termios2 sets any baud rate the port driver takes.
#include <asm/termbits.h>
#include <sys/ioctl.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

namespace
{
struct SSpeedCode
{
    uint32_t baudrate;
    tcflag_t code;
};
constexpr SSpeedCode kSpeedCodes[] = {
    {9600, B9600},       {19200, B19200},     {38400, B38400},     {57600, B57600},     {115200, B115200},
    {230400, B230400},   {460800, B460800},   {500000, B500000},   {576000, B576000},   {921600, B921600},
    {1000000, B1000000}, {1152000, B1152000}, {1500000, B1500000}, {2000000, B2000000}, {3000000, B3000000},
};
} // namespace

bool CDvxCdcHndlBase::OpenDevice(const CUsbDeviceInfo& record)
{
    CloseDevice();
    // Bytes kept from an earlier device must not be handed out as the new one's.
    m_readAheadFirst = m_readAheadEnd = 0;
    const CStdStr& path = record.GetDevicePath();
    if (path.empty())
    {
        return Fail(ENOENT);
    }
    // O_NONBLOCK keeps the open from waiting for a carrier and leaves the waiting to poll;
    // O_NOCTTY keeps the tty from becoming the process's controlling terminal.
    m_fd = ::open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    termios2 line{};
    if (m_fd < 0 || ::ioctl(m_fd, TCGETS2, &line) != 0)
    {
        // Saved first, since closing may change errno.
        const int cause = errno;
        CloseDevice();
        return Fail(cause);
    }
    line.c_iflag = 0;
    line.c_oflag = 0;
    line.c_lflag = 0;
    // Only the speed bits survive, so parity, a second stop bit and hardware flow control go off;
    // CLOCAL ignores the modem lines.
    line.c_cflag = (line.c_cflag & (CBAUD | (CBAUD << IBSHIFT))) | CS8 | CREAD | CLOCAL;
    // With both at 0 a read returns at once, also with nothing there.
    line.c_cc[VMIN] = 0;
    line.c_cc[VTIME] = 0;
    if (::ioctl(m_fd, TCSETS2, &line) != 0)
    {
        const int cause = errno;
        CloseDevice();
        return Fail(cause);
    }
    m_lastError = 0;
    return true;
}

bool CDvxCdcHndlBase::PurgeDevice()
{
    // As on a serial port, what was written (an acknowledge the device waits for) still goes out.
    m_readAheadFirst = m_readAheadEnd = 0;
    return IsDeviceOpen() && (::ioctl(m_fd, TCFLSH, TCIFLUSH) == 0 || Fail());
}

bool CDvxCdcHndlBase::ReadBytes(uint8_t* buffer, uint32_t minimum, uint32_t maximum, uint32_t* read,
                                uint32_t milliseconds)
{
    // A minimum above the maximum would leave the loop asking for 0 bytes until the time is up; 10
    // and 4 become 4 and 4.
    return Transfer(buffer, nullptr, std::min(minimum, maximum), maximum, read, milliseconds);
}

bool CDvxCdcHndlBase::WriteBytes(const uint8_t* buffer, uint32_t count, uint32_t* written, uint32_t milliseconds)
{
    return Transfer(nullptr, buffer, count, count, written, milliseconds);
}

// The buffer that is not null picks the direction. On a failure or a time-out the count in done
// still tells how far the transfer got.
bool CDvxCdcHndlBase::Transfer(uint8_t* readBuffer, const uint8_t* writeBuffer, uint32_t minimum, uint32_t count,
                               uint32_t* done, uint32_t milliseconds)
{
    uint32_t moved = 0;
    if (done != nullptr)
    {
        *done = 0;
    }
    if (!IsDeviceOpen() || (readBuffer == nullptr && writeBuffer == nullptr))
    {
        return Fail(EBADF);
    }
    // The time runs from the first wait: what moves at once needs no reading of the clock.
    bool waited = false;
    uint32_t start = 0;
    // The first read after a write waits before it tries: the device has not answered yet.
    bool waitFirst = readBuffer != nullptr && m_wroteLast && milliseconds > 0;
    // Changed only after waitFirst has used the old value.
    m_wroteLast = readBuffer == nullptr;
    while (moved < minimum)
    {
        // What the read buffer kept was on the line before: it comes first, without a wait.
        const bool kept = readBuffer != nullptr && m_readAheadFirst < m_readAheadEnd;
        // For example, a read of exactly 2 bytes while 10 are on the line takes all 10 into the
        // buffer, hands out 2 and keeps 8 for the next read.
        const ssize_t result = kept        ? static_cast<ssize_t>(TakeReadAhead(readBuffer + moved, count - moved))
                               : waitFirst ? 0
                               : readBuffer != nullptr ? ReadLine(readBuffer + moved, count - moved)
                                                       : ::write(m_fd, writeBuffer + moved, count - moved);
        waitFirst = false;
        if (result > 0)
        {
            moved += static_cast<uint32_t>(result);
            if (done != nullptr)
            {
                *done = moved;
            }
            continue;
        }
        // Nothing moved (0), EAGAIN and EINTR all lead to the wait below; errno is looked at only
        // after a negative result.
        if (result < 0 && errno != EAGAIN && errno != EINTR)
        {
            return Fail();
        }
        const uint32_t elapsed = waited ? CDvxClock::TicksSince(start) : 0;
        if (!waited)
        {
            start = CDvxClock::GetTickCount();
            waited = true;
        }
        // With 0 milliseconds the first pass ends here, after one try.
        if (elapsed >= milliseconds)
        {
            return Fail(ETIMEDOUT);
        }
        pollfd ready = {m_fd, static_cast<short>(readBuffer != nullptr ? POLLIN : POLLOUT), 0};
        // Each wait gets only the time left, such as 70 of 100 ms after 30. The cap keeps the int
        // from turning negative, which poll takes as no time limit. Its answer is not needed: the
        // loop tries again and then checks the time.
        if (::poll(&ready, 1, static_cast<int>(std::min<uint32_t>(milliseconds - elapsed, INT32_MAX))) < 0 &&
            errno != EINTR)
        {
            return Fail();
        }
    }
    // This matters for a minimum of 0, where the loop did not run: such a read gives only what was
    // kept, without a system call.
    if (readBuffer != nullptr && moved < count)
    {
        moved += TakeReadAhead(readBuffer + moved, count - moved);
        if (done != nullptr)
        {
            *done = moved;
        }
    }
    return true;
}

ssize_t CDvxCdcHndlBase::ReadLine(uint8_t* buffer, uint32_t count)
{
    // Transfer comes here only when no kept bytes are left, so reading past the buffer or
    // refilling it from the start loses nothing and keeps the order.
    if (count >= kReadAheadSize)
    {
        return ::read(m_fd, buffer, count);
    }
    const ssize_t result = ::read(m_fd, m_readAhead.data(), m_readAhead.size());
    if (result <= 0)
    {
        return result;
    }
    m_readAheadFirst = 0;
    m_readAheadEnd = static_cast<uint32_t>(result);
    return static_cast<ssize_t>(TakeReadAhead(buffer, count));
}

uint32_t CDvxCdcHndlBase::TakeReadAhead(uint8_t* buffer, uint32_t count)
{
    const uint32_t taken = std::min(count, m_readAheadEnd - m_readAheadFirst);
    std::memcpy(buffer, m_readAhead.data() + m_readAheadFirst, taken);
    m_readAheadFirst += taken;
    return taken;
}

bool CDvxCdcHndlBase::SetBaudrate(uint32_t baudrate)
{
    termios2 line{};
    if (!IsDeviceOpen() || ::ioctl(m_fd, TCGETS2, &line) != 0)
    {
        return Fail(EBADF);
    }
    // A rate with a speed code of its own is set by it, any other in full.
    const auto* standard = std::find_if(std::begin(kSpeedCodes), std::end(kSpeedCodes),
                                        [baudrate](const SSpeedCode& code) { return code.baudrate == baudrate; });
    const tcflag_t code = standard != std::end(kSpeedCodes) ? standard->code : BOTHER;
    // Output and input speed have separate fields, the input one shifted by IBSHIFT; old bits in
    // either would mix with the new code.
    line.c_cflag &= ~static_cast<tcflag_t>(CBAUD | (CBAUD << IBSHIFT));
    line.c_cflag |= code | (code << IBSHIFT);
    // The kernel takes the rate from these numbers when the code is BOTHER: 250000 is not in the
    // table and is set this way.
    line.c_ispeed = baudrate;
    line.c_ospeed = baudrate;
    return ::ioctl(m_fd, TCSETS2, &line) == 0 || Fail();
}

std::unique_ptr<CUsbDeviceInfo> CDvxCdcHndlBase::CreateRecord() const
{
    return std::make_unique<CCdcDeviceInfo>();
}
