/*
 * Sets up the Lumo device, whose constructor adds the tag and then builds the rules. Clone starts
 * from a newly constructed device, so it passes on the wrapper and the report but no rules.
 */
#include "exportimport/engine/devices/LumoParameterDevice.h"

#include "exportimport/engine/SkippedParameterException.h"
#include "exportimport/engine/devices/SwitchedOnRule.h"
#include "exportimport/engine/devices/VersionObjects.h"
#include "exportimport/engine/exceptions/LumoCommunicationParameterException.h"
#include "exportimport/engine/exceptions/PdoParameterException.h"

CLumoParameterDevice::CLumoParameterDevice()
{
    CLumoParameterDevice::AddClassTag();
    CLumoParameterDevice::CreateDataConverters();
    CLumoParameterDevice::CreateParameterExceptions();
}

std::unique_ptr<CParameterDevice> CLumoParameterDevice::Clone() const
{
    auto device = std::make_unique<CLumoParameterDevice>();
    device->SetCommunication(m_wrapper);
    device->SetReportHandling(m_report);
    return device;
}

void CLumoParameterDevice::AddClassTag()
{
    m_classTags = "-CLumoParameterDevice" + m_classTags;
}

int CLumoParameterDevice::CreateParameterExceptions()
{
    DeleteParameterExceptions();
    AddParameterException(std::make_unique<CPdoParameterException>());
    AddParameterException(std::make_unique<CSkippedParameterException>());
    // This rule arrives with SetOption(1) already called by the helper, which a plain make_unique
    // would not do.
    AddParameterException(MakeSwitchedOnRule<CLumoCommunicationParameterException>());
    return 1;
}

int CLumoParameterDevice::CreateDataConverters()
{
    // The family has no converters, and the list is left as it is.
    return 1;
}

int CLumoParameterDevice::GetVersionFromEntry(CObjectEntry* entry, SVersionRecord& version)
{
    // The version object sits at 0x5003 here, not at the 0x2003 that the Lumo2 device uses. An
    // entry with another index is refused with 0 and fills nothing.
    return VersionObjects::FromVersionObject(entry, 0x5003, &version);
}
