#include "drivers/handles/DvxRs232Hndl.h"

#include "core/log/Log.h"
#include "core/platform/DvxClock.h"
#include "core/platform/TimedScanCache.h"
#include "core/settings/SettingsKey.h"

// The kernel's termios2 (TCGETS2/TCSETS2) sets any baud rate, such as 14400, which has no B
// constant; it cannot be mixed with the C library's <termios.h> in one file.
#include <asm/termbits.h>
#include <sys/file.h>
#include <sys/ioctl.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <poll.h>
#include <set>
#include <unistd.h>

namespace
{
constexpr const char* kTtyClassDirectory = "/sys/class/tty";
constexpr const char* kSerialCommKey = "HARDWARE\\DEVICEMAP\\SERIALCOMM";
// The largest value name and value data a port entry may have.
constexpr size_t kMaxValueNameLength = 255;
constexpr size_t kMaxValueDataSize = 256;

struct SBaudRateCode
{
    uint32_t baudRate;
    unsigned int code;
};

// The speed code of each accepted rate: its B constant, or BOTHER with the rate given in full.
constexpr SBaudRateCode kBaudRateCodes[] = {
    {9600, B9600}, {14400, BOTHER}, {19200, B19200}, {38400, B38400}, {57600, B57600}, {115200, B115200},
};

bool GetLine(int device, termios2& line)
{
    return ::ioctl(device, TCGETS2, &line) == 0;
}

bool SetLine(int device, const termios2& line)
{
    return ::ioctl(device, TCSETS2, &line) == 0;
}

// The ports of the tty class that a driver serves (real serial ports; virtual consoles and
// pseudo-terminals have no device driver link).
std::vector<CStdStr> ScanSystemPorts()
{
    std::vector<CStdStr> names;
    std::error_code error;
    for (std::filesystem::directory_iterator entry(kTtyClassDirectory, error), end; !error && entry != end;
         entry.increment(error))
    {
        std::error_code linkError;
        if (std::filesystem::exists(entry->path() / "device" / "driver", linkError))
        {
            names.push_back(CStdStr("/dev/") + entry->path().filename().string());
        }
    }
    return names;
}

// The last scan of the tty class, shared by every handle: one open lists the ports once per
// interface of every protocol stack, and each scan stats every entry of the class.
CTimedScanCache<std::vector<CStdStr>>& LastSystemPortScan()
{
    static CTimedScanCache<std::vector<CStdStr>> scan(CDvxRs232HndlBase::kSystemPortScanLifetime);
    return scan;
}

// Adds the system's serial ports, from the last scan while it is younger than its lifetime.
void AddSystemPorts(std::set<CStdStr, CStdStrLess>& names)
{
    const std::vector<CStdStr> scanned = LastSystemPortScan().Get(kTtyClassDirectory, ScanSystemPorts);
    names.insert(scanned.begin(), scanned.end());
}

// Adds the data text of every string value of the SERIALCOMM key that fits the value buffers and
// does not start with a zero byte.
void AddRegisteredPorts(std::set<CStdStr, CStdStrLess>& names)
{
    const std::unique_ptr<CSettingsKey> key = CSettingsKey::Open(ESettingsHive::LocalMachine, kSerialCommKey, false);
    std::vector<CStdStr> valueNames;
    if (key == nullptr || !key->EnumerateValueNames(valueNames))
    {
        return;
    }
    for (const CStdStr& valueName : valueNames)
    {
        uint32_t type = 0;
        std::string data;
        if (valueName.size() > kMaxValueNameLength ||
            key->ReadValue(valueName, type, data) != CSettingsKey::EReadResult::Found ||
            type != CSettingsKey::kTypeString || data.size() > kMaxValueDataSize)
        {
            continue;
        }
        CStdStr name = data.substr(0, data.find('\0'));
        if (!name.empty())
        {
            names.insert(std::move(name));
        }
    }
}

// Waits until the descriptor is ready for the events or the time is up; the answer holds the
// events seen (0 at the time-out, POLLERR when waiting failed).
short WaitFor(int device, short events, uint32_t milliseconds)
{
    for (;;)
    {
        pollfd entry{device, events, 0};
        const int result = ::poll(&entry, 1, static_cast<int>(std::min<uint32_t>(milliseconds, INT32_MAX)));
        if (result >= 0)
        {
            return result == 0 ? 0 : entry.revents;
        }
        if (errno != EINTR)
        {
            return POLLERR;
        }
    }
}
}

