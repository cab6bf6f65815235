/*
 * Turns registered device ids into listed records, and a record picked by port name into an open
 * device. SetDeviceFilter has to come first, because ScanDevices asks the handle only for ids
 * registered through it or by other gateways. FillPortNames, OpenPort and GetDevicePath then work
 * from the records in the device cache, not from the driver. Opening, closing and resetting share
 * the one handle and hold the USB driver lock for their whole run, so none of them overlaps
 * another gateway's driver call.
 */
#include "drivers/gateways/GatewayUSBToNodeDrv.h"

#include "core/error/ErrorCodes.h"
#include "core/platform/DvxSingleLock.h"
#include "drivers/gateways/UsbDriverLock.h"
#include "interface/UsbDeviceIdList.h"
#include "interface/UsbDeviceInfoHandling.h"

#include <algorithm>
#include <cstdlib>

namespace
{
// Splits the chain at its dashes, so "1-10" gives {1, 10}. The loop runs while start is at most
// the size, so the part after the last dash is taken too; an empty chain gives {0}, as strtoul
// reads 0 from text without digits.
std::vector<unsigned long> ChainNumbers(const CStdStr& portChain)
{
    std::vector<unsigned long> numbers;
    size_t start = 0;
    while (start <= portChain.size())
    {
        const size_t end = std::min(portChain.find('-', start), portChain.size());
        numbers.push_back(std::strtoul(portChain.substr(start, end - start).c_str(), nullptr, 10));
        start = end + 1;
    }
    return numbers;
}
} // namespace

bool ComparePortChains(const CUsbDeviceInfo& a, const CUsbDeviceInfo& b)
{
    const std::vector<unsigned long> first = ChainNumbers(a.GetPortChain());
    const std::vector<unsigned long> second = ChainNumbers(b.GetPortChain());
    return std::lexicographical_compare(first.begin(), first.end(), second.begin(), second.end());
}

// Takes ownership of the handle, which must not be null: the methods and the destructor use it
// without a check.
CGatewayUSBToNodeDrv::CGatewayUSBToNodeDrv(std::unique_ptr<CDvxUsbNodeHndlBase> handle, const char* producerName,
                                           std::vector<CStdStr> defaultIds, bool refusedRecordSetsError)
    : CGatewayUSBToDrv(producerName),
      m_nodeHandle(std::move(handle)),
      m_defaultIds(std::move(defaultIds)),
      m_refusedRecordSetsError(refusedRecordSetsError)
{
}

// The device has to be closed in this body: m_nodeHandle belongs to this class and is gone before
// the base destructor runs.
CGatewayUSBToNodeDrv::~CGatewayUSBToNodeDrv()
{
    DropDeferredListing();
    // An owner that forgot to close leaves neither the device open nor its mark in the cache.
    CDvxSingleLock lock(&GetUsbDriverLock(), true);
    if (m_nodeHandle->IsDeviceOpen())
    {
        CloseDevice();
    }
}

// A caller cannot tell a missing setting from one stored as 0, so 0 has to be an acceptable value
// for each setting read this way.
uint32_t CGatewayUSBToNodeDrv::ReadSetting(const CSettingLookup& setting) const
{
    uint32_t value = 0;
    if (m_parameterSet == nullptr || !setting.GetValue(*m_parameterSet, &value, sizeof(value)))
    {
        return 0;
    }
    return value;
}

CStdStr CGatewayUSBToNodeDrv::MakerDeviceId(uint16_t productId)
{
    // "VID_%.4X&PID_%.4X", written digit by digit: every gateway made names its ids, and a
    // formatted print of them cost more than the rest of the gateway's making.
    char deviceId[] = "VID_0000&PID_0000";
    // Digit 0 is the lowest four bits and goes to the rightmost place: 0x1A2B at position 4 puts B
    // at index 7 and 1 at index 4. The positions 4 and 13 are where the zeros of the template
    // begin, so they must change along with its text.
    const auto writeHex = [&deviceId](size_t position, uint16_t value) {
        for (size_t digit = 0; digit < 4; ++digit)
        {
            deviceId[position + 3 - digit] = "0123456789ABCDEF"[(value >> (4 * digit)) & 0xF];
        }
    };
    writeHex(4, kMakerUsbVendorId);
    writeHex(13, productId);
    return CStdStr(deviceId);
}

