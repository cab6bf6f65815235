/*
 * Runs the adapter, port and frame operations of both NI gateways on the handle that the leaf
 * returns from GetNiHandle, and reports failed adapter and port calls with error codes.
 * ReadPortNames takes the port names and the permitted bit rates from the same record, and
 * SetPortSettings later checks against those rates. The handle is a member of the leaf, so the
 * leaf's constructor has to call InitHandleSettings itself.
 */
#include "drivers/gateways/GatewayNiBase.h"

#include "core/error/ErrorCodes.h"
#include "core/platform/DvxCriticalSection.h"
#include "core/platform/DvxSingleLock.h"
#include "drivers/handles/ListedOnce.h"
#include "interface/NiDeviceInfoHandling.h"

#include <algorithm>

namespace
{
// One lock serves NI-CAN and NI-XNET together, since both rescan through this base.
CDvxCriticalSection& NiRescanLock()
{
    static CDvxCriticalSection lock;
    return lock;
}

// The lists are static, so the returned reference stays valid. A transceiver other than "LS" or
// "SW" gets the high-speed list: 800000 is then allowed, but 20000 is not.
const std::vector<int32_t>& BaudratesOfTransceiver(const CStdStr& transceiver)
{
    static const std::vector<int32_t> lowSpeed = {125000, 50000, 20000};
    static const std::vector<int32_t> singleWire = {50000, 20000};
    static const std::vector<int32_t> highSpeed = {1000000, 800000, 500000, 250000, 125000, 50000};
    if (transceiver == "LS")
    {
        return lowSpeed;
    }
    if (transceiver == "SW")
    {
        return singleWire;
    }
    return highSpeed;
}
}

CGatewayNiBase::CGatewayNiBase(const char* className, const char* producerName, const char* recordClass)
    : CGatewayCanBase(className, producerName, true), m_recordClass(recordClass)
{
    // No record is known yet, so the high-speed rates apply until ReadPortNames finds one.
    SetBaudrateSelection(BaudratesOfTransceiver(CStdStr()));
}

void CGatewayNiBase::InitHandleSettings()
{
    // Resolves to the leaf's handle only while the leaf's constructor body runs or later; called
    // from this class's constructor it would reach a pure virtual method.
    GetNiHandle().SetPortSettings(m_currentBaudrate, m_currentTimeout);
}

bool CGatewayNiBase::SetDeviceInfoHandling(CDeviceInfoHandlingBase* handling)
{
    m_deviceInfoHandling = dynamic_cast<CNiDeviceInfoHandling*>(handling);
    return true;
}

bool CGatewayNiBase::ReadPortNames()
{
    // A missing handling and a missing record both end as null, and the method then answers false
    // with the rate list unchanged.
    const CNiDeviceInfo* record =
        m_deviceInfoHandling != nullptr ? m_deviceInfoHandling->FindDeviceInfo(m_recordClass, m_interfaceName) : nullptr;
    if (record == nullptr)
    {
        return false;
    }
    for (const CStdStr& channel : record->GetChannelNames())
    {
        AddPortName(channel);
    }
    // Changes what SetPortSettings accepts: after a record with "SW", only 50000 and 20000 pass.
    SetBaudrateSelection(BaudratesOfTransceiver(record->GetTransceiver()));
    return true;
}

bool CGatewayNiBase::OpenInterface(const CStdStr& interfaceName, CErrorInfo* errorInfo)
{
    // Tested before the lookup, which goes through this pointer, and given a code different from
    // that of an unknown name.
    if (m_deviceInfoHandling == nullptr)
    {
        SetError(ErrorCode::kNullPointer, errorInfo);
        return false;
    }
    const CNiDeviceInfo* record = m_deviceInfoHandling->FindDeviceInfo(m_recordClass, interfaceName);
    if (record == nullptr)
    {
        SetError(ErrorCode::kBadInterfaceName, errorInfo);
        return false;
    }
    if (!GetNiHandle().OpenDevice(*record))
    {
        SetError(ErrorCode::kOpeningInterface, errorInfo);
        return false;
    }
    return true;
}

