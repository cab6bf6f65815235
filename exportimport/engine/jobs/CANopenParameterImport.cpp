#include "exportimport/engine/jobs/CANopenParameterImport.h"

#include "exportimport/engine/ParameterDevice.h"
#include "exportimport/engine/jobs/ParameterImportFrame.h"

CCANopenParameterImport::CCANopenParameterImport()
{
    CCANopenParameterImport::AddClassTag();
}

CCANopenParameterImport::~CCANopenParameterImport()
{
    Stop();
}

void CCANopenParameterImport::AddClassTag()
{
    m_classTags = "-CCANopenParameterImport" + m_classTags;
}

int CCANopenParameterImport::SetParameterDevice(CParameterDevice* device)
{
    if (device == nullptr || !device->IsKindOf("CCANopenParameterDevice"))
    {
        return 0;
    }
    m_device = device;
    return 1;
}

int CCANopenParameterImport::RestoreDefaultParameters(int showMessages)
{
    return m_device != nullptr ? m_device->RestoreDefaultParameters(this, showMessages) : 0;
}

int CCANopenParameterImport::InitReport(CParameterFile* file)
{
    CStdStr deviceText;
    if (m_device != nullptr)
    {
        m_device->GetDeviceText(deviceText);
    }
    return CParameterImportFrame::InitReport(*this, m_device, file, m_fileName, deviceText);
}
