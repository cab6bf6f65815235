// The formatter of the log: makes one text line of each message that passes the filter, the
// items "Dvx", UTC time, span since the thread's previous line, type, process id, thread id,
// level and text, joined by "|".
#pragma once

#include "core/log/LogLineEnvironment.h"
#include "core/log/LogMessageLevel.h"
#include "core/text/StdStr.h"

#include <map>
#include <memory>
#include <mutex>
#include <vector>

class CDebugViewLogMessage;

// One item of the line; its text is empty when it adds nothing.
class CLogFormatMaskType
{
public:
    virtual ~CLogFormatMaskType();
    virtual CStdStr Format() = 0;
};

// Per thread: when its first line was made, and the span reading at its previous line.
struct CTimespanEntry
{
    double m_startMicroseconds = 0.0;
    double m_lastMilliseconds = 0.0;
};

class CDebugViewLogMessage
{
public:
    // The environment is not owned; null uses the system's.
    explicit CDebugViewLogMessage(CLogLineEnvironment* environment = nullptr);
    virtual ~CDebugViewLogMessage();

    // Builds the line format: separator "|" and the eight items.
    virtual void Init();

    // The message being formatted next; the level is not owned and may be null.
    void SetMessage(int type, const CLogMessageLevel* level);
    // The line of the message with this text (without the line feed).
    CStdStr Format(const CStdStr& text);

    int GetType() const { return m_type; }
    const CLogMessageLevel* GetLevel() const { return m_level; }
    const CStdStr& GetText() const { return m_text; }
    CLogLineEnvironment& GetEnvironment() const { return *m_environment; }
    // Milliseconds since the calling thread's previous line, or since its entry was made.
    double TakeThreadTimespan();

private:
    CLogLineEnvironment* m_environment;
    std::vector<std::unique_ptr<CLogFormatMaskType>> m_items;
    CStdStr m_separator = " ";
    const CLogMessageLevel* m_level = nullptr;
    int m_type = -1;
    CStdStr m_text;

    std::mutex m_timespanMutex;
    std::map<long, CTimespanEntry> m_timespans;
};

// The text of a message type: "Info", "Error", "Warning", "Debug", "Exception", else "Unknown".
const char* GetLogTypeName(int type);
