/*
 * Opens a HID device, learns its report lengths from the report descriptor and moves whole reports
 * without blocking. OpenDevice picks the socket or the hidraw route by the type of the node, and
 * both routes leave an open m_fd and the raw descriptor for the parser. StartRead and StartWrite
 * record one transfer in m_pending and try it at once through Complete; while that ends with
 * kIoPending, the caller uses WaitForIo and GetTransferResult, or gives up with CancelTransfer.
 * Only one transfer is held, so a new start replaces the one before it.
 */
#include "drivers/handles/DvxHidHndl.h"

#include "drivers/handles/HidReportDescriptor.h"
#include "drivers/usb/HidDeviceInfo.h"

#include <cstring>
#include <fcntl.h>
#include <linux/hidraw.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

namespace
{
// The largest report descriptor the kernel hands out.
constexpr size_t kMaxDescriptorSize = HID_MAX_DESCRIPTOR_SIZE;
}

bool CDvxHidHndlBase::OpenDevice(const CUsbDeviceInfo& record)
{
    // The state of an earlier device goes first, so that a failed open leaves no transfer pending
    // and both report lengths at 0.
    CloseDevice();
    m_pending = ETransfer::None;
    m_inputLength = 0;
    m_outputLength = 0;
    const CStdStr& path = record.GetDevicePath();
    struct stat status{};
    if (path.empty() || ::stat(path.c_str(), &status) != 0)
    {
        return path.empty() ? Fail(ENOENT) : Fail();
    }
    m_isSocket = S_ISSOCK(status.st_mode);
    std::vector<uint8_t> descriptor;
    if (!(m_isSocket ? OpenSocket(path, descriptor) : OpenHidraw(path, descriptor)))
    {
        CloseDevice();
        return false;
    }
    SHidReportLengths lengths;
    if (!ParseHidReportDescriptor(descriptor.data(), descriptor.size(), lengths))
    {
        CloseDevice();
        return Fail(EINVAL);
    }
    m_numbered = lengths.numbered;
    m_inputLength = lengths.inputLength;
    m_outputLength = lengths.outputLength;
    m_lastError = 0;
    return true;
}

bool CDvxHidHndlBase::OpenSocket(const CStdStr& path, std::vector<uint8_t>& descriptor)
{
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    // The path must leave room for its terminating zero, which the zeroed address supplies because
    // memcpy copies the characters alone.
    if (path.size() >= sizeof(address.sun_path))
    {
        return Fail(ENAMETOOLONG);
    }
    std::memcpy(address.sun_path, path.c_str(), path.size());
    m_fd = ::socket(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0);
    // The socket turns non-blocking only after connect, which may therefore wait until the
    // connection is made.
    if (m_fd < 0 || ::connect(m_fd, reinterpret_cast<const sockaddr*>(&address), sizeof(address)) != 0 ||
        ::fcntl(m_fd, F_SETFL, O_NONBLOCK) != 0)
    {
        return Fail();
    }
    pollfd arrival = {m_fd, POLLIN, 0};
    if (::poll(&arrival, 1, kDescriptorTimeout) <= 0)
    {
        return Fail(ETIMEDOUT);
    }
    descriptor.resize(kMaxDescriptorSize);
    const ssize_t received = ::recv(m_fd, descriptor.data(), descriptor.size(), MSG_DONTWAIT);
    if (received <= 0)
    {
        // Zero bytes mean that the peer closed before it sent a descriptor.
        return received == 0 ? Fail(ENODEV) : Fail();
    }
    descriptor.resize(static_cast<size_t>(received));
    return true;
}

bool CDvxHidHndlBase::OpenHidraw(const CStdStr& path, std::vector<uint8_t>& descriptor)
{
    m_fd = ::open(path.c_str(), O_RDWR | O_NONBLOCK | O_CLOEXEC);
    int size = 0;
    if (m_fd < 0 || ::ioctl(m_fd, HIDIOCGRDESCSIZE, &size) != 0)
    {
        return Fail();
    }
    hidraw_report_descriptor report{};
    // HIDIOCGRDESC takes the wanted size from this field, and the clamp keeps it within the fixed
    // array of the structure.
    report.size = static_cast<uint32_t>(std::min<int>(std::max(size, 0), static_cast<int>(kMaxDescriptorSize)));
    if (::ioctl(m_fd, HIDIOCGRDESC, &report) != 0)
    {
        return Fail();
    }
    descriptor.assign(report.value, report.value + report.size);
    return true;
}

// The hidraw read does not block because OpenHidraw opened the node with O_NONBLOCK; the socket
// asks for the same on each call.
ssize_t CDvxHidHndlBase::ReceiveReport(uint8_t* buffer, size_t count)
{
    const ssize_t received = m_isSocket ? ::recv(m_fd, buffer, count, MSG_DONTWAIT) : ::read(m_fd, buffer, count);
    if (received == 0 && m_isSocket)
    {
        // The device hung up: as a hidraw node of an unplugged device.
        errno = ENODEV;
        return -1;
    }
    return received;
}

