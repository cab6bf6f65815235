/*
 * Decides from lists of types, levels, process ids and thread ids whether a log line passes. Init
 * first tries to provide the template key, then reads four values in the order level, process,
 * thread, type and hands each text to its Parse method, which appends to the lists that the checks
 * search. The checks only read these lists, and an empty list of included types, included levels
 * or ids refuses. A set-up that stops halfway therefore leaves a filter that passes no type.
 */
#include "core/log/LogFilter.h"

#include "core/log/DebugViewLogMessage.h"
#include "core/log/LogFilterTemplate.h"
#include "core/platform/DvxCurrentIds.h"

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <iterator>

namespace
{
constexpr int kAnyId = -1;
constexpr int kDebugType = 3;
constexpr int kTypeCount = 5;

// Splits at blanks, commas and semicolons and drops the empty pieces between them, so "*, +KMX"
// gives "*" and "+KMX". No token is empty, which lets the callers look at token[0].
std::vector<CStdStr> SplitTokens(const CStdStr& text)
{
    std::vector<CStdStr> tokens;
    size_t start = 0;
    while (start < text.size())
    {
        // After the last separator find_first_of answers npos; limiting it to the size keeps end +
        // 1 from wrapping round to 0 and starting over.
        const size_t end = std::min(text.find_first_of(" ,;", start), text.size());
        if (end > start)
        {
            tokens.push_back(text.substr(start, end - start));
        }
        start = end + 1;
    }
    return tokens;
}

// Takes "*" for any id and "+123" for the id 123. A token without the sign, such as "123", adds
// nothing, and a list left empty refuses every id.
void ParseIds(const CStdStr& text, std::vector<int>& ids)
{
    for (const CStdStr& token : SplitTokens(text))
    {
        if (token == "*")
        {
            ids.push_back(kAnyId);
        }
        else if (token[0] == '+')
        {
            // The sign belongs to the number; a number beyond the 32-bit range is held at its
            // limit rather than wrapping round to the "any" entry.
            const long value = std::strtol(token.c_str(), nullptr, 10);
            ids.push_back(static_cast<int>(std::clamp<long>(value, INT_MIN, INT_MAX)));
        }
    }
}

bool Contains(const std::vector<int>& list, int value)
{
    return std::find(list.begin(), list.end(), value) != list.end();
}

bool IsIdAccepted(const std::vector<int>& ids, long current)
{
    return std::any_of(ids.begin(), ids.end(), [current](int id) { return id == kAnyId || id == current; });
}

CStdStr Trimmed(CStdStr text)
{
    text.Trim();
    return text;
}
}

CLogFilter::~CLogFilter() = default;

bool CLogFilter::IsProcessAndThreadAccepted() const
{
    return IsIdAccepted(m_processIds, static_cast<long>(DvxGetCurrentProcessId())) &&
           IsIdAccepted(m_threadIds, static_cast<long>(DvxGetCurrentThreadId()));
}

bool CLogFilter::MayAcceptAny() const
{
    // Excluded level names are not looked at here, so true only means that a line may pass, while
    // false is certain.
    const bool anyType = std::any_of(m_includedTypes.begin(), m_includedTypes.end(), [this](int type) {
        return type != kDebugType && !Contains(m_excludedTypes, type);
    });
    return anyType && !m_includedLevels.empty() && !m_processIds.empty() && !m_threadIds.empty();
}

bool CLogFilter::IsTypeAccepted(int type) const
{
    return type != kDebugType && IsProcessAndThreadAccepted() && Contains(m_includedTypes, type) &&
           !Contains(m_excludedTypes, type);
}

bool CLogFilter::IsLevelAccepted(const CLogMessageLevel& level) const
{
    if (!IsProcessAndThreadAccepted())
    {
        return false;
    }
    // Names are compared as they stand, padding included. That works for "+PS" because
    // CreateMessageLevel makes a communication level of it, whose name is "PS " like that of the
    // messages of this layer.
    const bool included = std::any_of(m_includedLevels.begin(), m_includedLevels.end(), [&level](const auto& entry) {
        return dynamic_cast<const CAllMessageLevel*>(entry.get()) != nullptr || entry->GetName() == level.GetName();
    });
    if (!included)
    {
        return false;
    }
    // The excluded names were trimmed when they were parsed, so the level's name must be trimmed
    // too: "-PS" then refuses the level named "PS ".
    const CStdStr name = Trimmed(level.GetName());
    return std::find(m_excludedLevelNames.begin(), m_excludedLevelNames.end(), name) == m_excludedLevelNames.end();
}

std::unique_ptr<CLogMessageLevel> CreateMessageLevel(const CStdStr& name)
{
    int layerType = 0;
    if (ParseLayerTypeName(name, layerType))
    {
        return std::make_unique<CCommunicationMessageLevel>(layerType);
    }
    return std::make_unique<CUserDefinedMessageLevel>(name);
}

