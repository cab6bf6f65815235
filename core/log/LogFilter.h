// The log filter: which message types, levels, processes and threads pass. CRegistryLogFilter
// reads its lists from the "Log\Filter" key of the application's settings, writing the defaults
// of missing values, and writes the "Log\FilterTemplate" example key once.
#pragma once

#include "core/log/LogMessageLevel.h"
#include "core/settings/SettingsKey.h"
#include "core/text/StdStr.h"

#include <memory>
#include <vector>

class CLogFilter
{
public:
    virtual ~CLogFilter();

    // Debug (3) never passes; otherwise process and thread must pass, and the type must be
    // included and not excluded.
    bool IsTypeAccepted(int type) const;
    // Process and thread must pass, an included level must match, and the level's name without
    // surrounding blanks must not be an excluded name.
    bool IsLevelAccepted(const CLogMessageLevel& level) const;
    // The first process-id entry that is -1 or the current process accepts, and the same for the
    // thread ids; empty lists reject.
    bool IsProcessAndThreadAccepted() const;
    // False when no type and level can pass, whatever the process and thread.
    bool MayAcceptAny() const;

protected:
    std::vector<int> m_includedTypes;
    std::vector<int> m_excludedTypes;
    std::vector<std::unique_ptr<CLogMessageLevel>> m_includedLevels;
    std::vector<CStdStr> m_excludedLevelNames;
    std::vector<int> m_threadIds;
    std::vector<int> m_processIds;
};

class CRegistryLogFilter : public CLogFilter
{
public:
    // Reads the configuration below the application key (a path below the current user's tree).
    void Init(const CStdStr& applicationKey);

    // The grammar of the four filter values; each appends to the lists.
    void ParseLevels(const CStdStr& text);
    void ParseProcessIds(const CStdStr& text);
    void ParseThreadIds(const CStdStr& text);
    void ParseTypes(const CStdStr& text);

private:
    void ReadValues(const CSettingsKey& filterKey);
};

// A level for a name: a communication level for "KMX", "DCS", "PS" and "I", else a user-defined one.
std::unique_ptr<CLogMessageLevel> CreateMessageLevel(const CStdStr& name);

// A value's text up to its first zero byte, whatever its type.
CSettingsKey::EReadResult ReadRegistryText(const CSettingsKey& key, const CStdStr& name, CStdStr& text);
// Writes a string value with its terminating zero; an empty text writes nothing and counts as written.
bool WriteRegistryText(const CSettingsKey& key, const CStdStr& name, const CStdStr& text);
