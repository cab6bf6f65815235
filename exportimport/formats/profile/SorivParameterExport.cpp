/*
 * Copies the job's dictionary and filter in and out, and names the device class it accepts.
 */
#include "exportimport/formats/profile/SorivParameterExport.h"

CSorivParameterExport::CSorivParameterExport() = default;

CSorivParameterExport::~CSorivParameterExport()
{
    // Comes before the dictionary and filter that a run uses are destroyed.
    Stop();
}

int CSorivParameterExport::GetParameterDictionary(CParameterDictionary& dictionary)
{
    dictionary.CopyFrom(m_dictionary);
    return 1;
}

int CSorivParameterExport::SetParameterFilter(const CParameterFilter& filter)
{
    m_filter.CopyFrom(filter);
    return 1;
}

const char* CSorivParameterExport::GetDeviceClassName() const
{
    return "CSorivParameterDevice";
}
