/*
 * Plays a serial device against the host code, following a list of steps that each hold a reply to
 * what the host writes. The scripted link does this without a thread or real waiting: Write queues
 * the step's reply with a due time, and Read moves a manual clock on until enough bytes have
 * arrived. The pseudo-terminal link uses a real CInterfaceManager, with a peer thread at the
 * master end in real time. A test calls Play, runs commands through ExecuteOnLink, then calls Stop
 * for the bytes the host wrote. The remaining helpers fetch parameter bytes and compute a
 * reference checksum.
 */
#include "SerialTestLink.h"

#include "core/error/ErrorCodes.h"
#include "core/settings/SettingsKey.h"
#include "core/settings/TemporarySettingsRoot.h"
#include "interface/Command_I_IPC.h"
#include "interface/Command_I_USB.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <thread>

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <termios.h>
#include <unistd.h>

namespace
{
constexpr uint32_t kWriteData = 1;
constexpr uint32_t kReadData = 2;

// Gives each manager in the process a key of its own, starting with 0x51A10001; atomic, so threads
// may ask at once.
int32_t NextInstanceKey()
{
    static std::atomic<int32_t> key{0x51A10000};
    return ++key;
}

// Only marks the command as failed; the caller still has to return false itself.
void Fail(CCommandRoot& command, uint32_t code)
{
    CErrorInfo errorInfo;
    errorInfo.SetError(code);
    command.SetResult(0, &errorInfo);
}

class CScriptedLink : public CSerialTestLink
{
public:
    bool IsReady() const override { return true; }
    void Play(std::vector<SDeviceStep> steps, std::vector<uint8_t> noise) override
    {
        m_manager.Play(std::move(steps), std::move(noise));
    }
    // There is no thread to end: this only hands out the writes since the last Play, and the
    // script stays in place.
    std::vector<std::vector<uint8_t>> Stop() override { return m_manager.m_writes; }
    CInterfaceManager* GetManager() override { return &m_manager; }
    uint32_t GetHandle() const override { return CScriptedInterfaceManager::kHandle; }
    // The manager has put its manual clock into CDvxClock, so this is scripted time and moves only
    // when that clock is advanced.
    uint64_t Now() const override { return CDvxClock::NowMilliseconds(); }

private:
    CScriptedInterfaceManager m_manager;
};

// The device end of a pseudo-terminal whose slave is registered as a serial port and opened
// through the RS232 route.
class CPtyLink : public CSerialTestLink
{
public:
    // Each failure on the way leaves m_handle at 0, which IsReady reports; a test has to check
    // that before it plays.
    CPtyLink()
        : m_manager(NextInstanceKey())
    {
        char name[256] = {};
        if (::openpty(&m_master, &m_slave, name, nullptr, nullptr) != 0)
        {
            return;
        }
        ::fcntl(m_master, F_SETFL, ::fcntl(m_master, F_GETFL) | O_NONBLOCK);
        const auto key = CSettingsKey::Open(ESettingsHive::LocalMachine, "HARDWARE\\DEVICEMAP\\SERIALCOMM", true);
        CErrorInfo errorInfo;
        // The string value is stored with its terminating zero, and before the interface is added.
        if (key == nullptr || !key->WriteValue("\\Device\\Pty0", CSettingsKey::kTypeString, std::string(name) + '\0') ||
            !m_manager.AddInterface("RS232", &errorInfo))
        {
            return;
        }
        m_handle = m_manager.OpenInterfacePort("RS232", name, &errorInfo);
        // A port that refuses its settings counts as not ready. It is still open in the manager,
        // and CloseAllPorts in the destructor closes it.
        if (m_handle != 0 && !m_manager.SetPortSettings(m_handle, 115200, kPortTimeout, false, &errorInfo))
        {
            m_handle = 0;
        }
    }

    ~CPtyLink() override
    {
        // The peer must be joined first: it uses m_master, and destroying a joinable std::thread
        // ends the program.
        Stop();
        m_manager.CloseAllPorts(nullptr);
        ::close(m_master);
        ::close(m_slave);
    }

