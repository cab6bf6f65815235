/*
 * Completes the Kora4 kind for the Quel drives with one last rule and one converter, which the
 * Kora4 device uses too. The constructor builds both lists, so Clone adds only the wrapper and the
 * report.
 */
#include "exportimport/engine/devices/QuelParameterDevice.h"

#include "exportimport/engine/ParameterDataConverter_Kora4_0161hTo0170h.h"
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
    // The base method empties the list before it fills it, so no delete is needed here.
    return CreateParameterExceptionsEndingWith(std::make_unique<CQuelCurrentControllerGainException>());
}

int CQuelParameterDevice::CreateDataConverters()
{
    DeleteDataConverters();
    AddDataConverter(std::make_unique<CParameterDataConverter_Kora4_0161hTo0170h>());
    return 1;
}