bool CGatewayNiBase::CloseInterface(CErrorInfo* errorInfo)
{
    if (!GetNiHandle().CloseDevice())
    {
        SetError(ErrorCode::kClosingInterface, errorInfo);
        return false;
    }
    return true;
}

bool CGatewayNiBase::OpenPort(const CStdStr& portName, CErrorInfo* errorInfo)
{
    if (!GetNiHandle().OpenPort(portName))
    {
        SetError(ErrorCode::kOpeningPort, errorInfo);
        return false;
    }
    return true;
}

bool CGatewayNiBase::ClosePort(CErrorInfo* errorInfo)
{
    if (!GetNiHandle().ClosePort())
    {
        SetError(ErrorCode::kClosingPort, errorInfo);
        return false;
    }
    return true;
}

bool CGatewayNiBase::ResetPort(CErrorInfo* errorInfo)
{
    if (!GetNiHandle().ResetPort())
    {
        SetError(ErrorCode::kResettingPort, errorInfo);
        return false;
    }
    return true;
}

bool CGatewayNiBase::SetPortSettings(uint32_t baudrate, uint32_t timeout, bool, CErrorInfo* errorInfo)
{
    // The list holds signed values, hence the cast. With the "LS" rates, 125000 goes on to the
    // handle, while 1000000 is refused without asking it; a refusal by the handle gives the same
    // error code.
    const bool listed =
        std::find(m_baudrates.begin(), m_baudrates.end(), static_cast<int32_t>(baudrate)) != m_baudrates.end();
    if (!listed || !GetNiHandle().SetPortSettings(baudrate, timeout))
    {
        SetError(ErrorCode::kConfiguringPortSettings, errorInfo);
        return false;
    }
    return true;
}

bool CGatewayNiBase::GetPortSettings(uint32_t* baudrate, uint32_t* timeout, CErrorInfo* errorInfo)
{
    if (!GetNiHandle().GetPortSettings(baudrate, timeout))
    {
        SetError(ErrorCode::kGettingPortSettings, errorInfo);
        return false;
    }
    return true;
}

bool CGatewayNiBase::UpdateDeviceInfos(std::vector<CStdStr>* names)
{
    // Held until the return, so the listing, the update of the records and the reading of the
    // names are not interleaved with another NI rescan.
    CDvxSingleLock lock(&NiRescanLock(), true);
    if (m_deviceInfoHandling == nullptr)
    {
        return false;
    }
    CNiDeviceInfoList scan;
    // A handle that cannot list is not treated as a failure, so true does not prove that names was
    // filled.
    if (!ListDeviceInfosOnce(GetNiHandle(), scan))
    {
        return true;
    }
    return m_deviceInfoHandling->UpdateDeviceInfos(scan) && m_deviceInfoHandling->GetPortNames(m_recordClass, names);
}

bool CGatewayNiBase::TransmitFrame(uint32_t identifier, bool remote, uint8_t dlc, const uint8_t* data,
                                   uint32_t byteCount, bool extended)
{
    // The extended flag is passed on, so one method serves both 11-bit and 29-bit identifiers; the
    // IXXAT gateways drop it.
    return GetNiHandle().TransmitFrame(extended, identifier, remote, dlc, data, byteCount);
}

bool CGatewayNiBase::ReceiveFrame(uint32_t timeout, bool extended, SReceivedFrame& frame)
{
    return GetNiHandle().ReceiveFrame(extended, timeout, &frame.identifier, &frame.remote, &frame.dlc, &frame.data);
}

bool CGatewayNiBase::ReceiveFilteredFrame(uint32_t identifier, bool remote, uint32_t timeout, bool extended,
                                          SReceivedFrame& frame)
{
    // The wanted identifier and remote flag go in by value, and the received ones come back
    // through frame.
    return GetNiHandle().ReceiveFilteredFrame(extended, identifier, remote, timeout, &frame.identifier, &frame.remote,
                                              &frame.dlc, &frame.data);
}