CDvxRs232HndlDef::~CDvxRs232HndlDef() = default;

CDvxRs232HndlBase::SReadTimeouts CDvxRs232HndlBase::ComputeReadTimeouts(uint32_t timeout)
{
    SReadTimeouts timeouts;
    timeouts.interval = timeout <= 200 ? timeout : std::max<uint32_t>(timeout / 10, 200);
    timeouts.totalConstant = timeout;
    return timeouts;
}

void CDvxRs232HndlBase::ApplyPortModeFlags(SLineFlags& flags, uint16_t mode)
{
    flags.inputFlags &= ~static_cast<uint32_t>(IGNBRK | BRKINT | IGNPAR | PARMRK | INPCK | ISTRIP | INLCR | IGNCR |
                                                ICRNL | IUCLC | IXON | IXANY | IXOFF | IMAXBEL);
    flags.outputFlags &= ~static_cast<uint32_t>(OPOST);
    flags.localFlags &= ~static_cast<uint32_t>(ISIG | ICANON | XCASE | ECHO | ECHOE | ECHOK | ECHONL | IEXTEN);
    flags.controlFlags &= ~static_cast<uint32_t>(CSIZE | CSTOPB | PARENB | PARODD | CMSPAR | CRTSCTS);
    flags.controlFlags |= CS8 | CREAD | CLOCAL;
    if (mode == kModeEvenParity)
    {
        flags.controlFlags |= PARENB;
    }
}

CDvxRs232HndlBase::CDvxRs232HndlBase() = default;

CDvxRs232HndlBase::~CDvxRs232HndlBase()
{
    CloseDevice();
}

void CDvxRs232HndlBase::ForgetSystemPortScan()
{
    LastSystemPortScan().Forget();
}

bool CDvxRs232HndlBase::GetDeviceInfos(CRs232DeviceInfoList& list)
{
    std::set<CStdStr, CStdStrLess> names;
    AddSystemPorts(names);
    AddRegisteredPorts(names);
    for (const CStdStr& name : names)
    {
        list.push_back(std::make_unique<CRs232DeviceInfo>(name));
    }
    return true;
}

bool CDvxRs232HndlBase::OpenDevice(const CRs232DeviceInfo* record)
{
    CloseDevice();
    SetLastError(kNoError);
    if (record == nullptr)
    {
        return false;
    }
    const CStdStr& path = record->GetName();
    if (path.empty() || path.size() >= kMaxPortNameLength || path.find('\0') != std::string::npos)
    {
        return false;
    }
    const int device = ::open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (device < 0)
    {
        RefuseOpen(path, errno);
        return false;
    }
    // A port is used by one handle at a time: other openers fail on the lock, and the terminal's
    // exclusive mode keeps further opens out.
    if (!::isatty(device))
    {
        ::close(device);
        RefuseOpen(path, ENOTTY);
        return false;
    }
    if (::flock(device, LOCK_EX | LOCK_NB) != 0)
    {
        const int error = errno;
        ::close(device);
        RefuseOpen(path, error);
        return false;
    }
    ::ioctl(device, TIOCEXCL);
    m_device = device;
    m_configured = false;
    m_readTimeouts = SReadTimeouts();
    return true;
}

