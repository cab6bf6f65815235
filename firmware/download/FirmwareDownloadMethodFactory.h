// CFirmwareDownloadMethodFactory: owns the download methods of a manager, knows the selected
// one, decides whether it may run over the device's stack and interface, and keeps the download
// state the caller polls (0 none yet, 1 running, 2 failed, 3 succeeded) under its lock.
#pragma once

#include "core/text/StdStr.h"

#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

class CFirmwareDownloadCommunication;
class CFirmwareDownloadErrorHandler;
class CFirmwareDownloadMethod;
class CFirmwareDownloader;

class CFirmwareDownloadMethodFactory
{
public:
    static constexpr int kStateNone = 0;
    static constexpr int kStateRunning = 1;
    static constexpr int kStateFailed = 2;
    static constexpr int kStateSucceeded = 3;

    CFirmwareDownloadMethodFactory() = default;
    // Deletes every method (each stops and joins its thread first).
    virtual ~CFirmwareDownloadMethodFactory();

    // The base rule: over USB every method; over RS232 ids 1, 3 and 6; otherwise id 1 only.
    virtual int IsMethodSupported(const CStdStr& packagePath, int showMessages);
    // The base creates nothing.
    virtual int CreateMethods();

    void SetDownloader(CFirmwareDownloader* downloader) { m_downloader = downloader; }
    CFirmwareDownloader* GetDownloader() const { return m_downloader; }
    void SetErrorHandler(CFirmwareDownloadErrorHandler* errorHandler) { m_errorHandler = errorHandler; }
    // Gives it to every listed method as well.
    int SetCommunication(CFirmwareDownloadCommunication* communication);
    // The method gets the factory and its communication; null: 0.
    int AddMethod(std::unique_ptr<CFirmwareDownloadMethod> method);
    int ClearMethods();
    CFirmwareDownloadMethod* FindMethod(int id) const;
    // The listed methods in their order.
    size_t GetMethodCount() const { return m_methods.size(); }
    CFirmwareDownloadMethod* GetMethod(size_t position) const { return m_methods.at(position).get(); }
    // Found: its step records cleared, it becomes the current method, 1. Else 0, nothing changed.
    int SelectMethod(int id);
    int GetCurrentMethodId(int& id) const;
    CFirmwareDownloadMethod* GetCurrentMethod() const { return m_currentMethod; }
    // 1 while the current method's thread runs its body, else the stored state; always 1.
    int GetDownloadState(int& state);
    // State 3: success, code 0; state 2: failure with the code of a failed download; 1 for both.
    // Other states: 0, nothing written.
    int GetDownloadResult(int& success, uint32_t& errorCode);
    void SetDownloadState(int state);
    // Stores the state and answers the one it replaces.
    int ExchangeDownloadState(int state);
    int GetInterfaceName(CStdStr& name);
    int GetProtocolStackName(CStdStr& name);
    // Asks every method's thread to stop, then waits for each to end.
    void StopMethods();

protected:
    CFirmwareDownloadCommunication* GetCommunication() const { return m_communication; }
    // Message 1143 with 1178 when not supported and messages are wanted; answers supported.
    static int ReportSupport(int supported, int showMessages);

private:
    std::mutex m_lock;
    CFirmwareDownloader* m_downloader = nullptr;
    CFirmwareDownloadCommunication* m_communication = nullptr;
    CFirmwareDownloadErrorHandler* m_errorHandler = nullptr;
    CFirmwareDownloadMethod* m_currentMethod = nullptr;
    int m_downloadState = kStateNone;
    std::vector<std::unique_ptr<CFirmwareDownloadMethod>> m_methods;
};