    bool IsReady() const override { return m_handle != 0; }

    void Play(std::vector<SDeviceStep> steps, std::vector<uint8_t> noise) override
    {
        // Ends the play before this one. Assigning to m_peer while it is joinable would end the
        // program, and the peer fills m_recorded without a lock.
        Stop();
        // Each play starts on a quiet line: what either side left unread goes.
        ::tcflush(m_slave, TCIOFLUSH);
        uint8_t drain[256];
        // The master is non-blocking, so read returns -1 once nothing is left and the loop ends.
        while (::read(m_master, drain, sizeof(drain)) > 0)
        {
        }
        m_recorded.clear();
        m_stop = false;
        m_stepsDone = false;
        m_peer = std::thread([this, steps = std::move(steps), noise = std::move(noise)] {
            for (const SDeviceStep& step : steps)
            {
                // Each step that starts adds one entry, even an incomplete one, so a test can see
                // how far the host got.
                m_recorded.push_back(ReadMaster(step.expect));
                // A short read means time ran out or Stop was called. The remaining steps are
                // dropped without entries, but the noise still follows.
                if (m_recorded.back().size() != step.expect)
                {
                    break;
                }
                WriteMaster(step.reply);
            }
            // Set before the noise starts, because the noise goes on until m_stop and Stop would
            // otherwise wait out its full limit.
            m_stepsDone = true;
            while (!noise.empty() && !m_stop)
            {
                WriteMaster(noise);
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            }
        });
    }

