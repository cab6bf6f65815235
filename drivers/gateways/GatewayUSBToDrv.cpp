/*
 * Carries the shared part of a USB gateway, from the put-off listing to the settings of an open
 * port. ReadPortNames only leaves a callback with the device cache; the first name look-up or open
 * runs it through EnsureListed, and ListPortNames then takes a scan from the derived class, merges
 * it into the cache and fills the port names from there. An open ends in CompleteOpen, which
 * applies the kept settings and marks the port as held, and CloseDevice undoes both. Several of
 * these methods take the USB driver lock while a caller on the same thread already holds it, so
 * that lock must stay re-enterable.
 */
#include "drivers/gateways/GatewayUSBToDrv.h"

#include "core/error/ErrorCodes.h"
#include "core/log/CommunicationLevel.h"
#include "core/log/Log.h"
#include "core/platform/DvxSingleLock.h"
#include "drivers/gateways/UsbDriverLock.h"
#include "drivers/handles/ListedOnce.h"
#include "interface/Command_I_USB.h"
#include "interface/UsbDeviceIdList.h"

#include <algorithm>
#include <string>
#include <typeinfo>

namespace
{
constexpr int kInterfaceLayerType = 3;
} // namespace

CGatewayUSBToDrv::CGatewayUSBToDrv(const char* producerName)
    : CGatewayIToDrvOf(producerName, kDefaultBaudrate, kDefaultTimeout)
{
    m_baudrates = {static_cast<int32_t>(kDefaultBaudrate)};
}

void CGatewayUSBToDrv::ClearError(CErrorInfo* errorInfo)
{
    if (errorInfo != nullptr)
    {
        *errorInfo = CErrorInfo();
    }
}

// With a count of 100, an at-least value of 0 gives 100, 10 gives 10, and 300 is cut to 100.
uint32_t CGatewayUSBToDrv::GetReadMinimum(const CCommandRoot& command, uint32_t count)
{
    uint32_t atLeast = 0;
    command.GetParameterData(CCommand_I_USB::kReadAtLeast, &atLeast, sizeof(atLeast));
    return atLeast == 0 ? count : std::min(atLeast, count);
}

bool CGatewayUSBToDrv::IsDebugLogEnabled()
{
    return IsLogEnabled(LogTypeDebug, GetCommunicationLevel(kInterfaceLayerType));
}

void CGatewayUSBToDrv::WriteDebugLine(const CStdStr& text)
{
    Log(LogTypeDebug, GetCommunicationLevel(kInterfaceLayerType), text);
}

CGatewayUSBToDrv::~CGatewayUSBToDrv()
{
    DropDeferredListing();
}

CGatewayIToDrv& CGatewayUSBToDrv::Assign(const CGatewayIToDrv& other)
{
    CGatewayIToDrvOf::Assign(other);
    if (const auto* usb = dynamic_cast<const CGatewayUSBToDrv*>(&other); usb != nullptr && usb != this)
    {
        // Only the listed flag is taken over, not the put-off listing, because that callback is
        // bound to the other gateway. A copy of an unlisted gateway therefore makes its own
        // listing in EnsureListed.
        m_listed = usb->m_listed;
    }
    return *this;
}

bool CGatewayUSBToDrv::ReadPortNames()
{
    if (m_deviceInfoHandling == nullptr)
    {
        return false;
    }
    // A repeated call replaces the earlier entry; left filled, the old callback could still list
    // this gateway as well.
    DropDeferredListing();
    CDvxSingleLock lock(&GetUsbDriverLock(), true);
    m_listed = false;
    m_deferredListing = std::make_shared<CUsbDeviceInfoHandling::SDeferredListing>();
    // The callback holds a bare pointer to this gateway, so it must be emptied before the gateway
    // goes. The entry is shared, so emptying it here reaches every other holder.
    m_deferredListing->list = [this] { ListPortNames(); };
    m_deviceInfoHandling->DeferListing(m_deferredListing);
    return true;
}

void CGatewayUSBToDrv::DropDeferredListing()
{
    if (m_deferredListing)
    {
        std::lock_guard<std::mutex> hold(m_deferredListing->mutex);
        m_deferredListing->list = nullptr;
    }
    // Released only after the guard's block has ended: this may be the last reference, and the
    // guard must not unlock a mutex that is already destroyed.
    m_deferredListing.reset();
}

void CGatewayUSBToDrv::EnsureListed()
{
    CDvxSingleLock lock(&GetUsbDriverLock(), true);
    if (m_listed || m_deviceInfoHandling == nullptr)
    {
        return;
    }
    m_deviceInfoHandling->RunDeferredListings();
    // The callback just run sets m_listed through ListPortNames; still false means that this
    // gateway had no entry of its own in the cache.
    if (!m_listed)
    {
        ListPortNames();
    }
}

bool CGatewayUSBToDrv::RenewPortNames()
{
    CDvxSingleLock lock(&GetUsbDriverLock(), true);
    if (m_deviceInfoHandling == nullptr)
    {
        return false;
    }
    m_deviceInfoHandling->RunDeferredListings();
    return ListPortNames();
}

bool CGatewayUSBToDrv::ListPortNames()
{
    CDvxSingleLock lock(&GetUsbDriverLock(), true);
    // Once tried, the listing is not put off again: a failed one leaves no port names.
    m_listed = true;
    CUsbDeviceInfoList scan;
    CStdStr className;
    // The order matters: a failed scan stops the chain before the cache and the port names are
    // touched, and the names are read only after the merge.
    return m_deviceInfoHandling != nullptr && ScanDevicesOnce(scan, className) &&
           m_deviceInfoHandling->InitDeviceInfos(scan, className) && FillPortNames();
}

