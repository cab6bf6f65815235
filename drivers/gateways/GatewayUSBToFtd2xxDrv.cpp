/*
 * Drives a device behind an FTDI bridge through m_handle. OpenPort makes sure the listing is done,
 * finds the port's record in the cache, opens the device and lets CompleteOpen configure it
 * through ApplyToOpenDevice. The data commands end in WriteBuffer and ReadBlockBuffer, which cut a
 * transfer into pieces and take the USB driver lock anew for each, so other USB gateways get their
 * turn in between. Opening, closing and configuring hold the lock for the whole step instead.
 */
#include "drivers/gateways/GatewayUSBToFtd2xxDrv.h"

#include "core/error/ErrorCodes.h"
#include "core/log/Log.h"
#include "core/platform/DvxClock.h"
#include "core/platform/DvxSingleLock.h"
#include "drivers/gateways/UsbDriverLock.h"
#include "drivers/usb/Ftd2xxDeviceInfo.h"
#include "interface/Command_I_USB.h"
#include "interface/UsbDeviceIdList.h"
#include "interface/UsbDeviceInfoHandling.h"

#include <algorithm>

namespace
{
constexpr const char* kClassName = "CGatewayUSBToFtd2xxDrv";
constexpr const char* kProducerName = "GatewayUSBToFtd2xxDrv";
constexpr const char* kDefaultDeviceIds[] = {"VID_0403&PID_6001", "VID_0403&PID_A8B0"};
} // namespace

// The library name is kept beside the handle because Clone builds the copy's handle from it and
// the scan key contains it.
CGatewayUSBToFtd2xxDrv::CGatewayUSBToFtd2xxDrv(const char* libraryName)
    : CGatewayUSBToDrv(kProducerName),
      m_handle(libraryName),
      m_libraryName(libraryName)
{
}

CGatewayUSBToFtd2xxDrv::~CGatewayUSBToFtd2xxDrv()
{
    // The base destructor drops the listing too, but by then m_handle and this class's ScanDevices
    // are gone, and a listing started in between would use them.
    DropDeferredListing();
    // An owner that forgot to close leaves neither the device open nor its mark in the cache.
    CDvxSingleLock lock(&GetUsbDriverLock(), true);
    if (m_handle.IsDeviceOpen())
    {
        // CloseDevice calls the virtual CloseHandle, which still reaches this class here; in the
        // base destructor it would be pure.
        CloseDevice();
    }
}

std::unique_ptr<CGateway> CGatewayUSBToFtd2xxDrv::Clone() const
{
    // The clone gets a handle of its own, built from the same library name, rather than sharing
    // this one's.
    auto clone = std::make_unique<CGatewayUSBToFtd2xxDrv>(m_libraryName.c_str());
    clone->CopyFrom(*this);
    return clone;
}

int CGatewayUSBToFtd2xxDrv::ProcessCommand(CCommandRoot* command, CLayerManagerBase* lowerLayer, uint32_t,
                                           uintptr_t)
{
    return DispatchCommand<CGatewayUSBToFtd2xxDrv>(command, lowerLayer, kClassName,
                                                   {{CCommand_I_USB::kWriteData, &CGatewayUSBToFtd2xxDrv::WriteData},
                                                    {CCommand_I_USB::kReadData, &CGatewayUSBToFtd2xxDrv::ReadData},
                                                    {CCommand_I_USB::kRescan, &CGatewayUSBToFtd2xxDrv::RescanDevices},
                                                    {CCommand_I_USB::kReload, &CGatewayUSBToFtd2xxDrv::ReloadDrivers}});
}

bool CGatewayUSBToFtd2xxDrv::SetDeviceFilter(const CStdStr& driverName, const CStdStr& deviceFilter)
{
    CGatewayIToDrv::SetDeviceFilter(driverName, deviceFilter);
    if (m_deviceInfoHandling == nullptr)
    {
        return false;
    }
    bool result = true;
    if (deviceFilter.empty())
    {
        for (const char* deviceId : kDefaultDeviceIds)
        {
            // The call stands before "&& result" so that the second id is registered even when the
            // first one failed; the other way round it would be skipped.
            result = AddIgnoreSerialNumberDevices(driverName, CStdStr(deviceId)) && result;
        }
    }
    else
    {
        result = AddIgnoreSerialNumberDevices(driverName, deviceFilter);
    }
    // Writing the machine-wide flags needs rights the user may not have.
    WriteIgnoreSerialNumberFlags();
    return result;
}

