/*
 * Keeps the target device for the import jobs, then uses it to head the report and to restore the
 * defaults. The device must be set before either, since both give 0 without one.
 */
#include "exportimport/engine/jobs/CANopenParameterImport.h"

#include "exportimport/engine/ParameterDevice.h"
#include "exportimport/engine/jobs/ParameterJobTools.h"

CCANopenParameterImport::CCANopenParameterImport()
{
    CCANopenParameterImport::AddClassTag();
}

CCANopenParameterImport::~CCANopenParameterImport()
{
    // Called here because this class's members are still alive; they are gone by the time a base
    // destructor runs.
    Stop();
}

void CCANopenParameterImport::AddClassTag()
{
    m_classTags = "-CCANopenParameterImport" + m_classTags;
}

int CCANopenParameterImport::SetParameterDevice(CParameterDevice* device)
{
    return CParameterJobTools::KeepDeviceOfKind(m_device, device, "CCANopenParameterDevice");
}

int CCANopenParameterImport::RestoreDefaultParameters(int showMessages)
{
    return m_device != nullptr ? m_device->RestoreDefaultParameters(this, showMessages) : 0;
}

int CCANopenParameterImport::InitReport(CParameterFile* file)
{
    if (m_device == nullptr)
    {
        return 0;
    }
    CStdStr deviceText;
    m_device->GetDeviceText(deviceText);
    return CParameterJobTools::PrepareReport(m_report, m_fileName, deviceText, GetReportTitle(), m_device, {file});
}
