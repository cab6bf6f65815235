/*
 * Adds only a class tag and a matching Clone to the Brel device, whose constructor has already run
 * when the tag is put in front.
 */
#include "exportimport/engine/devices/Prax2ParameterDevice.h"

CPrax2ParameterDevice::CPrax2ParameterDevice()
{
    CPrax2ParameterDevice::AddClassTag();
}

std::unique_ptr<CParameterDevice> CPrax2ParameterDevice::Clone() const
{
    auto device = std::make_unique<CPrax2ParameterDevice>();
    device->SetCommunication(m_wrapper);
    device->SetReportHandling(m_report);
    return device;
}

void CPrax2ParameterDevice::AddClassTag()
{
    m_classTags = "-CPrax2ParameterDevice" + m_classTags;
}