bool CGatewayUSBToDrv::UpdateUsbDeviceInfos(const std::vector<CPortBase*>& openPorts)
{
    CDvxSingleLock lock(&GetUsbDriverLock(), true);
    if (m_deviceInfoHandling == nullptr)
    {
        return false;
    }
    if (!m_deviceInfoHandling->HasListed())
    {
        return true;
    }
    EnsureListed();
    CUsbDeviceInfoList scan;
    CStdStr className;
    return ScanDevicesOnce(scan, className) && m_deviceInfoHandling->UpdateDeviceInfos(scan, className, openPorts);
}

bool CGatewayUSBToDrv::ScanDevicesOnce(CUsbDeviceInfoList& scan, CStdStr& className)
{
    struct SScan
    {
        SListedDeviceInfos<CUsbDeviceInfo> devices;
        CStdStr className;
    };
    // The class, driver name and scan detail keep differing gateways apart. The version of the id
    // list makes a scan kept under older ids miss, so newly registered ids are looked for.
    const std::string key = std::string("USB devices of ") + typeid(*this).name() + " " + m_driverName + " " +
                            GetScanDetail() + " " + std::to_string(GetIgnoreSerialNumberDevicesVersion());
    // The last function copies a kept scan, since each caller moves the records out of its result.
    // The listed flag travels along, so a failed scan is reported as failed to those who share it.
    SScan made = CDvxScanScope::Scan<SScan>(
        key,
        [this] {
            SScan result;
            result.devices.listed = ScanDevices(result.devices.records, result.className);
            return result;
        },
        [](const SScan& kept) { return SScan{kept.devices.Copy(), kept.className}; });
    scan = std::move(made.devices.records);
    className = made.className;
    return made.devices.listed;
}

bool CGatewayUSBToDrv::RefreshPortNames()
{
    CDvxSingleLock lock(&GetUsbDriverLock(), true);
    return !m_listed || FillPortNames();
}

bool CGatewayUSBToDrv::IsPortName(const CStdStr& name)
{
    EnsureListed();
    CDvxSingleLock lock(&GetUsbDriverLock(), true);
    return CGatewayIToDrvOf::IsPortName(name);
}

bool CGatewayUSBToDrv::GetPortNames(std::vector<CStdStr>* names, CErrorInfo* errorInfo)
{
    EnsureListed();
    CDvxSingleLock lock(&GetUsbDriverLock(), true);
    return CGatewayIToDrvOf::GetPortNames(names, errorInfo);
}

bool CGatewayUSBToDrv::IsPortOpen(const CStdStr&)
{
    CDvxSingleLock lock(&GetUsbDriverLock(), true);
    return IsDeviceOpen();
}

bool CGatewayUSBToDrv::CompleteOpen(const CStdStr& portName, CErrorInfo* errorInfo)
{
    // changeOnly is clear because the kept values equal the current ones and would otherwise be
    // skipped, leaving the new device unconfigured. The lock is not taken, as the caller holds it.
    // The caller must also have made sure that there is a cache.
    if (!ApplyPortSettings(m_currentBaudrate, m_currentTimeout, false, errorInfo, false))
    {
        CloseDevice();
        return false;
    }
    m_openPortName = portName;
    m_deviceInfoHandling->SetDeviceOpenState(portName, true);
    return true;
}

bool CGatewayUSBToDrv::CloseDevice()
{
    // When the device will not close, the trace file, the port name and the cache's mark all stay,
    // so a later call can finish the job.
    if (!CloseHandle())
    {
        return false;
    }
    CloseTraceFile();
    if (m_deviceInfoHandling != nullptr && !m_openPortName.empty())
    {
        m_deviceInfoHandling->SetDeviceOpenState(m_openPortName, false);
    }
    m_openPortName.clear();
    return true;
}

bool CGatewayUSBToDrv::SetPortSettings(uint32_t baudrate, uint32_t timeout, bool changeOnly, CErrorInfo* errorInfo)
{
    return ApplyPortSettings(baudrate, timeout, changeOnly, errorInfo, true);
}

bool CGatewayUSBToDrv::ApplyPortSettings(uint32_t baudrate, uint32_t timeout, bool changeOnly, CErrorInfo* errorInfo,
                                         bool takeLock)
{
    CDvxSingleLock lock(&GetUsbDriverLock(), takeLock);
    ClearError(errorInfo);
    bool result = true;
    // Values are stored here only for a closed device. For an open one ApplyToOpenDevice must
    // update the current baud rate and time-out itself, as each is accepted; nothing after it
    // does.
    if (!IsDeviceOpen())
    {
        m_currentBaudrate = baudrate;
        m_currentTimeout = timeout;
    }
    else if (!changeOnly || baudrate != m_currentBaudrate || timeout != m_currentTimeout)
    {
        result = ApplyToOpenDevice(baudrate, timeout, changeOnly);
    }
    // Traces the requested values, also when the device refused them.
    TracePortSettings(baudrate, timeout);
    if (!result)
    {
        SetError(ErrorCode::kConfiguringPortSettings, errorInfo);
    }
    return result;
}

bool CGatewayUSBToDrv::GetPortSettings(uint32_t* baudrate, uint32_t* timeout, CErrorInfo* errorInfo)
{
    ClearError(errorInfo);
    return GetCurrentPortSettings(baudrate, timeout);
}
