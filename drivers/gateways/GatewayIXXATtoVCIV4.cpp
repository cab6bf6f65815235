/*
 * Carries interface, port and frame operations to a handle held by pointer, so that a derived
 * gateway can bring another handle and record class and reuse the rest. An interface name leads to
 * a record in the device-info handling, the record to OpenDevice, and OpenPort then works on the
 * same handle. Each failed adapter or port step sets an error code, while frame calls only return
 * the handle's result. Clone builds an empty gateway of the same class, then copies the settings
 * and shares the open handles.
 */
#include "drivers/gateways/GatewayIXXATtoVCIV4.h"

#include "core/error/ErrorCodes.h"
#include "core/platform/DvxCriticalSection.h"
#include "core/platform/DvxSingleLock.h"
#include "drivers/handles/ListedOnce.h"
#include "interface/IxxatDeviceInfoHandling.h"

namespace
{
constexpr const char* kClassName = "CGatewayIXXATtoVCIV4";
constexpr const char* kProducerName = "GatewayIXXATtoVCIV4";
constexpr const char* kRecordClass = "CVci4DeviceInfo";
}

CDvxCriticalSection& CGatewayIXXATtoVCIV4::EnumerationLock()
{
    // A function-local static is created at the first call, and C++ makes that creation
    // thread-safe, so it does not matter which gateway rescans first.
    static CDvxCriticalSection lock;
    return lock;
}

CGatewayIXXATtoVCIV4::CGatewayIXXATtoVCIV4()
    : CGatewayIXXATtoVCIV4(kClassName, kProducerName, kRecordClass, std::make_unique<CDvxVci4Hndl>())
{
}

// The handle must not be null, as the body uses it at once. The producer name and record class are
// kept as bare pointers, so they must outlive the gateway, as string literals do.
CGatewayIXXATtoVCIV4::CGatewayIXXATtoVCIV4(const char* className, const char* producerName,
                                           const char* recordClass, std::unique_ptr<CDvxVci4HndlBase> handle)
    : CGatewayCanBase(className, producerName, false),
      m_producerName(producerName),
      m_recordClass(recordClass),
      m_handle(std::move(handle))
{
    // Kept for the first open although no controller is open yet.
    m_handle->SetPortSettings(m_currentBaudrate, m_currentTimeout);
}

// A derived class has to override this; otherwise its Clone would yield a plain VCI 4 gateway with
// the wrong handle and records.
std::unique_ptr<CGatewayIXXATtoVCIV4> CGatewayIXXATtoVCIV4::CreateEmpty() const
{
    return std::make_unique<CGatewayIXXATtoVCIV4>();
}

std::unique_ptr<CGateway> CGatewayIXXATtoVCIV4::Clone() const
{
    std::unique_ptr<CGatewayIXXATtoVCIV4> clone = CreateEmpty();
    clone->Assign(*this);
    clone->m_deviceInfoHandling = m_deviceInfoHandling;
    // The clone already owns a handle from its constructor; this call attaches that handle to what
    // the source has open.
    clone->m_handle->ShareOpenHandles(*m_handle);
    return clone;
}

bool CGatewayIXXATtoVCIV4::InitErrorHandling()
{
    StampProducer(m_producerName);
    return true;
}

bool CGatewayIXXATtoVCIV4::SetDeviceInfoHandling(CDeviceInfoHandlingBase* handling)
{
    // A handling of another kind leaves null and still answers true; the lack shows up later, as
    // kNullPointer from OpenInterface.
    m_deviceInfoHandling = dynamic_cast<CIxxatDeviceInfoHandling*>(handling);
    return true;
}

CVciDeviceInfo* CGatewayIXXATtoVCIV4::FindRecord(const CStdStr& interfaceName) const
{
    return m_deviceInfoHandling == nullptr
               ? nullptr
               : dynamic_cast<CVciDeviceInfo*>(m_deviceInfoHandling->FindDeviceInfo(m_recordClass, interfaceName));
}

