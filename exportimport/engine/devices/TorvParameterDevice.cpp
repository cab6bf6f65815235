/*
 * Sets up the Torv device: the constructor tags it and fills the rule list, and adds no
 * converters. Clone repeats that construction and then passes on the wrapper and the report, so
 * the two devices do not share rule objects.
 */
#include "exportimport/engine/devices/TorvParameterDevice.h"

#include "exportimport/engine/ConfigurationDateTimeException.h"
#include "exportimport/engine/devices/SwitchedOnRule.h"
#include "exportimport/engine/devices/VersionObjects.h"
#include "exportimport/engine/exceptions/PdoParameterException.h"
#include "exportimport/engine/exceptions/TorvCommunicationParameterException.h"
#include "exportimport/engine/exceptions/TorvInputOutputParameterException.h"
#include "exportimport/engine/exceptions/TorvMotorSensorParameterException.h"

CTorvParameterDevice::CTorvParameterDevice()
{
    CTorvParameterDevice::AddClassTag();
    CTorvParameterDevice::CreateParameterExceptions();
}

std::unique_ptr<CParameterDevice> CTorvParameterDevice::Clone() const
{
    auto device = std::make_unique<CTorvParameterDevice>();
    device->SetCommunication(m_wrapper);
    device->SetReportHandling(m_report);
    return device;
}

void CTorvParameterDevice::AddClassTag()
{
    m_classTags = "-CTorvParameterDevice" + m_classTags;
}

int CTorvParameterDevice::CreateParameterExceptions()
{
    // Without this a second call would append the five rules again behind the first five.
    DeleteParameterExceptions();
    AddParameterException(std::make_unique<CPdoParameterException>());
    // Built by the helper because this rule needs its SetOption(1) call before it joins the list.
    AddParameterException(MakeSwitchedOnRule<CTorvCommunicationParameterException>());
    AddParameterException(std::make_unique<CTorvInputOutputParameterException>());
    AddParameterException(std::make_unique<CConfigurationDateTimeException>(0x1020));
    AddParameterException(std::make_unique<CTorvMotorSensorParameterException>());
    return 1;
}

int CTorvParameterDevice::GetVersionFromEntry(CObjectEntry* entry, SVersionRecord& version)
{
    // Sets one word of the record per matching entry, so a full record takes four entries,
    // sub-indices 1 to 4 of 0x2003.
    return VersionObjects::FromVersionObject(entry, 0x2003, &version);
}
