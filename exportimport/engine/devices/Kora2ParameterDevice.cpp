/*
 * Sets up a Kora2 device: its download rules, its data converters between firmware versions and
 * the object its version is read from. The constructor builds both lists at once, so a new device
 * or a clone is ready as soon as the wrapper and the report are set. Both Create methods clear
 * their list first and can be called again without doubling entries.
 */
#include "exportimport/engine/devices/Kora2ParameterDevice.h"

#include "exportimport/engine/ConfigurationDateTimeException.h"
#include "exportimport/engine/ParameterDataConverter_2033hTo2100h.h"
#include "exportimport/engine/ParameterDataConverter_2101hTo2110h.h"
#include "exportimport/engine/ParameterDataConverter_2120hTo2121h.h"
#include "exportimport/engine/devices/SwitchedOnRule.h"
#include "exportimport/engine/devices/VersionObjects.h"
#include "exportimport/engine/exceptions/Kora2CommunicationParameterException.h"
#include "exportimport/engine/exceptions/Kora2InputOutputParameterException.h"
#include "exportimport/engine/exceptions/Kora2RegAndSensorConfigurationException.h"
#include "exportimport/engine/exceptions/PdoParameterException.h"

CKora2ParameterDevice::CKora2ParameterDevice()
{
    // The base constructor has run by now, so this class's tag goes in front of the base's. The
    // calls name the class, as a constructor does not dispatch to a derived override.
    CKora2ParameterDevice::AddClassTag();
    CKora2ParameterDevice::CreateDataConverters();
    CKora2ParameterDevice::CreateParameterExceptions();
}

std::unique_ptr<CParameterDevice> CKora2ParameterDevice::Clone() const
{
    // Rules and converters come fresh from the constructor; whatever this device's rules have
    // collected so far is not carried over to the clone.
    auto device = std::make_unique<CKora2ParameterDevice>();
    device->SetCommunication(m_wrapper);
    device->SetReportHandling(m_report);
    return device;
}

void CKora2ParameterDevice::AddClassTag()
{
    m_classTags = "-CKora2ParameterDevice" + m_classTags;
}

int CKora2ParameterDevice::CreateParameterExceptions()
{
    DeleteParameterExceptions();
    // The base's override is not called, so the PDO rule that every CANopen family shares has to
    // be added here as well.
    AddParameterException(std::make_unique<CPdoParameterException>());
    // This rule alone is built by MakeSwitchedOnRule; adding the plain exception class instead
    // would lose what that helper adds to it.
    AddParameterException(MakeSwitchedOnRule<CKora2CommunicationParameterException>());
    AddParameterException(std::make_unique<CKora2RegAndSensorConfigurationException>());
    AddParameterException(std::make_unique<CKora2InputOutputParameterException>());
    // The rule is told its object index here, 0x1020, while the others are built without
    // arguments.
    AddParameterException(std::make_unique<CConfigurationDateTimeException>(0x1020));
    return 1;
}

int CKora2ParameterDevice::CreateDataConverters()
{
    // The base constructor builds no converters, so this list is the family's own, and a converter
    // for a further version step has to be added below.
    DeleteDataConverters();
    AddDataConverter(std::make_unique<CParameterDataConverter_2033hTo2100h>());
    AddDataConverter(std::make_unique<CParameterDataConverter_2101hTo2110h>());
    AddDataConverter(std::make_unique<CParameterDataConverter_2120hTo2121h>());
    return 1;
}

int CKora2ParameterDevice::GetVersionFromEntry(CObjectEntry* entry, SVersionRecord& version)
{
    // Where the base accepts every entry and leaves the record alone, the version is taken here
    // from object 0x2003, and the helper's result goes to the caller unchanged.
    return VersionObjects::FromVersionObject(entry, 0x2003, &version);
}
