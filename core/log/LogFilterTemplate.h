// The example filter that the log writes once into "Log\FilterTemplate" of the application key,
// in this order, for the user to copy into "Log\Filter": every process and thread, every level
// but the chatty ones, every type but Debug.
#pragma once

struct SLogSettingText
{
    const char* name;
    const char* text;
};

inline constexpr SLogSettingText kLogFilterTemplate[] = {
    {"ProcessId", "*"},
    {"ThreadId", "*"},
    {"Level", "*, +KMX, +DCS, +PS, +I, -Gateway, -UpdateValue, -UpdateValue_Cache, -ParameterConnection"},
    {"Type", "*, +Info, +Error, +Exception, +Warning, -Debug"},
};
