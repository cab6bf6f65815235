/*
 * Completes the Kora4 kind for one drive family by supplying the last rule and two converters. The
 * constructor tags the object and builds both lists, so Clone has only the wrapper and the report
 * left to pass on.
 */
#include "exportimport/engine/devices/Kora4ParameterDevice.h"

#include "exportimport/engine/ParameterDataConverter_Kora4_0100hTo0110h.h"
#include "exportimport/engine/ParameterDataConverter_Kora4_0161hTo0170h.h"
#include "exportimport/engine/exceptions/Kora4SsiAbsoluteEncoderException.h"

CKora4ParameterDevice::CKora4ParameterDevice()
{
    // Virtual calls made during construction stop at this class, and the class name in front makes
    // that visible. Overrides in a derived class are not reached from here.
    CKora4ParameterDevice::AddClassTag();
    CKora4ParameterDevice::CreateDataConverters();
    CKora4ParameterDevice::CreateParameterExceptions();
}

std::unique_ptr<CParameterDevice> CKora4ParameterDevice::Clone() const
{
    auto device = std::make_unique<CKora4ParameterDevice>();
    device->SetCommunication(m_wrapper);
    device->SetReportHandling(m_report);
    return device;
}

void CKora4ParameterDevice::AddClassTag()
{
    m_classTags = "-CKora4ParameterDevice" + m_classTags;
}

int CKora4ParameterDevice::CreateParameterExceptions()
{
    return CreateParameterExceptionsEndingWith(std::make_unique<CKora4SsiAbsoluteEncoderException>());
}

int CKora4ParameterDevice::CreateDataConverters()
{
    DeleteDataConverters();
    AddDataConverter(std::make_unique<CParameterDataConverter_Kora4_0100hTo0110h>());
    AddDataConverter(std::make_unique<CParameterDataConverter_Kora4_0161hTo0170h>());
    return 1;
}