void CDvxRs232HndlBase::RefuseOpen(const CStdStr& path, int error)
{
    // Held: the exclusive mode of another opener (EBUSY) or its lock (EWOULDBLOCK).
    const bool held = error == EBUSY || error == EWOULDBLOCK;
    const bool denied = held || error == EACCES || error == EPERM;
    SetLastError(denied ? kAccessDenied : kNoError);
    Log(LogTypeError, CUserDefinedMessageLevel("Interface"),
        "RS232 port \"" + path + "\" cannot be opened: " +
            (held ? CStdStr("another process holds it") : CStdStr(std::strerror(error))));
}

CStdStr CDvxRs232HndlBase::DescribePortMap()
{
    const std::unique_ptr<CSettingsKey> key = CSettingsKey::Open(ESettingsHive::LocalMachine, kSerialCommKey, false);
    const std::string folder = key != nullptr ? key->GetDirectory()
                                              : CSettingsKey::GetRootPath() + "/HKLM/HARDWARE/DEVICEMAP/SERIALCOMM";
    return CStdStr("a pseudo-terminal is offered only when the serial port map (settings key \"HKLM\\") +
           kSerialCommKey + "\", folder \"" + folder + "\"" + (key != nullptr ? "" : ", which does not exist") +
           ") lists it";
}

bool CDvxRs232HndlBase::CloseDevice()
{
    if (m_device < 0)
    {
        return false;
    }
    const bool closed = ::close(m_device) == 0;
    m_device = -1;
    m_configured = false;
    return closed;
}

bool CDvxRs232HndlBase::SetPortSettings(uint32_t baudRate, uint32_t timeout, bool onlyIfChanged)
{
    if (m_device < 0)
    {
        return false;
    }
    // A port that has not been configured since it was opened gets every step, whatever the flag
    // says: a reopened port starts from the driver's defaults.
    const bool changeOnly = onlyIfChanged && m_configured;
    if (!changeOnly || timeout != m_timeout)
    {
        if (!SetTimeouts(timeout))
        {
            return false;
        }
        m_timeout = timeout;
    }
    if (!changeOnly && !SetPortMode(m_portMode))
    {
        return false;
    }
    if ((!changeOnly || baudRate != m_baudRate) && !SetBaudRate(baudRate))
    {
        return false;
    }
    if (!changeOnly)
    {
        if (!PurgeDevice())
        {
            return false;
        }
        m_configured = true;
    }
    return true;
}

bool CDvxRs232HndlBase::SetPortMode(uint16_t mode)
{
    m_portMode = mode;
    termios2 line{};
    if (m_device < 0 || !GetLine(m_device, line))
    {
        return false;
    }
    SLineFlags flags{line.c_iflag, line.c_oflag, line.c_cflag, line.c_lflag};
    ApplyPortModeFlags(flags, mode);
    line.c_iflag = flags.inputFlags;
    line.c_oflag = flags.outputFlags;
    line.c_cflag = flags.controlFlags;
    line.c_lflag = flags.localFlags;
    // Reads wait through poll, never inside the driver.
    line.c_cc[VMIN] = 0;
    line.c_cc[VTIME] = 0;
    if (!SetLine(m_device, line))
    {
        return false;
    }
    // DTR and RTS stay low; ports without modem lines (pseudo-terminals) refuse this, which does
    // not matter.
    const int lines = TIOCM_DTR | TIOCM_RTS;
    ::ioctl(m_device, TIOCMBIC, &lines);
    return true;
}

bool CDvxRs232HndlBase::SetTimeouts(uint32_t timeout)
{
    if (m_device < 0)
    {
        return false;
    }
    m_readTimeouts = ComputeReadTimeouts(timeout);
    return true;
}

bool CDvxRs232HndlBase::PurgeDevice()
{
    // What was written stays: the purge before a request would otherwise throw away the
    // acknowledge just written for the last answer, before it has left, and the device that waits
    // for it would lose step.
    return m_device >= 0 && ::ioctl(m_device, TCFLSH, TCIFLUSH) == 0;
}