bool CGatewayUSBToNodeDrv::SetDeviceFilter(const CStdStr& driverName, const CStdStr& deviceFilter)
{
    // The base class gets the filter before the cache is checked, so it has received it even when
    // this method returns false.
    CGatewayIToDrv::SetDeviceFilter(driverName, deviceFilter);
    if (m_deviceInfoHandling == nullptr)
    {
        return false;
    }
    if (!deviceFilter.empty())
    {
        return AddIgnoreSerialNumberDevices(driverName, deviceFilter);
    }
    bool result = true;
    for (const CStdStr& deviceId : m_defaultIds)
    {
        // The call stands left of && so that a failed id does not keep the remaining ones from
        // being registered; a single failure still makes the result false.
        result = AddIgnoreSerialNumberDevices(driverName, deviceId) && result;
    }
    return result;
}

bool CGatewayUSBToNodeDrv::ScanDevices(CUsbDeviceInfoList& list, CStdStr& className)
{
    list.clear();
    std::vector<SUsbDeviceId> deviceIds;
    if (m_deviceInfoHandling == nullptr || !GetIgnoreSerialNumberDevices(deviceIds))
    {
        return false;
    }
    className = m_nodeHandle->GetDeviceInfoClassName();
    bool result = true;
    // The ids of every USB gateway are listed, so that the cache sees all devices in one merge;
    // those of the other gateways become plain records, which this gateway does not open.
    for (const SUsbDeviceId& deviceId : deviceIds)
    {
        const int own = IsIgnoreSerialNumberDevice(m_driverName, deviceId.vendorId, deviceId.productId) ? 1 : 0;
        // The own flag, 1 or 0, marks whether the id is registered under this gateway's driver
        // name. A failed listing ends the loop, but the records found so far stay in the list and
        // are still sorted.
        if (!m_nodeHandle->GetDeviceInfos(list, deviceId.vendorId, deviceId.productId, own))
        {
            result = false;
            break;
        }
    }
    // The stable sort keeps records with equal port chains in the order in which they were listed.
    std::stable_sort(list.begin(), list.end(),
                     [](const auto& a, const auto& b) { return ComparePortChains(*a, *b); });
    return result;
}

bool CGatewayUSBToNodeDrv::FillPortNames()
{
    std::vector<CStdStr> names;
    if (m_deviceInfoHandling == nullptr ||
        !m_deviceInfoHandling->GetPortNamesByDeviceId(m_deviceFilter, *m_nodeHandle->CreateRecord(), names))
    {
        m_portNames.clear();
        return false;
    }
    // The comparison works on a copy, so names keeps the cache's order for the loop below whatever
    // the call does to its argument. An equal list leaves the port names as they are and notifies
    // nobody.
    std::vector<CStdStr> compared = names;
    if (!IsPortNameListEqual(compared))
    {
        m_portNames.clear();
        for (const CStdStr& name : names)
        {
            AddPortName(name);
        }
        NotifyPortListeners();
    }
    return true;
}

