/*
 * Supplies the defaults of an export job: each optional file, filter or dictionary call answers 0
 * until a derived job overrides it.
 */
#include "exportimport/engine/ParameterExport.h"

CParameterExport::CParameterExport()
{
    CParameterExport::AddClassTag();
}

CParameterExport::~CParameterExport()
{
    // Stopping comes first, while m_fileName and the base part still exist.
    Stop();
}

void CParameterExport::AddClassTag()
{
    m_classTags = "-CParameterExport" + m_classTags;
}

int CParameterExport::SetParameterFile(CParameterFile*)
{
    return 0;
}

int CParameterExport::GetParameterDictionary(CParameterDictionary&)
{
    return 0;
}

int CParameterExport::SetParameterFilter(const CParameterFilter&)
{
    return 0;
}

int CParameterExport::SetParameterDictionary(const CParameterDictionary&)
{
    return 0;
}

CStdStr CParameterExport::GetReportTitle() const
{
    return GetReportTitleIn("Parameter Export Report", 9226);
}
