/*
 * Sets up the Soriv device with four rules and lets them compete for each parameter.
 * CollectParameter walks the list that CreateParameterExceptions filled, so the order of adding
 * decides which rule wins when two would claim the same parameter. A clone has its own rules but
 * must be given a wrapper and a report by the caller.
 */
#include "exportimport/engine/devices/SorivParameterDevice.h"

#include "exportimport/engine/ExportImportCommunicationWrapper.h"
#include "exportimport/engine/ParameterException.h"
#include "exportimport/engine/exceptions/SorivEtherCATSyncManagerException.h"
#include "exportimport/engine/exceptions/SorivInputOutputParameterException.h"
#include "exportimport/engine/exceptions/SorivMotorSensorParameterException.h"
#include "exportimport/engine/exceptions/SorivPdoParameterException.h"

CSorivParameterDevice::CSorivParameterDevice()
{
    CSorivParameterDevice::AddClassTag();
    CSorivParameterDevice::CreateParameterExceptions();
}

std::unique_ptr<CParameterDevice> CSorivParameterDevice::Clone() const
{
    return std::make_unique<CSorivParameterDevice>();
}

void CSorivParameterDevice::AddClassTag()
{
    m_classTags = "-CSorivParameterDevice" + m_classTags;
}

int CSorivParameterDevice::Reset()
{
    // A missing wrapper is no failure: the result is 1 either way, and the outcome of the clearing
    // is not passed on.
    if (m_wrapper != nullptr)
    {
        m_wrapper->ClearDeviceErrors(nullptr);
    }
    return 1;
}

int CSorivParameterDevice::CreateParameterExceptions()
{
    DeleteParameterExceptions();
    AddParameterException(std::make_unique<CSorivPdoParameterException>());
    AddParameterException(std::make_unique<CSorivEtherCATSyncManagerException>());
    AddParameterException(std::make_unique<CSorivInputOutputParameterException>());
    AddParameterException(std::make_unique<CSorivMotorSensorParameterException>());
    return 1;
}

int CSorivParameterDevice::ReportParameterError(int kind, CParameterEntry* entry, uint32_t code)
{
    return ReportParameterEntryError(m_report, m_wrapper, kind, entry, code);
}

int CSorivParameterDevice::CollectParameter(CParameterEntry* entry)
{
    for (const auto& exception : m_exceptions)
    {
        // The first claim ends the search, and later rules never see the parameter. The 0 after
        // the loop tells the caller that no rule took it.
        if (exception->CollectParameter(entry))
        {
            return 1;
        }
    }
    return 0;
}