bool CGatewayUSBToFtd2xxDrv::ScanDevices(CUsbDeviceInfoList& scan, CStdStr& className)
{
    scan.clear();
    std::vector<SUsbDeviceId> deviceIds;
    GetIgnoreSerialNumberDevices(deviceIds);
    className = m_handle.GetDeviceInfoClassName();
    std::vector<CDvxFtd2xxHndl::SDeviceQuery> queries;
    for (const SUsbDeviceId& deviceId : deviceIds)
    {
        // The ids of every driver name are queried, and the flag tells this driver's own from the
        // rest. The result thus depends on the driver name, which is why the scan key has to
        // include it.
        const int own = IsIgnoreSerialNumberDevice(m_driverName, deviceId.vendorId, deviceId.productId) ? 1 : 0;
        queries.push_back({deviceId.vendorId, deviceId.productId, own});
    }
    return m_handle.GetDeviceInfos(scan, queries);
}

bool CGatewayUSBToFtd2xxDrv::FillPortNames()
{
    if (m_deviceInfoHandling == nullptr)
    {
        return false;
    }
    // Cleared before the cache is asked, so a failed look-up leaves no port names rather than old
    // ones.
    m_portNames.clear();
    std::vector<CStdStr> names;
    // An empty record that only tells the cache which kind of device the names are wanted for.
    const CFtd2xxDeviceInfo prototype;
    if (!m_deviceInfoHandling->GetPortNames(prototype, names))
    {
        return false;
    }
    for (const CStdStr& name : names)
    {
        AddPortName(name);
    }
    return true;
}

bool CGatewayUSBToFtd2xxDrv::OpenPort(const CStdStr& portName, CErrorInfo* errorInfo)
{
    CDvxSingleLock lock(&GetUsbDriverLock(), true);
    ClearError(errorInfo);
    // Must come before the look-up: until the put-off listing has run, the cache may not know the
    // port yet. It takes the driver lock a second time on this thread.
    EnsureListed();
    if (m_deviceInfoHandling == nullptr)
    {
        return false;
    }
    const std::unique_ptr<CUsbDeviceInfo> record = m_deviceInfoHandling->FindDeviceInfo(portName);
    const auto* ftdiRecord = dynamic_cast<const CFtd2xxDeviceInfo*>(record.get());
    // The null test covers both a port without a record and a record of another device type.
    if (ftdiRecord == nullptr || !IsKindOf(ftdiRecord, CStdStr("CFtd2xxDeviceInfo")))
    {
        SetError(ErrorCode::kOpeningPort, errorInfo);
        return false;
    }
    if (!m_handle.OpenDevice(*ftdiRecord))
    {
        // Closing also after a failed open releases whatever the attempt left in the handle before
        // the error is reported.
        CloseDevice();
        SetError(ErrorCode::kOpeningPort, errorInfo);
        return false;
    }
    return CompleteOpen(portName, errorInfo);
}

bool CGatewayUSBToFtd2xxDrv::ReloadDevices()
{
    m_handle.ReloadAll();
    CDvxClock::Sleep(kReloadSettleTime);
    return true;
}

bool CGatewayUSBToFtd2xxDrv::ClosePort(CErrorInfo* errorInfo)
{
    CDvxSingleLock lock(&GetUsbDriverLock(), true);
    ClearError(errorInfo);
    if (!CloseDevice())
    {
        SetError(ErrorCode::kClosingPort, errorInfo);
        return false;
    }
    return true;
}

bool CGatewayUSBToFtd2xxDrv::ResetPort(CErrorInfo* errorInfo)
{
    CDvxSingleLock lock(&GetUsbDriverLock(), true);
    ClearError(errorInfo);
    if (!FlushReceiveQueue())
    {
        SetError(ErrorCode::kResettingPort, errorInfo);
        return false;
    }
    return true;
}

