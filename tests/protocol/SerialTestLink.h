// For tests of the serial protocol gateways: the route below a gateway and the device at its end,
// played by the test with raw bytes. Two links share one form: a scripted interface manager that
// records and answers the interface commands itself (on a manual clock), and the real RS232 route
// (interface manager, serial port, gateway and termios handle) to a pseudo-terminal whose master
// a peer thread drives (on the system clock).
#pragma once

#include "core/gateway/Gateway.h"
#include "core/platform/DvxClock.h"
#include "interface/InterfaceManager.h"

#include <cstdint>
#include <deque>
#include <memory>
#include <utility>
#include <vector>

// One answer of the device: after the host has written expect bytes, the device sends reply, on
// the scripted link delay milliseconds after the write (later steps' replies keep their own) and
// at the link's byte pace.
struct SDeviceStep
{
    size_t expect;
    std::vector<uint8_t> reply;
    uint32_t delay = 0;
};

class CSerialTestLink
{
public:
    // The read time-out of the port, in milliseconds.
    static constexpr uint32_t kPortTimeout = 100;

    virtual ~CSerialTestLink() = default;
    virtual bool IsReady() const = 0;
    // Plays the device: the steps in order, one per host write; once they are used up, the noise
    // pattern (when there is one) is sent over and over until Stop.
    virtual void Play(std::vector<SDeviceStep> steps, std::vector<uint8_t> noise = {}) = 0;
    // Ends the play; the bytes the host wrote, one entry per step played.
    virtual std::vector<std::vector<uint8_t>> Stop() = 0;
    virtual CInterfaceManager* GetManager() = 0;
    virtual uint32_t GetHandle() const = 0;
    // Milliseconds on the link's clock.
    virtual uint64_t Now() const = 0;
};

enum class ELinkKind
{
    Scripted,
    Rs232Pty,
};
std::unique_ptr<CSerialTestLink> MakeSerialTestLink(ELinkKind kind);
const char* GetLinkName(ELinkKind kind);

// The scripted link's interface manager: it answers the write and read commands of RS232, USB and
// IPC on handle kHandle, and names the port's driver. A read delivers what the device has sent, up to the count asked; it succeeds when at
// least the "at least" count came (the whole count without one; 1 ms on the clock) and otherwise
// fails with 0x21000002 after the port's time-out, delivering what came; a reply due within that
// time-out arrives when it is due. Once the line has hung up every read fails at once with
// 0x20000006. Resetting the port drops what has arrived and was not read; the port's settings
// are the link's baud rate and time-out.
class CScriptedInterfaceManager : public CInterfaceManager
{
public:
    static constexpr uint32_t kHandle = 0x10001;

    CScriptedInterfaceManager();
    ~CScriptedInterfaceManager() override;

    bool ExecuteCommand(CCommandRoot* command, uint32_t handle, uintptr_t transactionHandle) override;
    bool ResetPort(uint32_t handle, CErrorInfo* errorInfo) override;
    bool GetPortSettings(uint32_t handle, uint32_t* baudrate, uint32_t* timeout, CErrorInfo* errorInfo) override;
    bool SetPortSettings(uint32_t handle, uint32_t baudrate, uint32_t timeout, bool changeOnly,
                         CErrorInfo* errorInfo) override;
    bool GetDeviceFilter(uint32_t handle, CStdStr* driverName, CStdStr* deviceFilter, CErrorInfo* errorInfo) override;

    void Play(std::vector<SDeviceStep> steps, std::vector<uint8_t> noise);
    CDvxManualClock& GetClock() { return m_clock; }

    // Faults of the port: every write fails, or takes this many bytes fewer than given.
    bool m_failWrites = false;
    uint32_t m_shortWrite = 0;
    // The device has hung up: what it sent before is still read, then every read fails.
    bool m_hungUp = false;
    uint32_t m_baudrate = 115200;
    // Milliseconds between the bytes of a reply, as over a slow line (0: a reply arrives whole).
    uint32_t m_bytePace = 0;
    uint32_t m_portTimeout = CSerialTestLink::kPortTimeout;
    // The driver name the port answers (empty: none).
    CStdStr m_driverName;
    // What the host did: its writes, the counts it asked for, the resets, and the lock owner and
    // layer sets (count, layer of the first) the last interface command carried.
    std::vector<std::vector<uint8_t>> m_writes;
    // The count each read needed at least.
    std::vector<uint32_t> m_readRequests;
    int m_resets = 0;
    uint32_t m_lastOwner = 0;
    size_t m_lastSetCount = 0;
    int m_lastFirstLayer = 0;

private:
    bool Write(CCommandRoot& command);
    bool Read(CCommandRoot& command);
    // The replies due by now have arrived.
    void Arrive(uint64_t now);

    CDvxManualClock m_clock{1000};
    std::deque<SDeviceStep> m_steps;
    std::vector<uint8_t> m_noise;
    size_t m_noisePosition = 0;
    std::deque<uint8_t> m_pending;
    // Replies on their way: the tick they arrive at and their bytes, in the order they were due.
    std::deque<std::pair<uint64_t, std::vector<uint8_t>>> m_onTheWay;
};

// Runs the command on the gateway as a protocol stack does (gateway attached, time-out set,
// CCommandRoot::Execute on the link's manager and handle); answers the command's error code,
// 0 on success.
uint32_t ExecuteOnLink(CCommandRoot& command, CGateway& gateway, CSerialTestLink& link, uint32_t timeout);
// A parameter's value as bytes.
std::vector<uint8_t> GetInputBytes(const CCommandRoot& command, int index);
std::vector<uint8_t> GetReturnBytes(const CCommandRoot& command, int index);
template <class T>
T GetReturnValue(const CCommandRoot& command, int index)
{
    T value{};
    command.GetReturnParameterData(index, &value, sizeof(value));
    return value;
}
template <class T>
T GetInputValue(const CCommandRoot& command, int index)
{
    T value{};
    command.GetParameterData(index, &value, sizeof(value));
    return value;
}
// The CRC-16/XMODEM of the bytes, bit by bit: the independent reference of the checksums.
uint16_t ReferenceXmodem(const std::vector<uint8_t>& bytes);
