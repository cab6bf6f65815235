// CParameterFile: the base of every parameter file format. It gives a format its type
// (description and extension), a kind test by class name, and loading from and storing to a path
// with uniform failure reports; the formats read and write an open file. A load catches
// everything its format throws; a store writes a temporary file beside the target and puts it in
// the target's place only when it is complete, so a file is never left half written.
#pragma once

#include "core/error/ErrorCodes.h"
#include "core/text/StdStr.h"

#include <atomic>
#include <cstdint>

class CFile;
class CParameterExportImportReportHandling;
class CParameterProcessBase;

class CParameterFile
{
public:
    static constexpr int kFileErrorLoading = 1;
    static constexpr int kFileErrorStoring = 2;

    CParameterFile();
    CParameterFile(const CParameterFile&) = delete;
    CParameterFile& operator=(const CParameterFile&) = delete;
    virtual ~CParameterFile();

    // Prepends "-" and the class's name to the class-tag chain.
    virtual void AddClassTag();
    // Reads the open file; process (may be null) receives progress texts, and the format ends
    // early when the run flag falls to 0. The base reads nothing and answers 0.
    virtual int Load(CParameterProcessBase* process, CFile& file, const std::atomic<int>* runFlag);
    // Opens the path and loads it; a file that does not open is the file error "Failed Opening
    // File" and one whose Load throws is "Failed Parsing File" (both kind 1). Answers Load's result.
    virtual int LoadFromPath(CParameterProcessBase* process, CStdStr path, const std::atomic<int>* runFlag);
    // Writes the open file; the base writes nothing and answers 0.
    virtual int Store(CParameterProcessBase* process, CFile& file, const std::atomic<int>* runFlag);
    // Stores into a temporary file beside the path and renames it over the path when Store
    // succeeded. A file that cannot be created, or a Store that throws or whose file cannot be
    // completed, is the file error "Failed Creating File" (kind 2), answers 0 and leaves the path as
    // it was. A Store that answers 0 leaves the path as it was too.
    virtual int StoreToPath(CParameterProcessBase* process, CStdStr path, const std::atomic<int>* runFlag);

    // Whether "-className-" is in the class-tag chain (exact, case-sensitive).
    int IsKindOf(CStdStr className) const;
    const CStdStr& GetClassTags() const;
    // Copies the format's description and extension out; 1.
    int GetFileType(CStdStr& description, CStdStr& extension) const;
    // Hands kind, path, text and the code a job that fails on it answers with to the report's
    // AddFileError; 0 without a report.
    int ReportFileError(int kind, CStdStr path, CStdStr text, uint32_t errorCode = ErrorCode::kBadParameter);
    void SetReportHandling(CParameterExportImportReportHandling* report);
    CParameterExportImportReportHandling* GetReportHandling() const;

protected:
    CStdStr m_classTags;
    CStdStr m_description;
    // The file extension without dot.
    CStdStr m_extension;
    // 1 for the text and XML formats, 0 for binary ones.
    int m_textFormat = 0;
    CParameterExportImportReportHandling* m_report = nullptr;
};
