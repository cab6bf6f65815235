/*
 * Gives the CANopen families their common ground: the shared PDO rule, and access to the device
 * through the communication wrapper. Each method that needs the wrapper tests it first, so a
 * device without communication answers 0 instead of failing. The remaining hooks give neutral
 * answers that a family overrides where it has something to add.
 */
#include "exportimport/engine/devices/CANopenParameterDevice.h"

#include "exportimport/engine/ExportImportCommunicationWrapper.h"
#include "exportimport/engine/exceptions/PdoParameterException.h"

CCANopenParameterDevice::CCANopenParameterDevice()
{
    // Only the tag is set here. The rules are left to CreateParameterExceptions, which this
    // constructor does not call, so a plain device starts without them.
    CCANopenParameterDevice::AddClassTag();
}

std::unique_ptr<CParameterDevice> CCANopenParameterDevice::Clone() const
{
    // The new device has no rules either, even if this one had them built; only the wrapper and
    // the report go along.
    auto device = std::make_unique<CCANopenParameterDevice>();
    device->SetCommunication(m_wrapper);
    device->SetReportHandling(m_report);
    return device;
}

void CCANopenParameterDevice::AddClassTag()
{
    m_classTags = "-CCANopenParameterDevice" + m_classTags;
}

int CCANopenParameterDevice::CreateParameterExceptions()
{
    // An override that builds its own list clears it in the same way, so it has to add the PDO
    // rule itself.
    DeleteParameterExceptions();
    AddParameterException(std::make_unique<CPdoParameterException>());
    return 1;
}

int CCANopenParameterDevice::GetNetworkName(CStdStr& name)
{
    return m_wrapper != nullptr ? m_wrapper->GetNetworkName(name) : 0;
}

int CCANopenParameterDevice::GetSerialNumber(uint32_t& serialNumber)
{
    return m_wrapper != nullptr ? m_wrapper->GetSerialNumber(serialNumber) : 0;
}

// The text is left untouched, so the caller must go by the 0.
int CCANopenParameterDevice::GetFieldbus(CStdStr&)
{
    return 0;
}

int CCANopenParameterDevice::GetControllerType(CStdStr&)
{
    return 0;
}

int CCANopenParameterDevice::GetVersionFromEntry(CObjectEntry*, SVersionRecord&)
{
    return 1;
}

int CCANopenParameterDevice::ReadObjectData(uint16_t index, uint8_t subIndex, void* data, uint32_t size,
                                            uint32_t* errorCode)
{
    // The conditional spans the whole test, so any non-zero answer of the wrapper becomes 1.
    // Without a wrapper, errorCode is not written, and the caller should give it a start value.
    return m_wrapper != nullptr && m_wrapper->ReadObjectData(index, subIndex, data, size, errorCode) ? 1 : 0;
}

int CCANopenParameterDevice::WriteObjectData(uint16_t index, uint8_t subIndex, const void* data, uint32_t size,
                                             uint32_t* errorCode)
{
    return m_wrapper != nullptr && m_wrapper->WriteObjectData(index, subIndex, data, size, errorCode) ? 1 : 0;
}