bool CDvxRs232HndlBase::SetBaudRate(uint32_t baudRate)
{
    const auto* entry = std::find_if(std::begin(kBaudRateCodes), std::end(kBaudRateCodes),
                                     [baudRate](const SBaudRateCode& code) { return code.baudRate == baudRate; });
    termios2 line{};
    if (!GetLine(m_device, line) || entry == std::end(kBaudRateCodes))
    {
        return false;
    }
    // The input speed follows the output speed.
    line.c_cflag &= ~static_cast<tcflag_t>(CBAUD | (CBAUD << IBSHIFT));
    line.c_cflag |= entry->code;
    line.c_ispeed = baudRate;
    line.c_ospeed = baudRate;
    if (!SetLine(m_device, line))
    {
        return false;
    }
    m_baudRate = baudRate;
    return true;
}

bool CDvxRs232HndlBase::WriteBytes(const void* buffer, uint32_t count, uint32_t* written)
{
    if (written != nullptr)
    {
        *written = 0;
    }
    if (m_device < 0)
    {
        SetLastError(kPortNotOpen);
        return false;
    }
    if (written == nullptr || (buffer == nullptr && count > 0))
    {
        return false;
    }
    const auto* bytes = static_cast<const uint8_t*>(buffer);
    while (*written < count)
    {
        const ssize_t result = ::write(m_device, bytes + *written, count - *written);
        if (result > 0)
        {
            *written += static_cast<uint32_t>(result);
            continue;
        }
        if (result < 0 && errno == EINTR)
        {
            continue;
        }
        // The port takes nothing now: wait for room, but not for ever. A port whose peer has gone
        // reports an error or a hang-up.
        if (result < 0 && errno != EAGAIN)
        {
            return false;
        }
        const short events = WaitFor(m_device, POLLOUT, kWriteStallTimeout);
        if ((events & POLLOUT) == 0)
        {
            return false;
        }
    }
    return true;
}

bool CDvxRs232HndlBase::ReadBytes(void* buffer, uint32_t minimum, uint32_t maximum, uint32_t* read)
{
    if (read != nullptr)
    {
        *read = 0;
    }
    if (m_device < 0 || read == nullptr || (buffer == nullptr && maximum > 0) || minimum > maximum)
    {
        return false;
    }
    SetLastError(kNoError);
    auto* bytes = static_cast<uint8_t*>(buffer);
    const uint64_t start = CDvxClock::NowMilliseconds();
    // The first wait begins as the clock was read for the start.
    bool waited = false;
    while (*read < minimum)
    {
        // Until the first byte only the total time-out counts; after a byte also the gap to the
        // next one.
        const uint64_t elapsed = waited ? CDvxClock::NowMilliseconds() - start : 0;
        waited = true;
        uint32_t wait = elapsed >= m_readTimeouts.totalConstant
                            ? 0
                            : static_cast<uint32_t>(m_readTimeouts.totalConstant - elapsed);
        if (*read > 0 && m_readTimeouts.interval > 0)
        {
            wait = std::min(wait, m_readTimeouts.interval);
        }
        const short events = WaitFor(m_device, POLLIN, wait);
        if (events == 0)
        {
            return false;
        }
        if ((events & POLLIN) == 0)
        {
            // Error or hang-up without data: the port has gone.
            SetLastError(kPortNotOpen);
            return false;
        }
        const ssize_t result = ::read(m_device, bytes + *read, maximum - *read);
        if (result > 0)
        {
            *read += static_cast<uint32_t>(result);
        }
        else if (result == 0 || (errno != EINTR && errno != EAGAIN))
        {
            // End of file or an I/O error: the peer of the port has gone.
            SetLastError(kPortNotOpen);
            return false;
        }
    }
    return true;
}

CDvxRs232Hndl::~CDvxRs232Hndl() = default;
