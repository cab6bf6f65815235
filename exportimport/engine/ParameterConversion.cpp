/*
 * Tags each conversion job with its class on construction, stops the job on destruction and picks
 * the title of its report.
 */
#include "exportimport/engine/ParameterConversion.h"

CParameterConversion::CParameterConversion()
{
    CParameterConversion::AddClassTag();
}

CParameterConversion::~CParameterConversion()
{
    Stop();
}

void CParameterConversion::AddClassTag()
{
    m_classTags = "-CParameterConversion" + m_classTags;
}

CStdStr CParameterConversion::GetReportTitle() const
{
    return GetReportTitleIn("Parameter Conversion Report", 9300);
}
