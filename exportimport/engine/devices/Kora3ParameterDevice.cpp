/*
 * Equips the Kora3 device in its constructor: the object is tagged and its rule list filled, while
 * no converters are added here. Clone relies on this, so it builds a fresh device and hands on
 * just the wrapper and the report. Version words are taken from an entry by the shared
 * VersionObjects helper.
 */
#include "exportimport/engine/devices/Kora3ParameterDevice.h"

#include "exportimport/engine/ConfigurationDateTimeException.h"
#include "exportimport/engine/devices/VersionObjects.h"
#include "exportimport/engine/exceptions/EtherCATSyncManagerException.h"
#include "exportimport/engine/exceptions/Kora2InputOutputParameterException.h"
#include "exportimport/engine/exceptions/Kora2RegAndSensorConfigurationException.h"

CKora3ParameterDevice::CKora3ParameterDevice()
{
    CKora3ParameterDevice::AddClassTag();
    CKora3ParameterDevice::CreateParameterExceptions();
}

std::unique_ptr<CParameterDevice> CKora3ParameterDevice::Clone() const
{
    auto device = std::make_unique<CKora3ParameterDevice>();
    device->SetCommunication(m_wrapper);
    device->SetReportHandling(m_report);
    return device;
}

void CKora3ParameterDevice::AddClassTag()
{
    m_classTags = "-CKora3ParameterDevice" + m_classTags;
}

int CKora3ParameterDevice::CreateParameterExceptions()
{
    // Emptying the list first lets the method be called again without doubling the rules. The
    // rules run in the order they are added, so a new one needs its place chosen.
    DeleteParameterExceptions();
    AddParameterException(std::make_unique<CKora2RegAndSensorConfigurationException>());
    AddParameterException(std::make_unique<CKora2InputOutputParameterException>());
    AddParameterException(std::make_unique<CConfigurationDateTimeException>(0x2F20));
    AddParameterException(std::make_unique<CEtherCATSyncManagerException>());
    return 1;
}

int CKora3ParameterDevice::GetVersionFromEntry(CObjectEntry* entry, SVersionRecord& version)
{
    return VersionObjects::FromVersionObject(entry, 0x2003, &version);
}

int CKora3ParameterDevice::GetNetworkName(CStdStr& name)
{
    // A name left in the caller's text from an earlier call must not survive, because the 1 below
    // reports success.
    name.clear();
    return 1;
}