// A token without a sign counts like one with "+". The default text "-" adds no included level, so
// IsLevelAccepted refuses every level.
void CRegistryLogFilter::ParseLevels(const CStdStr& text)
{
    for (const CStdStr& token : SplitTokens(text))
    {
        if (token == "*")
        {
            m_includedLevels.push_back(std::make_unique<CAllMessageLevel>());
        }
        else if (token[0] == '+')
        {
            m_includedLevels.push_back(CreateMessageLevel(Trimmed(token.substr(1))));
        }
        else if (token[0] == '-')
        {
            m_excludedLevelNames.push_back(Trimmed(token.substr(1)));
        }
        else
        {
            m_includedLevels.push_back(CreateMessageLevel(token));
        }
    }
}

void CRegistryLogFilter::ParseProcessIds(const CStdStr& text)
{
    ParseIds(text, m_processIds);
}

void CRegistryLogFilter::ParseThreadIds(const CStdStr& text)
{
    ParseIds(text, m_threadIds);
}

void CRegistryLogFilter::ParseTypes(const CStdStr& text)
{
    for (const CStdStr& token : SplitTokens(text))
    {
        if (token == "*")
        {
            // Debug gets into the list as well, but IsTypeAccepted refuses it whatever the lists
            // hold.
            for (int type = 0; type < kTypeCount; ++type)
            {
                m_includedTypes.push_back(type);
            }
            continue;
        }
        // The first keyword found, in type order, names the type; "-" right before it excludes.
        for (int type = 0; type < kTypeCount; ++type)
        {
            const size_t position = token.find(GetLogTypeName(type));
            if (position == std::string::npos)
            {
                continue;
            }
            (position == 1 && token[0] == '-' ? m_excludedTypes : m_includedTypes).push_back(type);
            break;
        }
    }
}

void CRegistryLogFilter::Init(const CStdStr& applicationKey)
{
    const CStdStr templatePath = applicationKey + "\\Log\\FilterTemplate";
    if (CSettingsKey::Open(ESettingsHive::CurrentUser, templatePath, false) == nullptr)
    {
        const auto templateKey = CSettingsKey::Open(ESettingsHive::CurrentUser, templatePath, true);
        if (templateKey == nullptr)
        {
            // The filter key is not read in this case, and the empty lists refuse everything.
            return;
        }
        for (const auto& value : kLogFilterTemplate)
        {
            if (!WriteRegistryText(*templateKey, value.name, value.text))
            {
                // A failed write ends only the template; the filter below is still read.
                break;
            }
        }
    }
    const auto filterKey = CSettingsKey::Open(ESettingsHive::CurrentUser, applicationKey + "\\Log\\Filter", true);
    if (filterKey != nullptr)
    {
        ReadValues(*filterKey);
    }
}

void CRegistryLogFilter::ReadValues(const CSettingsKey& filterKey)
{
    struct SFilterValue
    {
        SLogSettingText value;
        void (CRegistryLogFilter::*parse)(const CStdStr&);
    };
    // With these defaults nothing is logged until the user sets "Level".
    static constexpr SFilterValue kFilterValues[] = {
        {{"Level", "-"}, &CRegistryLogFilter::ParseLevels},
        {{"ProcessId", "*"}, &CRegistryLogFilter::ParseProcessIds},
        {{"ThreadId", "*"}, &CRegistryLogFilter::ParseThreadIds},
        {{"Type", "+Error, +Exception"}, &CRegistryLogFilter::ParseTypes},
    };
    for (const auto& entry : kFilterValues)
    {
        CStdStr text;
        const CSettingsKey::EReadResult result = ReadRegistryText(filterKey, entry.value.name, text);
        if (result == CSettingsKey::EReadResult::Missing)
        {
            // The default serves this run and is also stored, so that the user finds the value in
            // the key and can change it.
            text = entry.value.text;
            if (!WriteRegistryText(filterKey, entry.value.name, text))
            {
                return;
            }
        }
        else if (result == CSettingsKey::EReadResult::Failed)
        {
            // The lists of this value and of those after it stay empty: a failure at "ThreadId"
            // leaves neither thread ids nor types, so nothing passes.
            return;
        }
        (this->*entry.parse)(text);
    }
}

CSettingsKey::EReadResult ReadRegistryText(const CSettingsKey& key, const CStdStr& name, CStdStr& text)
{
    uint32_t type = 0;
    std::string data;
    const CSettingsKey::EReadResult result = key.ReadValue(name, type, data);
    // Data without a zero byte is kept whole, since find then answers npos. Any result but Found
    // gives an empty text.
    text = result == CSettingsKey::EReadResult::Found ? CStdStr(data.substr(0, data.find('\0'))) : CStdStr();
    return result;
}

bool WriteRegistryText(const CSettingsKey& key, const CStdStr& name, const CStdStr& text)
{
    return text.empty() || key.WriteValue(name, CSettingsKey::kTypeString, std::string(text.c_str(), text.size() + 1));
}
