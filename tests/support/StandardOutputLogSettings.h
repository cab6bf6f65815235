// For tests that read the process log: writes the log configuration of the current settings store
// that sends the lines of the given types (the Info lines unless told otherwise) and levels (a
// level list as the filter reads it, such as "KMX") of every process and thread to standard
// output. The log reads it with its first line.
#pragma once

#include "core/log/Log.h"
#include "core/settings/DvxUserSettings.h"
#include "tests/core/settings/TemporarySettingsRoot.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

// The application key is this program's unless another program's is given ("Software\\Zelto\\Host"
// for a host program named Host without a version).
inline bool WriteStandardOutputLogSettings(const char* levels, const char* types = "+Info",
                                           const CStdStr& applicationKey = GetApplicationKeyText())
{
    const struct
    {
        const char* key;
        const char* name;
        const char* text;
    } settings[] = {{"Log\\Filter", "Level", levels},
                    {"Log\\Filter", "Type", types},
                    {"Log\\Filter", "ProcessId", "*"},
                    {"Log\\Filter", "ThreadId", "*"},
                    {"Log\\Output", "Type", "StandardOutput"}};
    for (const auto& setting : settings)
    {
        CDvxUserSettings key(applicationKey + "\\" + setting.key, true);
        if (!key.WriteString(setting.name, setting.text))
        {
            return false;
        }
    }
    return true;
}

// The settings store of a whole test program in a temporary folder, whose log configuration sends
// the Info lines of one level to standard output. The process log reads its configuration once,
// with its first line, so the environment sets it up before the first test: a test that logs
// under a store of its own then cannot leave the process log set up without these lines.
class CStandardOutputLogEnvironment : public testing::Environment
{
public:
    // The types as the filter reads them, such as "+Info, +Error".
    explicit CStandardOutputLogEnvironment(std::string level, std::string types = "+Info")
        : m_level(std::move(level)), m_types(std::move(types))
    {
    }

    void SetUp() override
    {
        m_root = std::make_unique<CTemporarySettingsRoot>();
        ASSERT_TRUE(WriteStandardOutputLogSettings(m_level.c_str(), m_types.c_str()));
        // Each level of a list ("HotPlugIn, +UsbEnum").
        std::string rest = m_level + ',';
        for (size_t comma = rest.find(','); comma != std::string::npos; comma = rest.find(','))
        {
            std::string level = rest.substr(0, comma);
            rest.erase(0, comma + 1);
            level.erase(0, level.find_first_not_of(" +"));
            ASSERT_TRUE(IsLogEnabled(LogTypeInfo, CUserDefinedMessageLevel(level)))
                << "the process log was set up before this program's log configuration was written";
        }
    }
    void TearDown() override { m_root.reset(); }

private:
    std::string m_level;
    std::string m_types;
    std::unique_ptr<CTemporarySettingsRoot> m_root;
};
