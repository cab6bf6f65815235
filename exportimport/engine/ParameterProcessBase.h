// CParameterProcessBase: an export, import or conversion job. It runs its body on a worker thread
// (CThreadBase), keeps a state that hosts and the progress dialog read (0 idle, 1 running,
// 2 stopped, 3 failed, 4 succeeded), numbers the progress texts and result messages it makes,
// reports them through its callback and knows the report, the factory and the template file of
// its run. Concrete jobs supply Run and call Stop in their destructors.
#pragma once

#include "core/text/StdStr.h"
#include "exportimport/engine/ThreadBase.h"

#include <cstdint>
#include <map>
#include <memory>
#include <mutex>

class CFileInfo;
class CMemFile;
class CParameterExportImportCallback;
class CParameterExportImportFactory;
class CParameterExportImportReportHandling;

class CParameterProcessBase : public CThreadBase
{
public:
    static constexpr int kStateIdle = 0;
    static constexpr int kStateRunning = 1;
    static constexpr int kStateStopped = 2;
    static constexpr int kStateFailed = 3;
    static constexpr int kStateSucceeded = 4;
    // Texts and messages a job keeps at most.
    static constexpr unsigned kMaxKeptTexts = 65535;

    CParameterProcessBase();
    // Stops the worker and waits for it, then frees the texts, messages and template.
    ~CParameterProcessBase() override;

    // Sets state 1, then starts the thread (state 1 also when it does not start).
    int Start() override;
    virtual void AddClassTag();
    // Makes a fresh template file and loads the template into it (LoadTemplate).
    virtual int PrepareStart();
    // 0 unless the job has a network name to put before its texts.
    virtual int GetCurrentNetworkName(CStdStr& name);
    // 0 unless the job asks its device.
    virtual int GetDeviceVersions(uint16_t* softwareVersion, uint16_t* hardwareVersion, uint16_t* applicationNumber,
                                  uint16_t* applicationVersion);
    // The type of the template file the job reads; 0 when it names none (then any kind serves).
    virtual int GetTemplateFileType(CStdStr& description, CStdStr& extension);

    // 1 while the thread is active, else the stored state.
    int GetProcessState();
    int IsSucceeded();
    int IsStopped();
    // Stores 2 when stopped, else 4 on success, else 3; answers 0.
    int SetFinished(int success, int stopped);
    int SetState(int state);

    int SetFactory(CParameterExportImportFactory* factory);
    CParameterExportImportFactory* GetFactory() const;
    void SetReportHandling(CParameterExportImportReportHandling* report);
    CParameterExportImportReportHandling* GetReportHandling() const;
    void SetCallback(CParameterExportImportCallback* callback);
    CParameterExportImportCallback* GetCallback() const;
    const CStdStr& GetClassTags() const;

    // With a callback and fewer than 65535 kept texts: keeps the text ("network: text" when the
    // job names a network) under the next key and tells the callback; its answer, else 0.
    int SetProcessText(CStdStr text);
    // The same for a process that may be null (then it does nothing and answers 1).
    static int SetProcessText(CParameterProcessBase* process, CStdStr text);
    // Copies the text kept under the key; 0 for a key that holds none.
    int GetProcessText(unsigned key, CStdStr& text);
    // Forgets every text; numbering starts again at 1. Answers 1.
    int ClearProcessTexts();
    // While fewer than 65535 messages are kept: keeps the message under the next key of both
    // lists and tells the callback; its answer, else 0. At the limit the message is dropped.
    int AddMessage(CStdStr text, int success);
    // The message kept under the key in the success or failure list; 0 when there is none.
    int GetMessage(int key, int success, CStdStr& text) const;
    int ClearMessages();

    // Fills the file with the factory's template for the device's versions; state 3 and 0 when
    // there is no factory, the device gives no versions or no template is found (the last two
    // are the report's file error, under the package's path).
    int LoadTemplate(CMemFile* file);
    // The template that PrepareStart loaded, or null.
    CMemFile* GetTemplateFile() const;
    // The description folder of the manager behind the report; empty without either.
    CStdStr GetDescriptionFolder() const;
    // The library's description and file version, "Tarvex Library 1.0.0.0"; 0 without a factory.
    int GetToolVersionText(CStdStr& text) const;
    // The file information of a file the job writes, each value stored only while the run flag is
    // set: FileName the name of the path, Description the factory's file description, creation
    // and modification time and date now, CreatedBy and ModifiedBy the factory's author; the
    // record's other values stay. 0 without a factory.
    int FillFileInfo(CFileInfo& info, const CStdStr& path, const std::atomic<int>* runFlag) const;
    // The progress of the job's walks: a total of steps and the steps of the walks done, to which
    // a walk under way adds its own steps when it reports.
    void ResetProgress();
    void AddProgressTotal(uint32_t steps);
    void AddProgressPosition(uint32_t steps);
    uint32_t GetProgressTotal() const { return m_progressTotal; }
    uint32_t GetProgressPosition() const { return m_progressPosition; }
    // Tells the callback the per mille of (position + steps) of the total, truncated; nothing
    // without a callback or while the total is 0.
    void ReportProgress(uint32_t steps);

    // The wording of the manager behind the report (0 also without a manager); -1 without a report.
    int GetReportWording() const;

    // The name after the last '/' or '\' of the path; empty without either or after a trailing one.
    static CStdStr ExtractFileName(CStdStr path);

protected:
    // The report title of a job kind in the wording of the manager behind the report: the
    // built-in text in wording 0 (also without a manager), the string-table text in wording 1,
    // empty without a report.
    CStdStr GetReportTitleIn(const char* builtInTitle, unsigned stringId) const;
    // Deletes the template file and makes an empty one.
    void CreateTemplateFile();

    CStdStr m_classTags;
    CParameterExportImportReportHandling* m_report = nullptr;
    std::unique_ptr<CMemFile> m_templateFile;
    CParameterExportImportCallback* m_callback = nullptr;
    uint32_t m_progressTotal = 0;
    uint32_t m_progressPosition = 0;

private:
    // A body that ended without a final state has failed.
    void OnBodyEnded() override;
    int GetStoredState();

    std::mutex m_textLock;
    std::map<unsigned, CStdStr> m_processTexts;
    std::map<int, CStdStr> m_successMessages;
    std::map<int, CStdStr> m_failureMessages;
    std::mutex m_stateLock;
    int m_state = kStateIdle;
    CParameterExportImportFactory* m_factory = nullptr;
};
