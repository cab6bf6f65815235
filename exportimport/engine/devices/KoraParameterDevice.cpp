/*
 * Assembles the Kora device from separate rule and converter objects, which it creates itself and
 * hands to the lists of the base class. The constructor does this for each new object, so a clone
 * gets rules and converters of its own and takes over only the wrapper and the report. Version
 * entries are decoded by VersionObjects.
 */
#include "exportimport/engine/devices/KoraParameterDevice.h"

#include "exportimport/engine/ConfigurationDateTimeException.h"
#include "exportimport/engine/ParameterDataConverter_2033hTo2100h.h"
#include "exportimport/engine/ParameterDataConverter_2101hTo2110h.h"
#include "exportimport/engine/SkippedParameterException.h"
#include "exportimport/engine/devices/SwitchedOnRule.h"
#include "exportimport/engine/devices/VersionObjects.h"
#include "exportimport/engine/exceptions/BlockCommutationParameterException.h"
#include "exportimport/engine/exceptions/KoraCommunicationParameterException.h"
#include "exportimport/engine/exceptions/KoraInputOutputParameterException.h"
#include "exportimport/engine/exceptions/PdoParameterException.h"

CKoraParameterDevice::CKoraParameterDevice()
{
    CKoraParameterDevice::AddClassTag();
    CKoraParameterDevice::CreateDataConverters();
    CKoraParameterDevice::CreateParameterExceptions();
}

std::unique_ptr<CParameterDevice> CKoraParameterDevice::Clone() const
{
    auto device = std::make_unique<CKoraParameterDevice>();
    device->SetCommunication(m_wrapper);
    device->SetReportHandling(m_report);
    return device;
}

void CKoraParameterDevice::AddClassTag()
{
    // The tag goes in front of those the base constructors left, so the class constructed last is
    // named first. A second call would add the tag again.
    m_classTags = "-CKoraParameterDevice" + m_classTags;
}

int CKoraParameterDevice::CreateParameterExceptions()
{
    DeleteParameterExceptions();
    AddParameterException(std::make_unique<CPdoParameterException>());
    AddParameterException(std::make_unique<CSkippedParameterException>());
    // The helper has already called SetOption(1) on this rule; a plain make_unique would leave
    // that call out.
    AddParameterException(MakeSwitchedOnRule<CKoraCommunicationParameterException>());
    AddParameterException(std::make_unique<CKoraInputOutputParameterException>());
    AddParameterException(std::make_unique<CBlockCommutationParameterException>());
    AddParameterException(std::make_unique<CConfigurationDateTimeException>(0x1020));
    return 1;
}

int CKoraParameterDevice::CreateDataConverters()
{
    // Cleared first for the same reason as the rules: a repeated call must not register a
    // converter twice.
    DeleteDataConverters();
    AddDataConverter(std::make_unique<CParameterDataConverter_2033hTo2100h>());
    AddDataConverter(std::make_unique<CParameterDataConverter_2101hTo2110h>());
    return 1;
}

int CKoraParameterDevice::GetVersionFromEntry(CObjectEntry* entry, SVersionRecord& version)
{
    // An entry with another index gives 0 and leaves the record alone, so the entries of a file
    // can be offered one after another.
    return VersionObjects::FromVersionObject(entry, 0x2003, &version);
}