    std::vector<std::vector<uint8_t>> Stop() override
    {
        // The host may have written its last bytes just now: let the peer read what its steps
        // expect (each read is bounded) before it is told to stop.
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(3);
        // Three seconds outlast the two-second limit of one read, so a step that waits in vain
        // ends by itself first. Without a running peer the loop is skipped.
        while (m_peer.joinable() && !m_stepsDone && std::chrono::steady_clock::now() < end)
        {
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        // Also ends the loops in ReadMaster and WriteMaster, so the join below does not wait long.
        m_stop = true;
        if (m_peer.joinable())
        {
            m_peer.join();
        }
        // With the peer joined nobody else touches the list. A second Stop returns the same
        // entries again.
        return m_recorded;
    }

    CInterfaceManager* GetManager() override { return &m_manager; }
    uint32_t GetHandle() const override { return m_handle; }
    uint64_t Now() const override { return CDvxClock::NowMilliseconds(); }

private:
    // Waits at most two seconds, or until Stop, for the bytes.
    std::vector<uint8_t> ReadMaster(size_t count)
    {
        std::vector<uint8_t> bytes;
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(2);
        while (bytes.size() < count && !m_stop && std::chrono::steady_clock::now() < end)
        {
            pollfd entry{m_master, POLLIN, 0};
            // The short poll lets the loop look at m_stop and the deadline about every 10 ms.
            if (::poll(&entry, 1, 10) <= 0)
            {
                continue;
            }
            uint8_t buffer[256];
            // Asks for no more than is missing, so bytes meant for the next step stay in the line:
            // with 4 of 10 bytes read, at most 6 are taken.
            const ssize_t got = ::read(m_master, buffer, std::min(sizeof(buffer), count - bytes.size()));
            if (got > 0)
            {
                bytes.insert(bytes.end(), buffer, buffer + got);
            }
        }
        return bytes;
    }

    void WriteMaster(const std::vector<uint8_t>& bytes)
    {
        size_t sent = 0;
        while (sent < bytes.size() && !m_stop)
        {
            const ssize_t put = ::write(m_master, bytes.data() + sent, bytes.size() - sent);
            // The line may take only part of the bytes; the next round goes on from there.
            if (put > 0)
            {
                sent += static_cast<size_t>(put);
                continue;
            }
            // A full line (nobody reads the slave) takes nothing: drop what the host wrote
            // meanwhile and try again shortly.
            uint8_t drain[256];
            // Bytes dropped here do not appear in m_recorded.
            while (::read(m_master, drain, sizeof(drain)) > 0)
            {
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    }

    // Declared before m_manager, so it exists before the manager is built and outlives it.
    CTemporarySettingsRoot m_settingsRoot;
    CInterfaceManager m_manager;
    int m_master = -1;
    int m_slave = -1;
    uint32_t m_handle = 0;
    std::thread m_peer;
    std::atomic<bool> m_stop{false};
    std::atomic<bool> m_stepsDone{false};
    // Belongs to the peer while it runs; other threads may touch it only after the join.
    std::vector<std::vector<uint8_t>> m_recorded;
};
}

std::unique_ptr<CSerialTestLink> MakeSerialTestLink(ELinkKind kind)
{
    if (kind == ELinkKind::Scripted)
    {
        return std::make_unique<CScriptedLink>();
    }
    return std::make_unique<CPtyLink>();
}

const char* GetLinkName(ELinkKind kind)
{
    return kind == ELinkKind::Scripted ? "Scripted" : "Rs232Pty";
}

CScriptedInterfaceManager::CScriptedInterfaceManager()
    : CInterfaceManager(NextInstanceKey())
{
    // The clock is replaced for the whole process, so only one scripted manager should live at a
    // time.
    CDvxClock::Replace(&m_clock);
}

CScriptedInterfaceManager::~CScriptedInterfaceManager()
{
    CDvxClock::Replace(nullptr);
}

// Starts a new script on an empty line. The clock, the recorded read requests, the reset count and
// the failure switches keep their values from before.
void CScriptedInterfaceManager::Play(std::vector<SDeviceStep> steps, std::vector<uint8_t> noise)
{
    m_steps.assign(steps.begin(), steps.end());
    m_noise = std::move(noise);
    m_noisePosition = 0;
    m_pending.clear();
    m_onTheWay.clear();
    m_writes.clear();
}

bool CScriptedInterfaceManager::ExecuteCommand(CCommandRoot* command, uint32_t handle, uintptr_t)
{
    if (command == nullptr || command->GetLayer() != Layer::Interface || handle != kHandle)
    {
        return false;
    }
    const CLayerParameterStack* stack = command->GetLayerParameterStack();
    // Noted before the command id is looked at, so a command refused below leaves its traces too.
    m_lastOwner = stack->GetLockOwner();
    m_lastSetCount = stack->GetSetCount();
    m_lastFirstLayer = stack->IsEmpty() ? 0 : stack->GetSet(0)->GetLayer();
    // The serial, USB and IPC ids share this switch, so one script serves all three kinds of
    // gateway. The ids must stay distinct, or the switch does not compile.
    switch (command->GetCommandId())
    {
    case kWriteData:
    case CCommand_I_USB::kWriteData:
    case CCommand_I_IPC::kWriteData:
        return Write(*command);
    case kReadData:
    case CCommand_I_USB::kReadData:
    case CCommand_I_IPC::kReadData:
        return Read(*command);
    default:
        return false;
    }
}

bool CScriptedInterfaceManager::GetDeviceFilter(uint32_t handle, CStdStr* driverName, CStdStr* deviceFilter,
                                                CErrorInfo*)
{
    *driverName = m_driverName;
    *deviceFilter = CStdStr();
    // The outputs are filled in either case; only the result tells whether the handle was right.
    return handle == kHandle;
}

bool CScriptedInterfaceManager::ResetPort(uint32_t handle, CErrorInfo*)
{
    ++m_resets;
    // Drops only the bytes that have arrived. Replies in m_onTheWay stay and can still turn up
    // after the reset.
    m_pending.clear();
    return handle == kHandle;
}

bool CScriptedInterfaceManager::GetPortSettings(uint32_t handle, uint32_t* baudrate, uint32_t* timeout,
                                                CErrorInfo*)
{
    *baudrate = m_baudrate;
    *timeout = m_portTimeout;
    return handle == kHandle;
}

bool CScriptedInterfaceManager::SetPortSettings(uint32_t handle, uint32_t baudrate, uint32_t timeout, bool,
                                                CErrorInfo*)
{
    m_baudrate = baudrate;
    m_portTimeout = timeout;
    return handle == kHandle;
}

bool CScriptedInterfaceManager::Write(CCommandRoot& command)
{
    std::vector<uint8_t> bytes(command.GetParameterLength(0));
    if (!bytes.empty())
    {
        command.GetParameterData(0, bytes.data(), static_cast<uint32_t>(bytes.size()));
    }
    // Recorded before the failure check, so failed writes are listed as well.
    m_writes.push_back(bytes);
    uint32_t written = 0;
    // A failed write reports 0 bytes and uses up no step, so a retry after m_failWrites is cleared
    // still gets the reply.
    if (m_failWrites)
    {
        command.SetReturnParameterData(0, &written, sizeof(written));
        Fail(command, ErrorCode::kRs232WriteData);
        return false;
    }
    // Reports m_shortWrite bytes fewer than were sent, but not below 0: with 3, a write of 10
    // reports 7 and a write of 2 reports 0. The command still succeeds and the step is still used.
    written = static_cast<uint32_t>(bytes.size()) - std::min<uint32_t>(m_shortWrite, bytes.size());
    command.SetReturnParameterData(0, &written, sizeof(written));
    // Each write takes one step, however many bytes it has; the step's expected count is not
    // compared here.
    if (!m_steps.empty())
    {
        const SDeviceStep& step = m_steps.front();
        const uint64_t due = m_clock.NowMilliseconds() + step.delay;
        // Paced, each byte is a part of its own.
        const size_t parts = m_bytePace == 0 ? 1 : step.reply.size();
        for (size_t part = 0; part < parts; ++part)
        {
            const uint64_t partDue = due + part * m_bytePace;
            // Keeps m_onTheWay sorted by due time, with equal times in the order they were queued.
            // At time 1000, a delay of 20 and a pace of 5 make three bytes due at 1020, 1025 and
            // 1030.
            auto later = std::find_if(m_onTheWay.begin(), m_onTheWay.end(),
                                      [partDue](const auto& reply) { return reply.first > partDue; });
            m_onTheWay.insert(later, {partDue, m_bytePace == 0 ? step.reply : std::vector<uint8_t>{step.reply[part]}});
        }
        // step refers to the front element, so it may only be removed after its last use.
        m_steps.pop_front();
        // A reply without delay is readable at once.
        Arrive(m_clock.NowMilliseconds());
    }
    command.SetResult(1, nullptr);
    return true;
}

void CScriptedInterfaceManager::Arrive(uint64_t now)
{
    // Relies on the sorted order: the first reply that is not yet due ends the search.
    while (!m_onTheWay.empty() && m_onTheWay.front().first <= now)
    {
        m_pending.insert(m_pending.end(), m_onTheWay.front().second.begin(), m_onTheWay.front().second.end());
        m_onTheWay.pop_front();
    }
}

bool CScriptedInterfaceManager::Read(CCommandRoot& command)
{
    uint32_t count = 0;
    command.GetParameterData(0, &count, sizeof(count));
    uint32_t atLeast = 0;
    command.GetParameterData(1, &atLeast, sizeof(atLeast));
    // Input 1 is the number of bytes that must come; 0 there means the full count is required.
    const uint32_t minimum = atLeast != 0 ? atLeast : count;
    m_readRequests.push_back(minimum);
    // The read waits up to the port's time-out for replies on their way.
    uint64_t waited = 0;
    // Waits only for replies that fit in the time left. With a time-out of 500 and replies due in
    // 200 and 450 ms it waits 200, then 250; one due in 600 ms is not waited for. waited therefore
    // never exceeds the time-out and the subtraction cannot wrap.
    while (m_pending.size() < minimum && !m_onTheWay.empty() && !m_hungUp &&
           m_onTheWay.front().first <= m_clock.NowMilliseconds() + (m_portTimeout - waited))
    {
        // A reply that fell due earlier, because the clock was moved elsewhere, costs no waiting.
        const uint64_t due = std::max(m_onTheWay.front().first, m_clock.NowMilliseconds());
        waited += due - m_clock.NowMilliseconds();
        m_clock.Advance(static_cast<uint32_t>(due - m_clock.NowMilliseconds()));
        Arrive(due);
    }
    while (m_pending.size() < minimum && !m_noise.empty() && !m_hungUp)
    {
        // Noise fills up to the minimum and takes no time. It repeats, and the position is kept
        // between reads: with 3 noise bytes, a read of 5 takes bytes 0, 1, 2, 0, 1 and the next
        // one starts at 2.
        m_pending.push_back(m_noise[m_noisePosition++ % m_noise.size()]);
    }
    // May deliver more than the minimum, up to the requested count; the rest stays for the next
    // read.
    const size_t delivered = std::min<size_t>(count, m_pending.size());
    const std::vector<uint8_t> bytes(m_pending.begin(), m_pending.begin() + static_cast<std::ptrdiff_t>(delivered));
    m_pending.erase(m_pending.begin(), m_pending.begin() + static_cast<std::ptrdiff_t>(delivered));
    // Set before the outcome is decided, so a read that fails still hands over the bytes it got.
    command.SetReturnParameterData(0, bytes.data(), static_cast<uint32_t>(bytes.size()));
    if (delivered < minimum || delivered == 0)
    {
        // A port that hung up fails at once with its own error, without using up the time-out.
        if (m_hungUp)
        {
            Fail(command, ErrorCode::kPortNotOpen);
            return false;
        }
        // A failed read takes the whole time-out: after waiting 200 of 500 ms, the clock moves
        // another 300.
        m_clock.Advance(static_cast<uint32_t>(m_portTimeout - waited));
        Arrive(m_clock.NowMilliseconds());
        Fail(command, ErrorCode::kRs232ReadData);
        return false;
    }
    // A successful read costs 1 ms, so a host that keeps reading under endless noise still gets to
    // its deadline.
    m_clock.Advance(1);
    command.SetResult(1, nullptr);
    return true;
}

uint32_t ExecuteOnLink(CCommandRoot& command, CGateway& gateway, CSerialTestLink& link, uint32_t timeout)
{
    command.SetGateway(&gateway);
    command.SetTimeout(timeout);
    command.Execute(link.GetManager(), link.GetHandle(), 0);
    // The gateway is attached only for this call and stays the caller's, so the command keeps no
    // pointer to it afterwards.
    command.SetGateway(nullptr);
    // The result of Execute is not used; the error code held by the command is what the test gets.
    uint32_t code = 0;
    command.GetErrorCode(&code);
    return code;
}

std::vector<uint8_t> GetInputBytes(const CCommandRoot& command, int index)
{
    std::vector<uint8_t> bytes(command.GetParameterLength(index));
    // For an empty vector data() may be null, so the call is skipped.
    if (!bytes.empty())
    {
        command.GetParameterData(index, bytes.data(), static_cast<uint32_t>(bytes.size()));
    }
    return bytes;
}

std::vector<uint8_t> GetReturnBytes(const CCommandRoot& command, int index)
{
    std::vector<uint8_t> bytes(command.GetReturnParameterLength(index));
    if (!bytes.empty())
    {
        command.GetReturnParameterData(index, bytes.data(), static_cast<uint32_t>(bytes.size()));
    }
    return bytes;
}

// Bitwise CRC-16 with polynomial 0x1021, start value 0, highest bit first. Empty input gives 0.
// For the single byte 0x01, crc starts at 0x0100, seven shifts make it 0x8000, and the eighth
// drops the top bit and leaves 0x1021.
uint16_t ReferenceXmodem(const std::vector<uint8_t>& bytes)
{
    uint16_t crc = 0;
    for (const uint8_t byte : bytes)
    {
        crc ^= static_cast<uint16_t>(byte << 8);
        for (int bit = 0; bit < 8; ++bit)
        {
            // The shift is done in int, so the cast is what cuts off bit 16.
            crc = static_cast<uint16_t>((crc & 0x8000) != 0 ? (crc << 1) ^ 0x1021 : crc << 1);
        }
    }
    return crc;
}