// The port name is looked up in the cache, and the record found must pass the class and plugged-in
// checks before the handle sees it. After a successful OpenDevice, CompleteOpen decides the
// result.
bool CGatewayUSBToNodeDrv::OpenPort(const CStdStr& portName, CErrorInfo* errorInfo)
{
    CDvxSingleLock lock(&GetUsbDriverLock(), true);
    ClearError(errorInfo);
    EnsureListed();
    if (m_deviceInfoHandling == nullptr)
    {
        SetError(ErrorCode::kLibraryNotLoaded, errorInfo);
        return false;
    }
    const std::unique_ptr<CUsbDeviceInfo> record = m_deviceInfoHandling->FindDeviceInfo(portName);
    if (record == nullptr || !IsKindOf(record.get(), m_nodeHandle->GetDeviceInfoClassName()) ||
        record->GetPluggedIn() == 0)
    {
        // Whether a refused record is reported as an error is the leaf's choice, made in the
        // constructor; without it the open fails with the error left cleared.
        if (m_refusedRecordSetsError)
        {
            SetError(ErrorCode::kOpeningPort, errorInfo);
        }
        return false;
    }
    if (!m_nodeHandle->OpenDevice(*record))
    {
        // The cause is read before CloseDevice, since closing makes further calls that could
        // replace the handle's last error.
        const int cause = m_nodeHandle->GetLastError();
        CloseDevice();
        SetError(static_cast<uint32_t>(cause), errorInfo);
        return false;
    }
    return CompleteOpen(portName, errorInfo);
}

// Closing a port that is not open is an error, so a second ClosePort in a row fails with
// kPortNotOpen.
bool CGatewayUSBToNodeDrv::ClosePort(CErrorInfo* errorInfo)
{
    CDvxSingleLock lock(&GetUsbDriverLock(), true);
    ClearError(errorInfo);
    if (!m_nodeHandle->IsDeviceOpen())
    {
        SetError(ErrorCode::kPortNotOpen, errorInfo);
        return false;
    }
    if (!CloseDevice())
    {
        SetError(ErrorCode::kClosingPort, errorInfo);
        return false;
    }
    return true;
}

bool CGatewayUSBToNodeDrv::ResetPort(CErrorInfo* errorInfo)
{
    CDvxSingleLock lock(&GetUsbDriverLock(), true);
    ClearError(errorInfo);
    if (!m_nodeHandle->IsDeviceOpen())
    {
        SetError(ErrorCode::kPortNotOpen, errorInfo);
        return false;
    }
    // FlushInput is the leaf's own way of dropping input; the open check above spares it from
    // handling a closed device.
    if (!FlushInput())
    {
        SetError(ErrorCode::kResettingPort, errorInfo);
        return false;
    }
    return true;
}

// Unlike OpenPort, this does not ask for a plugged-in device, so the chain of a remembered but
// absent device can still be had. On false, devicePath is left untouched.
bool CGatewayUSBToNodeDrv::GetDevicePath(const CStdStr& portName, CStdStr& devicePath)
{
    EnsureListed();
    const std::unique_ptr<CUsbDeviceInfo> record =
        m_deviceInfoHandling != nullptr ? m_deviceInfoHandling->FindDeviceInfo(portName) : nullptr;
    if (record == nullptr || !IsKindOf(record.get(), m_nodeHandle->GetDeviceInfoClassName()))
    {
        return false;
    }
    devicePath = record->GetPortChain();
    return true;
}

// The time-out is stored first, so an ApplyBaudrate or FlushInput that reads it sees the new
// value. With changeOnly, an unchanged rate and an earlier successful flush, nothing is sent and
// the result is true; a changed rate is applied, but the input is not flushed again.
bool CGatewayUSBToNodeDrv::ApplyToOpenDevice(uint32_t baudrate, uint32_t timeout, bool changeOnly)
{
    m_currentTimeout = timeout;
    bool result = true;
    if (!changeOnly || baudrate != m_currentBaudrate)
    {
        result = ApplyBaudrate(baudrate);
        // A rate is remembered only once it was taken, so after a failure the next call with
        // changeOnly still sees a difference and tries again.
        if (result)
        {
            m_currentBaudrate = baudrate;
        }
    }
    if (result && !(changeOnly && m_settingsApplied))
    {
        result = FlushInput();
        // A later failed flush does not take back an earlier success; the failure shows only in
        // the result.
        m_settingsApplied = m_settingsApplied || result;
    }
    return result;
}