// Drops as many bytes as were queued at the start, one per read: with 3 queued it makes three
// reads, and bytes arriving meanwhile stay in the queue. An empty queue succeeds without a read.
// The other two values are fetched only because GetStatus delivers all three.
bool CGatewayUSBToFtd2xxDrv::FlushReceiveQueue()
{
    uint32_t receiveQueue = 0;
    uint32_t transmitQueue = 0;
    uint32_t eventStatus = 0;
    if (!m_handle.GetStatus(&receiveQueue, &transmitQueue, &eventStatus))
    {
        return false;
    }
    for (uint32_t dropped = 0; dropped < receiveQueue;)
    {
        uint8_t byte = 0;
        uint32_t read = 0;
        // Without the test for 0 bytes the loop would never end once the queue runs dry early,
        // since dropped would stop growing.
        if (!m_handle.ReadByte(&byte, &read) || read == 0)
        {
            return false;
        }
        dropped += read;
    }
    return true;
}

// Each step runs only if those before it succeeded, and each accepted value is stored at once. If
// the time-out is taken but the baud rate refused, a repeated call with changeOnly sends just the
// baud rate. Going from 1000000 and 100 to 1000000 and 250 on a configured device makes a single
// driver call, for the time-outs.
bool CGatewayUSBToFtd2xxDrv::ApplyToOpenDevice(uint32_t baudrate, uint32_t timeout, bool changeOnly)
{
    bool result = true;
    if (!changeOnly || timeout != m_currentTimeout)
    {
        // The time-outs come first because the flush at the end reads from the device, and the
        // read time-out limits how long such a read may wait.
        result = m_handle.SetTimeouts(timeout, CDvxFtd2xxHndlBase::kWriteTimeout);
        if (result)
        {
            m_currentTimeout = timeout;
        }
    }
    if (result && (!changeOnly || !m_configured))
    {
        // Any port mode but 0 makes the whole call fail here, before the baud rate is sent.
        result = m_portMode == 0 && m_handle.SetDefaultParameters();
    }
    if (result && (!changeOnly || baudrate != m_currentBaudrate))
    {
        result = m_handle.SetBaudrate(baudrate);
        if (result)
        {
            m_currentBaudrate = baudrate;
        }
    }
    if (result && !(changeOnly && m_configured))
    {
        result = FlushReceiveQueue();
        // Set only when the flush succeeded too, so a later change repeats configuration and flush
        // until both have worked. Closing does not clear the flag; a reopened device is configured
        // nevertheless, because CompleteOpen passes changeOnly as false.
        m_configured = result;
    }
    return result;
}

bool CGatewayUSBToFtd2xxDrv::SetPortMode(uint16_t, CErrorInfo* errorInfo)
{
    CDvxSingleLock lock(&GetUsbDriverLock(), true);
    ClearError(errorInfo);
    return m_portMode == 0 && m_handle.SetDefaultParameters();
}

bool CGatewayUSBToFtd2xxDrv::GetPortMode(uint16_t* mode, CErrorInfo* errorInfo)
{
    ClearError(errorInfo);
    if (mode == nullptr)
    {
        SetError(ErrorCode::kNullPointer, errorInfo);
        return false;
    }
    *mode = m_portMode;
    return true;
}

bool CGatewayUSBToFtd2xxDrv::WriteData(CCommandRoot& command)
{
    return RunWriteCommand(command, [this](const uint8_t* data, uint32_t count, uint32_t& written,
                                           CErrorInfo& errorInfo) {
        return WriteBuffer(data, count, &written, &errorInfo);
    });
}

bool CGatewayUSBToFtd2xxDrv::ReadData(CCommandRoot& command)
{
    // The bridge's read waits for its count: a read that may end early asks for its minimum.
    return RunReadCommand(command, kMaxReadCount,
                          [this, &command](uint8_t* buffer, uint32_t count, uint32_t& read, CErrorInfo& errorInfo) {
                              // For a count of 200 with at least 20 set, just 20 bytes are asked
                              // for, and further bytes on the line are left for the next read.
                              // Without the parameter all 200 are awaited.
                              return ReadBlockBuffer(buffer, GetReadMinimum(command, count), &read, &errorInfo);
                          });
}

