/*
 * Sets up the Lumo2 device with its tag and three rules, and turns the number of the remote
 * network into a display name. The constructor adds no converters. Clone passes on the wrapper,
 * which GetNetworkName needs for its query.
 */
#include "exportimport/engine/devices/Lumo2ParameterDevice.h"

#include "exportimport/engine/ExportImportCommunicationWrapper.h"
#include "exportimport/engine/devices/SwitchedOnRule.h"
#include "exportimport/engine/devices/VersionObjects.h"
#include "exportimport/engine/exceptions/AxisDataException.h"
#include "exportimport/engine/exceptions/Lumo2CommunicationParameterException.h"
#include "exportimport/engine/exceptions/PdoParameterException.h"

CLumo2ParameterDevice::CLumo2ParameterDevice()
{
    CLumo2ParameterDevice::AddClassTag();
    CLumo2ParameterDevice::CreateParameterExceptions();
}

std::unique_ptr<CParameterDevice> CLumo2ParameterDevice::Clone() const
{
    auto device = std::make_unique<CLumo2ParameterDevice>();
    device->SetCommunication(m_wrapper);
    device->SetReportHandling(m_report);
    return device;
}

void CLumo2ParameterDevice::AddClassTag()
{
    m_classTags = "-CLumo2ParameterDevice" + m_classTags;
}

int CLumo2ParameterDevice::CreateParameterExceptions()
{
    DeleteParameterExceptions();
    AddParameterException(std::make_unique<CPdoParameterException>());
    AddParameterException(std::make_unique<CAxisDataException>());
    AddParameterException(MakeSwitchedOnRule<CLumo2CommunicationParameterException>());
    return 1;
}

int CLumo2ParameterDevice::GetVersionFromEntry(CObjectEntry* entry, SVersionRecord& version)
{
    return VersionObjects::FromVersionObject(entry, 0x2003, &version);
}

int CLumo2ParameterDevice::GetNetworkName(CStdStr& name)
{
    // Without a wrapper there is nothing to ask: the result is 0 and the name stays as it was.
    if (m_wrapper == nullptr)
    {
        return 0;
    }
    int network = 0;
    // A failed query or a negative number is treated as network 0, so the caller still gets
    // "Master Network" and a 1.
    if (!m_wrapper->GetRemoteNetworkId(network) || network < 0)
    {
        network = 0;
    }
    static const char* const kNames[] = {"Master Network", "Internal Network", "Slave Network"};
    if (network >= 0 && network < 3)
    {
        name = kNames[network];
    }
    else
    {
        // The third name doubles as the stem for higher numbers, counted one lower than the
        // network: network 5 becomes "Slave Network 4".
        name.Format("%s %i", kNames[2], network - 1);
    }
    return 1;
}
