/*
 * Runs the inherited import with a CSrafParameterFile, supplied through the base's protected
 * constructor so that renewed files have this type too, and passes requests to restore the
 * defaults to CParameterImportFrame with the kept device.
 */
#include "exportimport/engine/jobs/SrafParameterImport.h"

#include "exportimport/engine/jobs/ParameterImportFrame.h"
#include "exportimport/formats/profile/SrafParameterFile.h"

CSrafParameterImport::CSrafParameterImport()
    : CSrcfParameterImport([] { return std::make_unique<CSrafParameterFile>(); })
{
    CSrafParameterImport::AddClassTag();
}

CSrafParameterImport::~CSrafParameterImport()
{
    Stop();
}

void CSrafParameterImport::AddClassTag()
{
    m_classTags = "-CSrafParameterImport" + m_classTags;
}

int CSrafParameterImport::RestoreDefaultParameters(int showMessages)
{
    return CParameterImportFrame::RestoreDefaultParametersWithMessage(*this, m_device, showMessages);
}