// A count of 150 goes out as 62, 62 and 26 bytes when each call takes its whole piece; after a
// short call the next piece starts at the first byte not yet sent. The written pointer must be
// valid, as it is set before anything is checked.
bool CGatewayUSBToFtd2xxDrv::WriteBuffer(const uint8_t* bytes, uint32_t count, uint32_t* written,
                                         CErrorInfo* errorInfo)
{
    LogDebug("WriteData Buffer Before: NbOfBytesToWrite %i\n", count);
    ClearError(errorInfo);
    *written = 0;
    bool result = true;
    // Refused input skips the loop but still reaches the closing log line and the trace, unlike in
    // ReadBlockBuffer, which returns at once.
    if (bytes == nullptr || count == 0)
    {
        SetError(ErrorCode::kNullPointer, errorInfo);
        result = false;
    }
    int failures = 0;
    uint32_t total = 0;
    while (result && total < count)
    {
        uint32_t moved = 0;
        bool done = false;
        {
            // The inner block frees the lock after each piece, so a long transfer does not keep
            // the other USB gateways waiting until its end.
            CDvxSingleLock lock(&GetUsbDriverLock(), true);
            done = m_handle.WriteData(bytes + total, std::min(count - total, kChunkSize), &moved);
        }
        // Only failures in a row count: two failures, a success and two more failures go on, while
        // a third in succession ends the transfer.
        failures = done ? 0 : failures + 1;
        if (failures == kMaxFailures)
        {
            SetError(ErrorCode::kUsbWriteData, errorInfo);
            result = false;
            break;
        }
        // Bytes that a failed call reports as moved count as well, so the retry does not send them
        // twice. The limit keeps total from passing count, where the unsigned count - total would
        // wrap to a huge value.
        total += std::min(moved, count - total);
        *written = total;
    }
    LogDebug("WriteData Buffer End: NbOfBytesToWrite %i NbOfBytesWritten %i\n", count, total);
    TraceWriteData(result, bytes, count, written);
    return result;
}

// Gathers exactly count bytes, each piece stored behind the last, with the same rule for failures
// as WriteBuffer. After a failed transfer, read still tells how many bytes at the start of the
// buffer were counted.
bool CGatewayUSBToFtd2xxDrv::ReadBlockBuffer(uint8_t* buffer, uint32_t count, uint32_t* read,
                                             CErrorInfo* errorInfo)
{
    ClearError(errorInfo);
    if (buffer == nullptr || count == 0 || read == nullptr)
    {
        SetError(ErrorCode::kNullPointer, errorInfo);
        return false;
    }
    LogDebug("ReadData BlockBuffer Before: NbOfBytesToRead %i\n", count);
    *read = 0;
    bool result = true;
    int failures = 0;
    uint32_t total = 0;
    while (total < count)
    {
        uint32_t moved = 0;
        bool done = false;
        {
            CDvxSingleLock lock(&GetUsbDriverLock(), true);
            done = m_handle.ReadData(buffer + total, std::min(count - total, kChunkSize), &moved);
        }
        failures = done ? 0 : failures + 1;
        if (failures == kMaxFailures)
        {
            SetError(ErrorCode::kUsbReadData, errorInfo);
            result = false;
            break;
        }
        total += std::min(moved, count - total);
        *read = total;
    }
    LogDebug("ReadData BlockBuffer End: NbOfBytesToRead %i NbOfBytesRead %i\n", count, total);
    TraceReadData(result, buffer, count, read);
    return result;
}

bool CGatewayUSBToFtd2xxDrv::RescanDevices(CCommandRoot& command)
{
    return RunLockedCommand(command, [this](CErrorInfo& errorInfo) {
        bool result = false;
        {
            // The lock covers only the driver call and is free again before the error is set.
            CDvxSingleLock lock(&GetUsbDriverLock(), true);
            result = m_handle.Rescan();
        }
        if (!result)
        {
            SetError(ErrorCode::kUsbRescanningDevices, &errorInfo);
        }
        return result;
    });
}

bool CGatewayUSBToFtd2xxDrv::ReloadDrivers(CCommandRoot& command)
{
    return RunLockedCommand(command, [this, &command](CErrorInfo& errorInfo) {
        // The results of the two parameter reads are not checked, so an id that is not stored goes
        // to Reload as 0.
        uint16_t vendorId = 0;
        uint16_t productId = 0;
        command.GetParameterData(0, &vendorId, sizeof(vendorId));
        command.GetParameterData(1, &productId, sizeof(productId));
        bool result = false;
        {
            CDvxSingleLock lock(&GetUsbDriverLock(), true);
            result = m_handle.Reload(vendorId, productId);
        }
        if (!result)
        {
            SetError(ErrorCode::kUsbReloadingDevices, &errorInfo);
        }
        return result;
    });
}
