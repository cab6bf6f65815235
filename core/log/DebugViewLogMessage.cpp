/*
 * Turns a log message into one line by running a list of small item objects in order and joining
 * their texts. Init builds the list and has to run before Format, which otherwise returns an empty
 * line. SetMessage then stores type and level, Format stores the text, and the items read all
 * three back through their reference to the message. That state has no lock here, so callers must
 * keep each SetMessage and Format pair together, as CLog::Write does under its mutex; only the
 * per-thread times have their own mutex.
 */
#include "core/log/DebugViewLogMessage.h"

#include <iterator>

namespace
{
// Indexed by the message type, so the order is fixed: 0 is "Info", 4 is "Exception".
constexpr const char* kTypeNames[] = {"Info", "Error", "Warning", "Debug", "Exception"};
constexpr size_t kMinimumTimespanWidth = 10;

class CIdentLogFormatMaskType : public CLogFormatMaskType
{
public:
    CStdStr Format() override { return "Dvx"; }
};

// The items below read the message being formatted, or the environment, through the formatter.
class CMessageItem : public CLogFormatMaskType
{
public:
    explicit CMessageItem(CDebugViewLogMessage& message) : m_message(message) {}

protected:
    CDebugViewLogMessage& m_message;
};

class CTimeLogFormatMaskType : public CMessageItem
{
public:
    using CMessageItem::CMessageItem;
    CStdStr Format() override { return m_message.GetEnvironment().GetUtcTime().Format(); }
};

class CTimespanLogFormatMaskType : public CMessageItem
{
public:
    using CMessageItem::CMessageItem;
    CStdStr Format() override
    {
        CStdStr text;
        text.Format("%.3f", m_message.TakeThreadTimespan());
        if (text.size() < kMinimumTimespanWidth)
        {
            // Pads on the left to ten characters: 1.5 ms gives "1.500", then "000001.500". A
            // longer text stays whole.
            text.insert(0, kMinimumTimespanWidth - text.size(), '0');
        }
        return text;
    }
};

class CTypeLogFormatMaskType : public CMessageItem
{
public:
    using CMessageItem::CMessageItem;
    CStdStr Format() override { return GetLogTypeName(m_message.GetType()); }
};

class CProcessIdLogFormatMaskType : public CMessageItem
{
public:
    using CMessageItem::CMessageItem;
    CStdStr Format() override { return CStdStr().Format("P:%ld", m_message.GetEnvironment().GetProcessId()); }
};

class CThreadIdLogFormatMaskType : public CMessageItem
{
public:
    using CMessageItem::CMessageItem;
    CStdStr Format() override { return CStdStr().Format("T:%ld", m_message.GetEnvironment().GetThreadId()); }
};

class CLevelLogFormatMaskType : public CMessageItem
{
public:
    using CMessageItem::CMessageItem;
    // Without a level the text is empty, so Format leaves out this item together with its
    // separator.
    CStdStr Format() override { return m_message.GetLevel() != nullptr ? m_message.GetLevel()->GetName() : CStdStr(); }
};

class CMessageLogFormatMaskType : public CMessageItem
{
public:
    using CMessageItem::CMessageItem;
    CStdStr Format() override
    {
        // A copy is stripped, so the stored text keeps its line breaks while the log line stays in
        // one piece.
        CStdStr text = m_message.GetText();
        text.Remove('\n');
        text.Remove('\r');
        return text;
    }
};
}

CLogFormatMaskType::~CLogFormatMaskType() = default;

const char* GetLogTypeName(int type)
{
    // The lower bound matters too: a message starts with type -1, which gives "Unknown".
    return (type >= 0 && type < static_cast<int>(std::size(kTypeNames))) ? kTypeNames[type] : "Unknown";
}

CDebugViewLogMessage::CDebugViewLogMessage(CLogLineEnvironment* environment)
    : m_environment(environment != nullptr ? environment : &CLogLineEnvironment::GetSystem())
{
}

CDebugViewLogMessage::~CDebugViewLogMessage() = default;

void CDebugViewLogMessage::Init()
{
    m_separator = "|";
    // Clearing first lets Init run again without doubling the items.
    m_items.clear();
    m_items.push_back(std::make_unique<CIdentLogFormatMaskType>());
    m_items.push_back(std::make_unique<CTimeLogFormatMaskType>(*this));
    m_items.push_back(std::make_unique<CTimespanLogFormatMaskType>(*this));
    m_items.push_back(std::make_unique<CTypeLogFormatMaskType>(*this));
    m_items.push_back(std::make_unique<CProcessIdLogFormatMaskType>(*this));
    m_items.push_back(std::make_unique<CThreadIdLogFormatMaskType>(*this));
    m_items.push_back(std::make_unique<CLevelLogFormatMaskType>(*this));
    m_items.push_back(std::make_unique<CMessageLogFormatMaskType>(*this));
}

void CDebugViewLogMessage::SetMessage(int type, const CLogMessageLevel* level)
{
    m_type = type;
    // Only the pointer is kept, so the level must stay valid until Format has run.
    m_level = level;
}

CStdStr CDebugViewLogMessage::Format(const CStdStr& text)
{
    // Stored before the loop because the message item fetches it through GetText.
    m_text = text;
    // An empty item adds nothing, not even its separator; the last item adds no separator.
    CStdStr line;
    for (size_t i = 0; i < m_items.size(); ++i)
    {
        const CStdStr item = m_items[i]->Format();
        if (item.empty())
        {
            continue;
        }
        line += item;
        // The test goes by position, not by what follows: when the message text is empty, the line
        // ends with the separator of the item before it.
        if (i + 1 < m_items.size())
        {
            line += m_separator;
        }
    }
    return line;
}

double CDebugViewLogMessage::TakeThreadTimespan()
{
    const long threadId = m_environment->GetThreadId();
    std::lock_guard<std::mutex> lock(m_timespanMutex);
    auto entry = m_timespans.find(threadId);
    if (entry == m_timespans.end())
    {
        entry = m_timespans.emplace(threadId, CTimespanEntry{m_environment->GetMicroseconds(), 0.0}).first;
    }
    const double elapsed = (m_environment->GetMicroseconds() - entry->second.m_startMicroseconds) * 0.001;
    const double span = elapsed - entry->second.m_lastMilliseconds;
    // The clock is read afresh, so the next span counts from this moment and not from the reading
    // behind elapsed.
    entry->second.m_lastMilliseconds = (m_environment->GetMicroseconds() - entry->second.m_startMicroseconds) * 0.001;
    return span;
}
