/*
 * Supplies the default answers of a CANopen parameter file, along with shared helpers for error
 * reports and version lookup. Reading or writing a record answers 0, which callers treat as a
 * failure, and leaves the record untouched. Comments and the device count are the exceptions: they
 * succeed with nothing in them, so a job can pass over them. The report helpers need m_report to
 * be set and answer 0 without it. ReadVersionsFromComments builds on ReadComments and searches the
 * text for fixed keywords.
 */
#include "exportimport/formats/CANopenParameterFile.h"

#include "core/od/ObjectEntry.h"
#include "core/text/DvxDataConversion.h"
#include "exportimport/engine/ParameterExportImportNetwork.h"
#include "exportimport/engine/ParameterExportImportReportHandling.h"
#include "parameters/description/DcfSections.h"

#include <utility>

CCANopenParameterFile::CCANopenParameterFile()
{
    CCANopenParameterFile::AddClassTag();
}

CCANopenParameterFile::~CCANopenParameterFile() = default;

void CCANopenParameterFile::AddClassTag()
{
    m_classTags = "-CCANopenParameterFile" + m_classTags;
}

int CCANopenParameterFile::ReadComments(CParameterProcessBase*, CComments&, const std::atomic<int>*)
{
    // Having no comments is no failure: 1 lets a sequence of reading steps go on with the empty
    // record.
    return 1;
}

int CCANopenParameterFile::ReadDeviceInfo(CParameterProcessBase*, FileSection::CDeviceInfo&, const std::atomic<int>*)
{
    return 0;
}

int CCANopenParameterFile::WriteDeviceInfo(CParameterProcessBase*, FileSection::CDeviceInfo&, const std::atomic<int>*)
{
    return 0;
}

int CCANopenParameterFile::ReadDeviceFileInfo(CParameterProcessBase*, uint32_t, CFileInfo&, const std::atomic<int>*)
{
    return 0;
}

int CCANopenParameterFile::ReadFileInfo(CParameterProcessBase*, CFileInfo&, const std::atomic<int>*)
{
    return 0;
}

int CCANopenParameterFile::WriteFileInfo(CParameterProcessBase*, CFileInfo&, const std::atomic<int>*)
{
    return 0;
}

int CCANopenParameterFile::ReadToolInfos(CParameterProcessBase*, CToolInfos&, const std::atomic<int>*)
{
    return 0;
}

int CCANopenParameterFile::WriteToolInfos(CParameterProcessBase*, CToolInfos&, const std::atomic<int>*)
{
    return 0;
}

int CCANopenParameterFile::ReadDeviceCommissioning(CParameterProcessBase*, CDeviceCommissioning&,
                                                   const std::atomic<int>*)
{
    return 0;
}

int CCANopenParameterFile::WriteDeviceCommissioning(CParameterProcessBase*, CDeviceCommissioning&,
                                                    const std::atomic<int>*)
{
    return 0;
}

int CCANopenParameterFile::ReadDeviceObjectDictionary(CParameterProcessBase*, uint32_t, CObjectDictionary&,
                                                      const std::atomic<int>*)
{
    return 0;
}

int CCANopenParameterFile::ReadObjectDictionary(CParameterProcessBase*, CObjectDictionary&, const std::atomic<int>*)
{
    return 0;
}

int CCANopenParameterFile::WriteObjectDictionary(CParameterProcessBase*, CObjectDictionary&, const std::atomic<int>*)
{
    return 0;
}

int CCANopenParameterFile::GetDeviceCount(uint32_t& count)
{
    // A count of 0 with the answer 1 says that there are no networks, so a loop over the count
    // makes no pass.
    count = 0;
    return 1;
}

// The text is dropped here, as is the controller type below; a caller gets no sign of it.
void CCANopenParameterFile::SetFieldbus(CStdStr) {}

void CCANopenParameterFile::SetControllerType(CStdStr) {}

// Answers 1 when the report has taken the error, and 0 without a report or an entry. The text is
// taken by value and moved on to the report.
int CCANopenParameterFile::ReportObjectError(int kind, const CObjectEntry* entry, CStdStr text)
{
    if (m_report == nullptr || entry == nullptr)
    {
        return 0;
    }
    CStdStr value;
    // The value is reported only for a failed write, where the entry holds what should have gone
    // into the file. For other kinds it stays empty.
    if (kind == kObjectErrorWritingFile)
    {
        entry->GetValueText(&value);
    }
    // The code names the cause: the file's content could not be read, or the file not written.
    return m_report->AddObjectError(kind, entry->GetIndex(), entry->GetSubIndex(), entry->m_parameterName, value,
                                    CParameterExportImportObjectError::CodeOrCause(kind, 0), std::move(text))
               ? 1
               : 0;
}

// The counterpart of ReportObjectError for an entry of the base type: the kind is fixed to a
// reading error, 255 takes the place of the entry's own sub-index, and the value is empty.
int CCANopenParameterFile::ReportStructuredObjectError(const CObjectEntryBase* entry, CStdStr text)
{
    if (m_report == nullptr || entry == nullptr)
    {
        return 0;
    }
    return m_report->AddObjectError(kObjectErrorReadingFile, entry->GetIndex(), 255, entry->m_parameterName, CStdStr(),
                                    CParameterExportImportObjectError::CodeOrCause(kObjectErrorReadingFile, 0),
                                    std::move(text))
               ? 1
               : 0;
}

// The answer 1 means that the comments could be read, not that the versions were found. An output
// whose keyword is missing or whose text is not a valid number keeps the caller's value, so
// callers must initialise all four. If the comments hold just a software version of 0x2130,
// softwareVersion becomes 8496 and the other three stay unchanged.
int CCANopenParameterFile::ReadVersionsFromComments(uint16_t& softwareVersion, uint16_t& hardwareVersion,
                                                    uint16_t& applicationNumber, uint16_t& applicationVersion)
{
    CComments comments;
    const std::atomic<int> running{1};
    // ReadComments gets a null process here and a flag that lives only for this call, so an
    // implementation must cope with the first and must not keep the second.
    if (!ReadComments(nullptr, comments, &running))
    {
        return 0;
    }
    const std::pair<const char*, uint16_t*> keys[] = {{"Software Version:", &softwareVersion},
                                                      {"Hardware Version:", &hardwareVersion},
                                                      {"Application Number:", &applicationNumber},
                                                      {"Application Version:", &applicationVersion}};
    for (const auto& [keyword, output] : keys)
    {
        CStdStr text;
        uint16_t number = 0;
        // The conversion goes into a local number first, so a failed one cannot leave a partial
        // value in the output.
        if (comments.FindValue(keyword, &text) && CDvxDataConversion().HexTextToUInt16(text, &number, false))
        {
            *output = number;
        }
    }
    return 1;
}
