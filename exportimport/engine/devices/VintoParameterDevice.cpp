/*
 * Sets up the Vinto device: its constructor adds the tag and the rules, and no converters. The
 * rules are kept in one list whose order is the order they run in. A clone builds that list anew
 * and receives the wrapper and the report afterwards.
 */
#include "exportimport/engine/devices/VintoParameterDevice.h"

#include "exportimport/engine/ConfigurationDateTimeException.h"
#include "exportimport/engine/devices/SwitchedOnRule.h"
#include "exportimport/engine/devices/VersionObjects.h"
#include "exportimport/engine/exceptions/PdoParameterException.h"
#include "exportimport/engine/exceptions/VintoCommunicationParameterException.h"
#include "exportimport/engine/exceptions/VintoInputOutputParameterException.h"
#include "exportimport/engine/exceptions/VintoMotorSensorParameterException.h"

CVintoParameterDevice::CVintoParameterDevice()
{
    CVintoParameterDevice::AddClassTag();
    CVintoParameterDevice::CreateParameterExceptions();
}

std::unique_ptr<CParameterDevice> CVintoParameterDevice::Clone() const
{
    auto device = std::make_unique<CVintoParameterDevice>();
    device->SetCommunication(m_wrapper);
    device->SetReportHandling(m_report);
    return device;
}

void CVintoParameterDevice::AddClassTag()
{
    // Put in front, not appended, so this class is named before the bases whose constructors ran
    // earlier.
    m_classTags = "-CVintoParameterDevice" + m_classTags;
}

int CVintoParameterDevice::CreateParameterExceptions()
{
    DeleteParameterExceptions();
    AddParameterException(std::make_unique<CPdoParameterException>());
    // The helper returns this rule with SetOption(1) already called; the other rules are added as
    // constructed.
    AddParameterException(MakeSwitchedOnRule<CVintoCommunicationParameterException>());
    AddParameterException(std::make_unique<CVintoInputOutputParameterException>());
    AddParameterException(std::make_unique<CConfigurationDateTimeException>(0x1020));
    AddParameterException(std::make_unique<CVintoMotorSensorParameterException>());
    return 1;
}

int CVintoParameterDevice::GetVersionFromEntry(CObjectEntry* entry, SVersionRecord& version)
{
    // Entries other than sub-indices 1 to 4 of 0x2003 with a 2-byte value give 0 and leave the
    // record unchanged.
    return VersionObjects::FromVersionObject(entry, 0x2003, &version);
}
