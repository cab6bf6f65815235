// The front end of the library's diagnostic output: Log and IsLogEnabled, set up from the
// current user's settings at the first call, and the host and library names the configuration
// key is built from.
#pragma once

#include "core/log/DebugViewLogMessage.h"
#include "core/log/LogFilter.h"
#include "core/log/LogLineEnvironment.h"
#include "core/log/LogMessageLevel.h"
#include "core/log/LogOutput.h"
#include "core/text/StdStr.h"

#include <atomic>
#include <memory>
#include <mutex>

// Message types.
enum ELogMessageType : int
{
    LogTypeInfo = 0,
    LogTypeError = 1,
    LogTypeWarning = 2,
    LogTypeDebug = 3,
    LogTypeException = 4,
};

// The log: filter, line formatter and output, all none until the set-up reads the configuration
// of the current user's settings (once); its lock serialises the set-up and every line, while the
// checks read the filter, which does not change after the set-up, without it. The
// process has one, behind Log and IsLogEnabled; tests make their own.
class CLog
{
public:
    // The environment the lines read (not owned); null uses the system's.
    explicit CLog(CLogLineEnvironment* environment = nullptr);
    ~CLog();

    // Sets up unless that was done already: the filter from "Log\Filter", the formatter, and the
    // output "Log\Output" names.
    void SetUp();
    // Sets up when needed; writes the line when the filter passes type and level and answers
    // whether it passed (also when there is no output).
    bool Write(int messageType, const CLogMessageLevel& level, const CStdStr& text);
    // Sets up when needed; whether the filter passes type and level (true without a filter).
    bool IsEnabled(int messageType, const CLogMessageLevel& level);
    // Sets up when needed; false when the filter passes no type and level at all.
    bool MayPassAny();

private:
    void SetUpLocked();

    CLogLineEnvironment* m_environment;
    std::mutex m_mutex;
    std::atomic<bool> m_setUp{false};
    // Whether the filter can pass anything at all; set with the filter.
    std::atomic<bool> m_mayPass{true};
    std::unique_ptr<CRegistryLogFilter> m_filter;
    std::unique_ptr<CDebugViewLogMessage> m_message;
    std::unique_ptr<CLogOutput> m_output;
};

// Writes one line when the filter lets type and level pass; answers whether it passed (also when
// there is no output). Callers test IsLogEnabled before they build an expensive text.
bool Log(int messageType, const CLogMessageLevel& level, const CStdStr& text);

// True until the process log was set up with a filter that passes nothing; then the checks on
// every step of a command answer without a call.
extern std::atomic<bool> g_processLogMayPass;
// The check of the process log, setting it up at the first call.
bool IsProcessLogEnabled(int messageType, const CLogMessageLevel& level);
// Whether the process log may pass any line at all, setting it up at the first call.
bool IsAnyProcessLogEnabled();

inline bool IsLogEnabled(int messageType, const CLogMessageLevel& level)
{
    return g_processLogMayPass.load(std::memory_order_relaxed) && IsProcessLogEnabled(messageType, level);
}

// The host executable's file name without its folder, and its full path.
CStdStr GetHostFileName();
CStdStr GetHostFilePath();
// The library's own module file name without its folder, and its full path.
CStdStr GetLibraryFileName();
CStdStr GetLibraryFilePath();
// The product version text of the host executable ("No data" when it has none).
CStdStr GetHostVersion();
// The text before its last ".", unchanged when it has none.
CStdStr RemoveFileExtension(const CStdStr& text);
// "Software\Zelto\" and the application name: host file name without extension, a blank and the
// host version, trimmed.
CStdStr GetApplicationKeyText();
