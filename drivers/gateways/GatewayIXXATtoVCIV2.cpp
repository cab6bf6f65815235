/*
 * Connects the interface layer to the VCI 2 driver handle: adapter and port operations go to
 * m_handle, and a failure there is reported with an error code chosen for that operation. The
 * board is looked up by name among the records of the device-info handling, so the handling must
 * be set before port names can be read or a board prepared. Frame calls only hand back the
 * handle's result and set no error code here. Rescans use the lock owned by the VCI 4 gateway, so
 * the two never rescan at the same time.
 */
#include "drivers/gateways/GatewayIXXATtoVCIV2.h"

#include "core/error/ErrorCodes.h"
#include "core/platform/DvxCriticalSection.h"
#include "core/platform/DvxSingleLock.h"
#include "drivers/handles/ListedOnce.h"
#include "drivers/gateways/GatewayIXXATtoVCIV4.h"
#include "interface/IxxatDeviceInfoHandling.h"

namespace
{
// Selects this gateway's records in the handling, which keeps the VCI 3 and VCI 4 records under
// class names of their own.
constexpr const char* kRecordClass = "CVci2DeviceInfo";
}

CGatewayIXXATtoVCIV2::CGatewayIXXATtoVCIV2() : CGatewayCanBase("CGatewayIXXATtoVCIV2", "GatewayIXXATtoVCIV2", false)
{
    // Kept for the first open of a port, which programs the controller at the stored rate; without
    // it a port could not open before its first settings call.
    m_handle.SetPortSettings(m_currentBaudrate, m_currentTimeout);
}

std::unique_ptr<CGateway> CGatewayIXXATtoVCIV2::Clone() const
{
    auto clone = std::make_unique<CGatewayIXXATtoVCIV2>();
    clone->Assign(*this);
    // An interface opened through a clone finds its board's record through the same handling.
    clone->m_deviceInfoHandling = m_deviceInfoHandling;
    // Only the board is shared: the clone has its own handle object and opens its controller
    // through its own OpenPort.
    clone->m_handle.ShareBoard(m_handle);
    return clone;
}

bool CGatewayIXXATtoVCIV2::SetDeviceInfoHandling(CDeviceInfoHandlingBase* handling)
{
    // A handling of another kind becomes null here and the call still answers true; the lookups
    // then find no record and UpdateDeviceInfos answers false.
    m_deviceInfoHandling = dynamic_cast<CIxxatDeviceInfoHandling*>(handling);
    return true;
}

CVci2DeviceInfo* CGatewayIXXATtoVCIV2::FindRecord(const CStdStr& interfaceName) const
{
    // Null stands for three cases: no handling, no record found, or a record that is not a
    // CVci2DeviceInfo.
    return m_deviceInfoHandling == nullptr
               ? nullptr
               : dynamic_cast<CVci2DeviceInfo*>(m_deviceInfoHandling->FindDeviceInfo(kRecordClass, interfaceName));
}

bool CGatewayIXXATtoVCIV2::ReadPortNames()
{
    // Looks up the name stored in the gateway, whereas OpenInterface looks up the name it is
    // given.
    const CVci2DeviceInfo* record = FindRecord(m_interfaceName);
    if (record == nullptr)
    {
        return false;
    }
    for (const CStdStr& channel : record->GetChannelNames())
    {
        AddPortName(channel);
    }
    return true;
}

bool CGatewayIXXATtoVCIV2::OpenInterface(const CStdStr& interfaceName, CErrorInfo* errorInfo)
{
    const CVci2DeviceInfo* record = FindRecord(interfaceName);
    // The null test must come first, because OpenDevice takes the record by reference. A true
    // result therefore does not prove that a board was prepared.
    if (record != nullptr && !m_handle.OpenDevice(*record))
    {
        SetError(ErrorCode::kBadInterfaceName, errorInfo);
        return false;
    }
    return true;
}

bool CGatewayIXXATtoVCIV2::CloseInterface(CErrorInfo* errorInfo)
{
    if (!m_handle.CloseDevice())
    {
        SetError(ErrorCode::kClosingInterface, errorInfo);
        return false;
    }
    return true;
}

bool CGatewayIXXATtoVCIV2::OpenPort(const CStdStr& portName, CErrorInfo* errorInfo)
{
    if (!m_handle.OpenPort(portName))
    {
        SetError(ErrorCode::kOpeningPort, errorInfo);
        return false;
    }
    return true;
}

bool CGatewayIXXATtoVCIV2::ClosePort(CErrorInfo* errorInfo)
{
    if (!m_handle.ClosePort())
    {
        SetError(ErrorCode::kClosingPort, errorInfo);
        return false;
    }
    return true;
}

bool CGatewayIXXATtoVCIV2::ResetPort(CErrorInfo* errorInfo)
{
    if (!m_handle.ResetPort())
    {
        SetError(ErrorCode::kResettingPort, errorInfo);
        return false;
    }
    return true;
}

bool CGatewayIXXATtoVCIV2::SetPortSettings(uint32_t baudrate, uint32_t timeout, bool, CErrorInfo* errorInfo)
{
    // Example: if the handle refuses 500000 bit/s with a time-out of 300, these two members still
    // hold 500000 and 300, while GetPortSettings goes on asking the handle.
    m_currentBaudrate = baudrate;
    m_currentTimeout = timeout;
    if (!m_handle.SetPortSettings(baudrate, timeout))
    {
        SetError(ErrorCode::kConfiguringPortSettings, errorInfo);
        return false;
    }
    return true;
}

bool CGatewayIXXATtoVCIV2::GetPortSettings(uint32_t* baudrate, uint32_t* timeout, CErrorInfo* errorInfo)
{
    if (!m_handle.GetPortSettings(baudrate, timeout))
    {
        SetError(ErrorCode::kGettingPortSettings, errorInfo);
        return false;
    }
    return true;
}

bool CGatewayIXXATtoVCIV2::UpdateDeviceInfos(std::vector<CStdStr>* names)
{
    // Held until the method returns, so listing the boards and merging them is one step for the
    // other IXXAT gateways.
    CDvxSingleLock lock(&CGatewayIXXATtoVCIV4::EnumerationLock(), true);
    if (m_deviceInfoHandling == nullptr)
    {
        return false;
    }
    CIxxatDeviceInfoList scan;
    if (!ListDeviceInfosOnce(m_handle, scan))
    {
        return true;
    }
    // The names are read only after a successful merge, so they come from the updated records.
    return m_deviceInfoHandling->MergeDeviceInfos(kRecordClass, scan) &&
           m_deviceInfoHandling->GetPortNames(kRecordClass, names);
}

bool CGatewayIXXATtoVCIV2::TransmitFrame(uint32_t identifier, bool remote, uint8_t dlc, const uint8_t* data,
                                         uint32_t byteCount, bool)
{
    // The extended flag is left unnamed and unused, since only 11-bit identifiers are carried.
    return m_handle.TransmitFrame(identifier, remote, dlc, data, byteCount);
}

bool CGatewayIXXATtoVCIV2::ReceiveFrame(uint32_t timeout, bool, SReceivedFrame& frame)
{
    return m_handle.ReceiveFrame(timeout, &frame.identifier, &frame.remote, &frame.dlc, &frame.data);
}

bool CGatewayIXXATtoVCIV2::ReceiveFilteredFrame(uint32_t identifier, bool remote, uint32_t timeout, bool,
                                                SReceivedFrame& frame)
{
    return m_handle.ReceiveFilteredFrame(identifier, remote, timeout, &frame.identifier, &frame.remote, &frame.dlc,
                                        &frame.data);
}
