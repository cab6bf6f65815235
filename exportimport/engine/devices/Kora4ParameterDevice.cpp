#include "exportimport/engine/devices/Kora4ParameterDevice.h"

#include "exportimport/engine/ConfigurationDateTimeException.h"
#include "exportimport/engine/ExportImportCommunicationWrapper.h"
#include "exportimport/engine/ParameterDataConverter_Kora4_0100hTo0110h.h"
#include "exportimport/engine/ParameterDataConverter_Kora4_0161hTo0170h.h"
#include "exportimport/engine/devices/SwitchedOnRule.h"
#include "exportimport/engine/devices/VersionObjects.h"
#include "exportimport/engine/exceptions/Kora4CommunicationParameterException.h"
#include "exportimport/engine/exceptions/Kora4InputOutputParameterException.h"
#include "exportimport/engine/exceptions/Kora4MotorSensorParameterException.h"
#include "exportimport/engine/exceptions/Kora4SsiAbsoluteEncoderException.h"
#include "exportimport/engine/exceptions/PdoParameterException.h"

CKora4ParameterDevice::CKora4ParameterDevice()
{
    CKora4ParameterDevice::AddClassTag();
    CKora4ParameterDevice::CreateDataConverters();
    CKora4ParameterDevice::CreateParameterExceptions();
}

std::unique_ptr<CParameterDevice> CKora4ParameterDevice::Clone() const
{
    auto device = std::make_unique<CKora4ParameterDevice>();
    device->SetCommunication(m_wrapper);
    device->SetReportHandling(m_report);
    return device;
}

void CKora4ParameterDevice::AddClassTag()
{
    m_classTags = "-CKora4ParameterDevice" + m_classTags;
}

int CKora4ParameterDevice::CreateParameterExceptions()
{
    DeleteParameterExceptions();
    AddParameterException(std::make_unique<CPdoParameterException>());
    AddParameterException(MakeSwitchedOnRule<CKora4CommunicationParameterException>());
    AddParameterException(std::make_unique<CKora4InputOutputParameterException>());
    AddParameterException(std::make_unique<CConfigurationDateTimeException>(0x1020));
    AddParameterException(std::make_unique<CKora4MotorSensorParameterException>());
    AddParameterException(std::make_unique<CKora4SsiAbsoluteEncoderException>());
    return 1;
}

int CKora4ParameterDevice::CreateDataConverters()
{
    DeleteDataConverters();
    AddDataConverter(std::make_unique<CParameterDataConverter_Kora4_0100hTo0110h>());
    AddDataConverter(std::make_unique<CParameterDataConverter_Kora4_0161hTo0170h>());
    return 1;
}

int CKora4ParameterDevice::GetVersionFromEntry(CObjectEntry* entry, SVersionRecord& version)
{
    return VersionObjects::FromIdentityObject(entry, &version);
}

namespace
{
// The code byte of the object; false for a failed read or an error code.
bool ReadCode(CCANopenParameterDevice& device, uint16_t index, uint8_t& code)
{
    uint32_t error = 0;
    return device.ReadObjectData(index, 0, &code, 1, &error) && error == 0;
}
} // namespace

int CKora4ParameterDevice::ReadFieldbus(CCANopenParameterDevice& device, CStdStr& text)
{
    static const char* const kFieldbuses[] = {"None", "CAN", "EtherCAT"};
    uint8_t code = 0;
    if (!ReadCode(device, 0x2010, code) || code >= 3)
    {
        return 0;
    }
    text = kFieldbuses[code];
    return 1;
}

int CKora4ParameterDevice::ReadControllerType(CCANopenParameterDevice& device, CStdStr& text)
{
    static const char* const kControllerTypes[] = {"Servo", "Positioning"};
    uint8_t code = 0;
    if (!ReadCode(device, 0x2011, code))
    {
        return 0;
    }
    if (code >= 2)
    {
        text.clear();
        return 0;
    }
    text = kControllerTypes[code];
    return 1;
}

int CKora4ParameterDevice::GetFieldbus(CStdStr& text)
{
    return ReadFieldbus(*this, text);
}

int CKora4ParameterDevice::GetControllerType(CStdStr& text)
{
    return ReadControllerType(*this, text);
}
