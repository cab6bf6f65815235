/*
 * Turns the controller job into the axis job by a constructor flag and a stricter version rule.
 */
#include "exportimport/formats/profile/SrafParameterExport.h"

CSrafParameterExport::CSrafParameterExport() : CSrcfParameterExport(true)
{
    CSrafParameterExport::AddClassTag();
}

CSrafParameterExport::~CSrafParameterExport()
{
    Stop();
}

void CSrafParameterExport::AddClassTag()
{
    m_classTags = "-CSrafParameterExport" + m_classTags;
}

bool CSrafParameterExport::NeedsBothVersions() const
{
    // A zero upper half in either number makes GetDeviceVersions ask the device.
    return true;
}
