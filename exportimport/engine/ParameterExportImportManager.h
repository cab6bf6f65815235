// CParameterExportImportManager: the object behind one parameter upload or download. It owns the
// communication wrapper through which the jobs reach the device, the factory that knows the device
// family's jobs and device, and the report that every job of the run writes into; it starts one
// job on its worker thread (under the progress dialog or without a window) and chooses the wording
// of the engine's texts: 0 the export and import texts, 1 the upload and download texts.
#pragma once

#include "core/text/StdStr.h"

#include <memory>

class CExportImportCommunicationWrapper;
class CParameterDictionary;
class CParameterExportImportCallback;
class CParameterExportImportFactory;
class CParameterExportImportReportHandling;

class CParameterExportImportManager
{
public:
    static constexpr int kWordingExportImport = 0;
    static constexpr int kWordingUploadDownload = 1;

    // Makes the wrapper, the factory (CreateFactory), then the report with this manager as its
    // owner; the factory gets both.
    CParameterExportImportManager();
    CParameterExportImportManager(const CParameterExportImportManager&) = delete;
    CParameterExportImportManager& operator=(const CParameterExportImportManager&) = delete;
    // Deletes the factory, which stops and joins every job, before the report and the wrapper the
    // jobs use.
    virtual ~CParameterExportImportManager();

    // Starts the export job that the file's extension selects and answers at once; 1 when it
    // started. With showMessages, a refusal is shown: a job still running, no job for the file's
    // type, or a job that does not start.
    virtual int StartExport(CStdStr fileName, int showMessages);
    virtual int StartImport(CStdStr fileName, int showMessages);
    // Forwards to the current export job, then the current import job (whose answer wins).
    virtual int GetParameterDictionary(CParameterDictionary& dictionary);
    virtual int SetParameterDictionary(const CParameterDictionary& dictionary);
    // Replaces the factory by a new one of the manager's kind and lends it the wrapper and the
    // report; 1.
    virtual int CreateFactory();

    int StartConversion(CStdStr sourceFile, CStdStr targetFile, int showMessages);
    // Forgets the current jobs and builds the family's jobs, file types and device; non-zero only
    // when all five builders succeeded, 0 without a factory.
    int SetDeviceFamily(CStdStr family, CStdStr protocolStack);

    // Run one job to its end on the calling thread. An export to an existing file asks first when
    // messages are shown (any answer but Yes stops there). With the dialog: 1 when it closed with
    // OK; without: 1 when the job ended in state 4.
    int RunExport(CStdStr fileName, int showDialog, int showMessages);
    int RunImport(CStdStr fileName, int showDialog, int showMessages);

    CExportImportCommunicationWrapper* GetCommunicationWrapper() const;
    CParameterExportImportFactory* GetFactory() const;
    CParameterExportImportReportHandling* GetReportHandling() const;
    void SetCallback(CParameterExportImportCallback* callback);
    CParameterExportImportCallback* GetCallback() const;
    int GetWording() const;
    void SetWording(int wording);
    // The folder of device descriptions that jobs read from (empty: none).
    const CStdStr& GetDescriptionFolder() const;

protected:
    // The factory of the manager's kind.
    virtual std::unique_ptr<CParameterExportImportFactory> MakeFactory();

private:
    // The text of the wording in place.
    CStdStr Worded(const char* exportImportText, unsigned uploadDownloadId) const;
    // A file name of a kind the family has no job for: the message, and the report's file error
    // with "File format not supported" as the factory's failed result.
    void RefuseFileKind(const CStdStr& fileName, int fileErrorKind, int showMessages);
    // Waits, pausing a little between the looks, until the current job no longer runs; 1 when it
    // ended in state 4.
    int WaitForProcessEnd();

    std::unique_ptr<CExportImportCommunicationWrapper> m_wrapper;
    std::unique_ptr<CParameterExportImportFactory> m_factory;
    std::unique_ptr<CParameterExportImportReportHandling> m_report;
    CParameterExportImportCallback* m_callback = nullptr;
    int m_wording = kWordingExportImport;
    CStdStr m_descriptionFolder;
};
