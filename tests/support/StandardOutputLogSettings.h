// For tests that read the process log: writes the log configuration of the current settings store
// that sends the Info lines of the given levels (a level list as the filter reads it, such as
// "KMX") of every process and thread to standard output. The log reads it with its first line.
#pragma once

#include "core/log/Log.h"
#include "core/settings/DvxUserSettings.h"

inline bool WriteStandardOutputLogSettings(const char* levels)
{
    const struct
    {
        const char* key;
        const char* name;
        const char* text;
    } settings[] = {{"Log\\Filter", "Level", levels},
                    {"Log\\Filter", "Type", "+Info"},
                    {"Log\\Filter", "ProcessId", "*"},
                    {"Log\\Filter", "ThreadId", "*"},
                    {"Log\\Output", "Type", "StandardOutput"}};
    for (const auto& setting : settings)
    {
        CDvxUserSettings key(GetApplicationKeyText() + "\\" + setting.key, true);
        if (!key.WriteString(setting.name, setting.text))
        {
            return false;
        }
    }
    return true;
}
