/*
 * Fetches the device's current values for a filtered set of parameters into m_dictionary. RunSteps
 * loads the template document, reads what its reduction left into a local dictionary and lets
 * ReadEntries fill in the values one by one. The job's dictionary is replaced in one go at the
 * end, not entry by entry while the device is being read.
 */
#include "exportimport/formats/profile/ParameterDictionaryParameterExport.h"

#include "core/platform/DvxClock.h"
#include "core/platform/MemFile.h"
#include "exportimport/engine/ParameterDevice.h"
#include "exportimport/formats/profile/ParameterDictionaryParameterFile.h"

namespace
{
constexpr const char* kReadingParameters = "Reading Parameters from Device";
}

CParameterDictionaryParameterExport::CParameterDictionaryParameterExport()
{
    CParameterDictionaryParameterExport::AddClassTag();
    m_file = CreateParameterFile();
}

CParameterDictionaryParameterExport::~CParameterDictionaryParameterExport()
{
    Stop();
}

void CParameterDictionaryParameterExport::AddClassTag()
{
    m_classTags = "-CParameterDictionaryParameterExport" + m_classTags;
}

std::unique_ptr<CProfileParameterFile> CParameterDictionaryParameterExport::CreateParameterFile() const
{
    // The file gets its own copy of m_filter, so a filter changed afterwards reaches only a file
    // that is created, or handed the filter, again.
    auto file = std::make_unique<CParameterDictionaryParameterFile>();
    file->SetParameterFilter(m_filter);
    return file;
}

CStdStr CParameterDictionaryParameterExport::GetReportFileText() const
{
    return "Parameter Dictionary";
}

int CParameterDictionaryParameterExport::RunSteps()
{
    auto& file = static_cast<CParameterDictionaryParameterFile&>(*m_file);
    CParameterDictionary dictionary;
    if (IsRunning())
    {
        if (file.Load(this, *m_templateFile, GetRunFlag()) == 0 || !file.ReadParameterDictionary(dictionary))
        {
            // The job's dictionary stays as the last run left it.
            return 0;
        }
    }
    int result = 1;
    if (IsRunning())
    {
        const CParameterFilter* filter = file.GetParameterFilter();
        if (filter != nullptr && filter->HasSelection())
        {
            // Has to come before ReadEntries, whose iterators are to visit only the entries that
            // the filter lets through.
            dictionary.GetFilter().CopyFrom(*filter);
        }
        result = ReadEntries(dictionary);
    }
    // What was read so far, also after a failed read or a stop.
    m_dictionary.CopyFrom(dictionary);
    return result;
}

int CParameterDictionaryParameterExport::ReadEntries(CParameterDictionary& dictionary)
{
    ResetProgress();
    uint32_t count = 0;
    const auto counter = dictionary.CreateIterator();
    // Counts with the same iterator as the reading below, so the total matches the steps reported:
    // 40 entries give positions 1 to 40.
    for (counter->First(); !counter->IsDone(); counter->Next())
    {
        ++count;
    }
    AddProgressTotal(count);
    SetProcessText(CStdStr(kReadingParameters));
    int result = 1;
    uint32_t done = 0;
    const auto iterator = dictionary.CreateIterator();
    for (iterator->First(); !iterator->IsDone(); iterator->Next())
    {
        if (!IsRunning())
        {
            result = 0;
            break;
        }
        CParameterEntry* entry = iterator->Current();
        if (entry == nullptr || m_device->ReadParameter(entry) == 0)
        {
            // One failed entry makes the result 0, but the others are still read, because RunSteps
            // hands over the dictionary after a failure too.
            result = 0;
        }
        ++done;
        ReportProgress(done);
        CDvxClock::Sleep(1);
    }
    AddProgressPosition(count);
    return result;
}
