// The serial driver handle: the bottom of the RS232 route. It lists the serial ports the system
// announces (the ports of /sys/class/tty that have a driver, and the entries of the machine-wide
// settings key "HARDWARE\DEVICEMAP\SERIALCOMM"), opens one port by its device path for exclusive
// use, configures it (time-outs, framing, baud rate, purge) and moves bytes. Every read ends at its
// time-out, and a port whose peer went away fails the transfer at once.
// CDvxRs232HndlDef is the interface, CDvxRs232HndlBase the termios implementation and
// CDvxRs232Hndl the handle that the serial gateway embeds.
#pragma once

#include "drivers/handles/DvxErrorHndl.h"
#include "drivers/handles/Rs232DeviceInfo.h"

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

using CRs232DeviceInfoList = std::vector<std::unique_ptr<CRs232DeviceInfo>>;

class CDvxRs232HndlDef
{
public:
    virtual ~CDvxRs232HndlDef();

    // Appends one record per announced port, without duplicates and in byte order of the names;
    // always true (a machine without ports lists nothing).
    virtual bool GetDeviceInfos(CRs232DeviceInfoList& list) = 0;
    // Closes an open port first, then opens the record's port for exclusive reading and writing.
    virtual bool OpenDevice(const CRs232DeviceInfo* record) = 0;
    // True only when a port was open and closing it succeeded.
    virtual bool CloseDevice() = 0;
    // Configures the open port; with only-if-changed set on a port configured since it was opened,
    // only a changed time-out or baud rate is applied. False at the first step that fails (also
    // for a baud rate outside the accepted list, after the earlier steps ran).
    virtual bool SetPortSettings(uint32_t baudRate, uint32_t timeout, bool onlyIfChanged) = 0;
    // Keeps the mode (also while no port is open) and applies its framing to the open port.
    virtual bool SetPortMode(uint16_t mode) = 0;
    // Applies the read time-outs of the time-out T (milliseconds) to the open port.
    virtual bool SetTimeouts(uint32_t timeout) = 0;
    // Discards what the receive buffer holds; what was written still goes out.
    virtual bool PurgeDevice() = 0;
    // True only when every byte moved; the count that did move is stored in either case.
    virtual bool WriteBytes(const void* buffer, uint32_t count, uint32_t* written) = 0;
    // Reads at least minimum and at most maximum bytes: it returns as soon as minimum bytes have
    // come, with what else is there already. True only when minimum bytes came; the count that
    // did come is stored in either case. A port whose peer has gone fails at once with the last
    // error kPortNotOpen.
    virtual bool ReadBytes(void* buffer, uint32_t minimum, uint32_t maximum, uint32_t* read) = 0;
};

class CDvxRs232HndlBase : public CDvxRs232HndlDef, public CDvxErrorHndl
{
public:
    // Port modes.
    static constexpr uint16_t kModeStandard = 0;
    static constexpr uint16_t kModeEvenParity = 1;
    // The baud rates the handle accepts, in the order the serial gateway offers them.
    static constexpr std::array<uint32_t, 6> kAcceptedBaudRates = {9600, 14400, 19200, 38400, 57600, 115200};
    // Names of this length or longer are refused.
    static constexpr size_t kMaxPortNameLength = 255;
    // A write that cannot hand a single byte to the port for this long fails instead of blocking.
    static constexpr uint32_t kWriteStallTimeout = 5000;

    // The read time-outs of a time-out T: a read ends T milliseconds after it began, or earlier
    // when the gap after a received byte exceeds the interval (T when T is at most 200, else the
    // larger of T / 10 and 200).
    struct SReadTimeouts
    {
        uint32_t interval = 0;
        uint32_t totalConstant = 0;
    };
    static SReadTimeouts ComputeReadTimeouts(uint32_t timeout);

    // The termios flag words that a port mode sets: 8 data bits, 1 stop bit, even parity for mode
    // 1 and none for every other mode, parity checking off, binary transfer, no flow control.
    struct SLineFlags
    {
        uint32_t inputFlags = 0;
        uint32_t outputFlags = 0;
        uint32_t controlFlags = 0;
        uint32_t localFlags = 0;
    };
    static void ApplyPortModeFlags(SLineFlags& flags, uint16_t mode);

    // How long a scan of the system's serial ports serves the port lists of every handle, in
    // milliseconds; the entries of the settings key are read anew each time.
    static constexpr uint32_t kSystemPortScanLifetime = 250;
    // The next port list scans the system again (a device came or went).
    static void ForgetSystemPortScan();
    // Where the pseudo-terminals offered are listed: the serial port map of the settings store,
    // with the folder that holds it.
    static CStdStr DescribePortMap();

    CDvxRs232HndlBase();
    CDvxRs232HndlBase(const CDvxRs232HndlBase&) = delete;
    CDvxRs232HndlBase& operator=(const CDvxRs232HndlBase&) = delete;
    // Closes a port that is still open.
    ~CDvxRs232HndlBase() override;

    bool GetDeviceInfos(CRs232DeviceInfoList& list) override;
    // A port that another process holds, or that the user may not open, fails with the last error
    // kAccessDenied; every failure to open logs its reason as an Error line.
    bool OpenDevice(const CRs232DeviceInfo* record) override;
    bool CloseDevice() override;
    bool SetPortSettings(uint32_t baudRate, uint32_t timeout, bool onlyIfChanged) override;
    bool SetPortMode(uint16_t mode) override;
    bool SetTimeouts(uint32_t timeout) override;
    bool PurgeDevice() override;
    bool WriteBytes(const void* buffer, uint32_t count, uint32_t* written) override;
    bool ReadBytes(void* buffer, uint32_t minimum, uint32_t maximum, uint32_t* read) override;

    bool IsOpen() const { return m_device >= 0; }
    uint16_t GetPortMode() const { return m_portMode; }
    uint32_t GetBaudRate() const { return m_baudRate; }
    uint32_t GetTimeout() const { return m_timeout; }
    // The read time-outs in force on the open port.
    const SReadTimeouts& GetReadTimeouts() const { return m_readTimeouts; }

private:
    bool SetBaudRate(uint32_t baudRate);
    // Logs why the port did not open (the error number of the step that failed) and keeps the
    // last error kAccessDenied when it is held or not permitted.
    void RefuseOpen(const CStdStr& path, int error);

    // Set once a full configuration succeeded on the port as it is open now.
    bool m_configured = false;
    // The open port's file descriptor; -1 while none is open.
    int m_device = -1;
    // The time-out, port mode and baud rate last applied; they survive closing the port.
    uint32_t m_timeout = 0;
    uint16_t m_portMode = kModeStandard;
    uint32_t m_baudRate = 0;
    // The read time-outs applied to the open port; none after opening.
    SReadTimeouts m_readTimeouts;
};

class CDvxRs232Hndl : public CDvxRs232HndlBase
{
public:
    CDvxRs232Hndl() = default;
    ~CDvxRs232Hndl() override;
};
