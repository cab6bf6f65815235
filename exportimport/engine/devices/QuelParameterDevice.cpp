#include "exportimport/engine/devices/QuelParameterDevice.h"

#include "exportimport/engine/ConfigurationDateTimeException.h"
#include "exportimport/engine/ParameterDataConverter_Kora4_0161hTo0170h.h"
#include "exportimport/engine/devices/Kora4ParameterDevice.h"
#include "exportimport/engine/devices/SwitchedOnRule.h"
#include "exportimport/engine/devices/VersionObjects.h"
#include "exportimport/engine/exceptions/Kora4CommunicationParameterException.h"
#include "exportimport/engine/exceptions/Kora4InputOutputParameterException.h"
#include "exportimport/engine/exceptions/Kora4MotorSensorParameterException.h"
#include "exportimport/engine/exceptions/PdoParameterException.h"
#include "exportimport/engine/exceptions/QuelCurrentControllerGainException.h"

CQuelParameterDevice::CQuelParameterDevice()
{
    CQuelParameterDevice::AddClassTag();
    CQuelParameterDevice::CreateDataConverters();
    CQuelParameterDevice::CreateParameterExceptions();
}

std::unique_ptr<CParameterDevice> CQuelParameterDevice::Clone() const
{
    auto device = std::make_unique<CQuelParameterDevice>();
    device->SetCommunication(m_wrapper);
    device->SetReportHandling(m_report);
    return device;
}

void CQuelParameterDevice::AddClassTag()
{
    m_classTags = "-CQuelParameterDevice" + m_classTags;
}

int CQuelParameterDevice::CreateParameterExceptions()
{
    DeleteParameterExceptions();
    AddParameterException(std::make_unique<CPdoParameterException>());
    AddParameterException(MakeSwitchedOnRule<CKora4CommunicationParameterException>());
    AddParameterException(std::make_unique<CKora4InputOutputParameterException>());
    AddParameterException(std::make_unique<CConfigurationDateTimeException>(0x1020));
    AddParameterException(std::make_unique<CKora4MotorSensorParameterException>());
    AddParameterException(std::make_unique<CQuelCurrentControllerGainException>());
    return 1;
}

int CQuelParameterDevice::CreateDataConverters()
{
    DeleteDataConverters();
    AddDataConverter(std::make_unique<CParameterDataConverter_Kora4_0161hTo0170h>());
    return 1;
}

int CQuelParameterDevice::GetVersionFromEntry(CObjectEntry* entry, SVersionRecord& version)
{
    return VersionObjects::FromIdentityObject(entry, &version);
}

int CQuelParameterDevice::GetFieldbus(CStdStr& text)
{
    return CKora4ParameterDevice::ReadFieldbus(*this, text);
}

int CQuelParameterDevice::GetControllerType(CStdStr& text)
{
    return CKora4ParameterDevice::ReadControllerType(*this, text);
}