bool CGatewayIXXATtoVCIV4::ReadPortNames()
{
    const CVciDeviceInfo* record = FindRecord(m_interfaceName);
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

bool CGatewayIXXATtoVCIV4::OpenInterface(const CStdStr& interfaceName, CErrorInfo* errorInfo)
{
    // Tested apart from the record, because FindRecord answers null in both cases and the caller
    // could not tell a missing handling from an unknown name.
    if (m_deviceInfoHandling == nullptr)
    {
        SetError(ErrorCode::kNullPointer, errorInfo);
        return false;
    }
    const CVciDeviceInfo* record = FindRecord(interfaceName);
    if (record == nullptr)
    {
        SetError(ErrorCode::kBadInterfaceName, errorInfo);
        return false;
    }
    if (!m_handle->OpenDevice(*record))
    {
        SetError(ErrorCode::kOpeningInterface, errorInfo);
        return false;
    }
    return true;
}

bool CGatewayIXXATtoVCIV4::CloseInterface(CErrorInfo* errorInfo)
{
    if (!m_handle->CloseDevice())
    {
        SetError(ErrorCode::kClosingInterface, errorInfo);
        return false;
    }
    return true;
}

bool CGatewayIXXATtoVCIV4::OpenPort(const CStdStr& portName, CErrorInfo* errorInfo)
{
    if (!m_handle->OpenPort(portName))
    {
        SetError(ErrorCode::kOpeningPort, errorInfo);
        return false;
    }
    return true;
}

bool CGatewayIXXATtoVCIV4::ClosePort(CErrorInfo* errorInfo)
{
    if (!m_handle->ClosePort())
    {
        SetError(ErrorCode::kClosingPort, errorInfo);
        return false;
    }
    return true;
}

bool CGatewayIXXATtoVCIV4::ResetPort(CErrorInfo* errorInfo)
{
    if (!m_handle->ResetPort())
    {
        SetError(ErrorCode::kResettingPort, errorInfo);
        return false;
    }
    // Reached only after a successful reset. With kResettingPort the queue has not been drained;
    // with kLibraryNotLoaded the reset itself had worked and only the draining failed.
    if (!m_handle->ClearReceiveQueue())
    {
        SetError(ErrorCode::kLibraryNotLoaded, errorInfo);
        return false;
    }
    return true;
}

bool CGatewayIXXATtoVCIV4::SetPortSettings(uint32_t baudrate, uint32_t timeout, bool, CErrorInfo* errorInfo)
{
    // Nothing is stored in the gateway: after a call with 250000 and 300, m_currentBaudrate and
    // m_currentTimeout keep their old values, unlike in the VCI 2 gateway.
    if (!m_handle->SetPortSettings(baudrate, timeout))
    {
        SetError(ErrorCode::kConfiguringPortSettings, errorInfo);
        return false;
    }
    return true;
}

bool CGatewayIXXATtoVCIV4::GetPortSettings(uint32_t* baudrate, uint32_t* timeout, CErrorInfo* errorInfo)
{
    if (!m_handle->GetPortSettings(baudrate, timeout))
    {
        SetError(ErrorCode::kGettingPortSettings, errorInfo);
        return false;
    }
    return true;
}

bool CGatewayIXXATtoVCIV4::UpdateDeviceInfos(std::vector<CStdStr>* names)
{
    // Taken before the handling is looked at and held through the merge, so rescans of different
    // gateways cannot mix their results.
    CDvxSingleLock lock(&EnumerationLock(), true);
    if (m_deviceInfoHandling == nullptr)
    {
        return false;
    }
    CIxxatDeviceInfoList scan;
    if (!ListDeviceInfosOnce(*m_handle, scan))
    {
        return true;
    }
    // The record class keeps the VCI 3 and VCI 4 results apart within one handling; the names are
    // fetched only if the merge succeeded.
    return m_deviceInfoHandling->MergeDeviceInfos(m_recordClass, scan) &&
           m_deviceInfoHandling->GetPortNames(m_recordClass, names);
}

bool CGatewayIXXATtoVCIV4::TransmitFrame(uint32_t identifier, bool remote, uint8_t dlc, const uint8_t* data,
                                         uint32_t byteCount, bool)
{
    return m_handle->TransmitFrame(identifier, remote, dlc, data, byteCount);
}

bool CGatewayIXXATtoVCIV4::ReceiveFrame(uint32_t timeout, bool, SReceivedFrame& frame)
{
    return m_handle->ReceiveFrame(timeout, &frame.identifier, &frame.remote, &frame.dlc, &frame.data);
}

bool CGatewayIXXATtoVCIV4::ReceiveFilteredFrame(uint32_t identifier, bool remote, uint32_t timeout, bool,
                                                SReceivedFrame& frame)
{
    // The identifier and remote flag say which frame is wanted, and the handle writes the received
    // one into the fields of frame.
    return m_handle->ReceiveFilteredFrame(identifier, remote, timeout, &frame.identifier, &frame.remote, &frame.dlc,
                                         &frame.data);
}
