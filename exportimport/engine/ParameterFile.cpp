/*
 * Wraps a format's Load and Store with opening, closing and failure reports. LoadFromPath and
 * StoreToPath open the file, pass it to the virtual method and turn whatever that throws into a
 * file error and the answer 0. Errors go to a borrowed report, which has to be set beforehand for
 * them to be kept.
 */
#include "exportimport/engine/ParameterFile.h"

#include "core/platform/ReplacingFile.h"
#include "exportimport/engine/ParameterExportImportReportHandling.h"

namespace
{
constexpr unsigned kFailedOpeningFile = 9290;
constexpr unsigned kFailedCreatingFile = 9291;
constexpr unsigned kFailedParsingFile = 9292;
}

CParameterFile::CParameterFile() : m_classTags("-")
{
    CParameterFile::AddClassTag();
}

CParameterFile::~CParameterFile() = default;

void CParameterFile::AddClassTag()
{
    // The new name goes in front and reuses the dash already there, so "-" becomes
    // "-CParameterFile-" and neighbouring names share one dash.
    m_classTags = "-CParameterFile" + m_classTags;
}

int CParameterFile::Load(CParameterProcessBase*, CFile&, const std::atomic<int>*)
{
    return 0;
}

int CParameterFile::LoadFromPath(CParameterProcessBase* process, CStdStr path, const std::atomic<int>* runFlag)
{
    CFile file;
    if (!file.Open(path, CFile::modeRead))
    {
        ReportFileError(kFileErrorLoading, path, CStdStr(kFailedOpeningFile));
        return 0;
    }
    int result;
    try
    {
        // A Load that answers 0 without throwing adds no file error here; the 0 is just passed on.
        result = Load(process, file, runFlag);
    }
    catch (...)
    {
        // What the format threw (a parse error, a file error, anything) is the parse failure.
        result = 0;
        ReportFileError(kFileErrorLoading, path, CStdStr(kFailedParsingFile));
    }
    // A file opened for reading loses nothing when its close fails.
    try
    {
        file.Close();
    }
    catch (const CFileException&)
    {
    }
    return result;
}

int CParameterFile::Store(CParameterProcessBase*, CFile&, const std::atomic<int>*)
{
    return 0;
}

int CParameterFile::StoreToPath(CParameterProcessBase* process, CStdStr path, const std::atomic<int>* runFlag)
{
    CReplacingFile file;
    if (!file.Open(path))
    {
        ReportFileError(kFileErrorStoring, path, CStdStr(kFailedCreatingFile));
        return 0;
    }
    try
    {
        const int result = Store(process, file, runFlag);
        if (result == 0)
        {
            file.Discard();
            return 0;
        }
        // Commit stays inside the try, so a failure to complete the file is discarded and reported
        // like a failed write.
        file.Commit();
        return result;
    }
    catch (...)
    {
        // A write that failed (a full disk, an input/output error) or anything else the format
        // threw: the target keeps its old content.
        file.Discard();
        ReportFileError(kFileErrorStoring, path, CStdStr(kFailedCreatingFile));
        return 0;
    }
}

int CParameterFile::IsKindOf(CStdStr className) const
{
    // The dashes on both sides force a whole-name match: "CParameter" is searched as
    // "-CParameter-" and is not found in "-CParameterFile-".
    return m_classTags.find("-" + className + "-") != CStdStr::npos ? 1 : 0;
}

const CStdStr& CParameterFile::GetClassTags() const
{
    return m_classTags;
}

int CParameterFile::GetFileType(CStdStr& description, CStdStr& extension) const
{
    description = m_description;
    extension = m_extension;
    return 1;
}

int CParameterFile::ReportFileError(int kind, CStdStr path, CStdStr text, uint32_t errorCode)
{
    return m_report != nullptr ? m_report->AddFileError(kind, std::move(path), std::move(text), errorCode) : 0;
}

void CParameterFile::SetReportHandling(CParameterExportImportReportHandling* report)
{
    m_report = report;
}

CParameterExportImportReportHandling* CParameterFile::GetReportHandling() const
{
    return m_report;
}