bool CDvxHidHndlBase::FlushQueue()
{
    if (!IsDeviceOpen())
    {
        return Fail(EBADF);
    }
    uint8_t scratch[kMaxDescriptorSize];
    // The loop ends at the first failed receive, normally EAGAIN on an empty queue. The limit
    // keeps a device that sends without pause from holding the caller here.
    for (int dropped = 0; dropped < kMaxFlushedReports && ReceiveReport(scratch, sizeof(scratch)) >= 0; ++dropped)
    {
    }
    return true;
}

uint32_t CDvxHidHndlBase::WaitForIo(uint32_t milliseconds)
{
    if (m_pending == ETransfer::None || !IsDeviceOpen())
    {
        return kWaitAbandoned;
    }
    pollfd ready = {m_fd, static_cast<short>(m_pending == ETransfer::Read ? POLLIN : POLLOUT), 0};
    // A negative time-out would make poll wait for ever, so large values are capped: 0xFFFFFFFF
    // becomes 2147483647 ms, not -1.
    const int result = ::poll(&ready, 1, static_cast<int>(std::min<uint32_t>(milliseconds, INT32_MAX)));
    if (result > 0)
    {
        // An error or a hang-up is signalled too: completing the transfer tells it.
        return kWaitSignalled;
    }
    // A signal can end the wait early, so kWaitTimeout does not prove that the full time has
    // passed.
    if (result == 0 || errno == EINTR)
    {
        return kWaitTimeout;
    }
    Fail();
    return kWaitFailed;
}

bool CDvxHidHndlBase::StartRead(uint8_t* buffer, uint32_t count, uint32_t* transferred)
{
    if (!IsDeviceOpen() || buffer == nullptr || count == 0)
    {
        return Fail(!IsDeviceOpen() ? EBADF : EINVAL);
    }
    m_pending = ETransfer::Read;
    // Only the pointer is kept: the buffer must stay valid until the transfer completes or is
    // cancelled.
    m_readBuffer = buffer;
    m_count = count;
    return Complete(transferred);
}

bool CDvxHidHndlBase::StartWrite(const uint8_t* buffer, uint32_t count, uint32_t* transferred)
{
    if (!IsDeviceOpen() || buffer == nullptr || count == 0)
    {
        return Fail(!IsDeviceOpen() ? EBADF : EINVAL);
    }
    m_pending = ETransfer::Write;
    // The report is copied, so the caller may reuse its buffer even while the write is pending.
    m_writeReport.assign(buffer, buffer + count);
    m_count = count;
    return Complete(transferred);
}

bool CDvxHidHndlBase::GetTransferResult(uint32_t* transferred)
{
    if (m_pending == ETransfer::None || !IsDeviceOpen())
    {
        return Fail(EINVAL);
    }
    return Complete(transferred);
}

bool CDvxHidHndlBase::CancelTransfer()
{
    if (!IsDeviceOpen())
    {
        return Fail(EBADF);
    }
    // A pending transfer exists only in these members, since each try is non-blocking; forgetting
    // them is the whole cancellation.
    m_pending = ETransfer::None;
    m_readBuffer = nullptr;
    return true;
}

std::unique_ptr<CUsbDeviceInfo> CDvxHidHndlBase::CreateRecord() const
{
    return std::make_unique<CHidDeviceInfo>();
}

bool CDvxHidHndlBase::Complete(uint32_t* transferred)
{
    ssize_t moved = 0;
    if (m_pending == ETransfer::Read)
    {
        // Unnumbered reports come without their id byte: 0 goes in front.
        const size_t offset = m_numbered ? 0 : 1;
        // There must be room for at least one byte after the added id. With unnumbered reports a
        // count of 65 receives up to 64 bytes from index 1 and reports up to 65; a count of 1 is
        // refused.
        if (m_count <= offset)
        {
            m_pending = ETransfer::None;
            return Fail(EINVAL);
        }
        moved = ReceiveReport(m_readBuffer + offset, m_count - offset);
        if (moved >= 0 && offset == 1)
        {
            m_readBuffer[0] = 0;
            ++moved;
        }
    }
    else
    {
        // MSG_NOSIGNAL turns a write to a closed socket into an error instead of a SIGPIPE that
        // could end the process.
        moved = m_isSocket ? ::send(m_fd, m_writeReport.data(), m_writeReport.size(), MSG_DONTWAIT | MSG_NOSIGNAL)
                           : ::write(m_fd, m_writeReport.data(), m_writeReport.size());
    }
    // m_pending and the buffers stay as they are here, so that GetTransferResult can try the same
    // transfer again.
    if (moved < 0 && (errno == EAGAIN || errno == EWOULDBLOCK))
    {
        return Fail(kIoPending);
    }
    m_pending = ETransfer::None;
    m_readBuffer = nullptr;
    if (moved < 0)
    {
        return Fail();
    }
    if (transferred != nullptr)
    {
        *transferred = static_cast<uint32_t>(moved);
    }
    return true;
}
