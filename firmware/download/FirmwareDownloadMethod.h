// CFirmwareDownloadMethod: one way of bringing firmware into a device, run as a worker thread.
// It keeps the step records the dialog shows (started steps, and the succeeded and failed ones,
// each numbered from 1), the progress in units with its per-mille report, and stores the
// download's result in its factory. The product methods give the body and the checks.
#pragma once

#include "core/platform/DvxThread.h"
#include "core/text/StdStr.h"

#include <atomic>
#include <cstdint>
#include <map>
#include <mutex>

class CFirmwareDownloadCallback;
class CFirmwareDownloadCommunication;
class CFirmwareDownloadMethodFactory;

class CFirmwareDownloadMethod : public CDvxThread
{
public:
    // Step records of one kind beyond this many are neither stored nor reported.
    static constexpr int kMaxStepId = 0xFFFF;

    CFirmwareDownloadMethod() = default;
    // Stops the thread and waits for its end before the records go.
    ~CFirmwareDownloadMethod() override;

    // Sets the factory's download state to 1 (when there is a factory), then starts the thread;
    // when the thread cannot start, the factory's state goes back to what it was.
    bool Start() override;

    virtual int SetFactory(CFirmwareDownloadMethodFactory* factory);
    virtual int SetCommunication(CFirmwareDownloadCommunication* communication);
    virtual int IsReady();
    // Whether the device asks for this method; the base never is.
    virtual int IsDetected();
    virtual int UpdateSerialNumber();
    virtual int CheckFileFormat(const CStdStr& packagePath, int showMessages);
    virtual int CheckHardwareVersion(const CStdStr& packagePath, int showMessages);
    virtual int CheckSoftwareVersion(const CStdStr& packagePath, int showMessages);
    virtual int ReadDeviceVersions(uint16_t* softwareVersion, uint16_t* hardwareVersion, uint16_t* applicationNumber,
                                   uint16_t* applicationVersion);
    virtual int RemoveMemoryProtection();
    // Whether the last body ended with the device's program gone (cleared and not started again);
    // downloading again recovers such a device. None at this level.
    virtual bool LeftDeviceWithoutProgram() const;

    int SetMethodId(int id, const CStdStr& name);
    int GetMethodId() const { return m_methodId; }
    int GetMethodName(CStdStr& name) const;
    void SetPackagePath(const CStdStr& path) { m_packagePath = path; }
    const CStdStr& GetPackagePath() const { return m_packagePath; }
    // Null: nobody is told anything.
    void SetCallback(CFirmwareDownloadCallback* callback) { m_callback.store(callback); }
    CFirmwareDownloadCallback* GetCallback() const { return m_callback.load(); }
    CFirmwareDownloadCommunication* GetCommunication() const { return m_communication.load(); }
    CFirmwareDownloadMethodFactory* GetFactory() const { return m_factory; }

    int ClearStartedSteps();
    int ClearEndedSteps();
    // The next started id with a copy of the text, then the callback's answer (1 without one);
    // 0 beyond the last id.
    int AddStepStarted(const CStdStr& text);
    // The next ended id under the success or the failure text, then the callback's answer (0
    // without one); 0 beyond the last id.
    int AddStepEnded(const CStdStr& successText, const CStdStr& failureText, int success);
    int AddStepEnded(const CStdStr& text, int success);
    bool FindStartedStep(int id, CStdStr& text) const;
    // The succeeded steps first, then the failed ones.
    bool FindEndedStep(int id, CStdStr& text, int& success) const;

    int ResetProgress();
    int AddToTotal(uint32_t units);
    int AddDone(uint32_t units);
    int CompleteProgress();
    // (current + done) / total in per mille to the callback; nothing and 0 when the total is 0.
    int ReportProgress(uint32_t current);

    int BeginCriticalPhase();
    int EndCriticalPhase();
    int NotifyDownloadStarted();
    int NotifyDownloadFinished(int success);
    // The end of the download with the stored result's success flag (false without a result).
    int NotifyDownloadResult();

    // Download state 3 (success) or 2 in the factory; answers 0.
    int SetDownloadResult(int success);
    int GetDownloadResult(int& success, uint32_t& errorCode);
    // Arms the downloader's detection, checks and serial-number step again; 1 when all four were set.
    int ReArmDownloaderChecks();

private:
    CFirmwareDownloadMethodFactory* m_factory = nullptr;
    std::atomic<CFirmwareDownloadCommunication*> m_communication{nullptr};
    int m_methodId = 0;
    CStdStr m_methodName;
    CStdStr m_packagePath;
    std::atomic<CFirmwareDownloadCallback*> m_callback{nullptr};
    uint32_t m_progressTotal = 0;
    uint32_t m_progressBase = 0;
    // Written by the worker, read by the dialog's thread.
    mutable std::mutex m_stepLock;
    std::map<int, CStdStr> m_startedSteps;
    std::map<int, CStdStr> m_succeededSteps;
    std::map<int, CStdStr> m_failedSteps;
};
