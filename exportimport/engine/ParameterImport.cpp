/*
 * Supplies the defaults of an import job: the optional operations answer 0 unless a concrete job
 * overrides them.
 */
#include "exportimport/engine/ParameterImport.h"

CParameterImport::CParameterImport()
{
    CParameterImport::AddClassTag();
}

CParameterImport::~CParameterImport()
{
    // The worker must end before m_fileName is destroyed, which happens ahead of the base
    // destructor's own Stop.
    Stop();
}

void CParameterImport::AddClassTag()
{
    m_classTags = "-CParameterImport" + m_classTags;
}

int CParameterImport::RestoreDefaultParameters(int)
{
    return 0;
}

int CParameterImport::GetParameterDictionary(CParameterDictionary&)
{
    return 0;
}

int CParameterImport::SetParameterFilter(const CParameterFilter&)
{
    return 0;
}

int CParameterImport::SetParameterDictionary(const CParameterDictionary&)
{
    return 0;
}

CStdStr CParameterImport::GetReportTitle() const
{
    return GetReportTitleIn("Parameter Import Report", 9299);
}
