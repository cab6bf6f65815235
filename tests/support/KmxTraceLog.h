// For tests that look at the "KMX" trace lines of the process log: a test environment that, before
// the first test of the program, points the settings store at a temporary folder whose log
// configuration sends Info lines of the level "KMX" to standard output, and sets the process log
// up from it. Include this header in one test file of a program; capture standard output around
// the command and count its lines with KmxTraceLines.
#pragma once

#include "core/log/Log.h"
#include "support/StandardOutputLogSettings.h"
#include "tests/core/settings/TemporarySettingsRoot.h"

#include <gtest/gtest.h>

#include <memory>
#include <sstream>
#include <string>
#include <vector>

class CKmxTraceLogEnvironment : public ::testing::Environment
{
public:
    void SetUp() override
    {
        m_root = std::make_unique<CTemporarySettingsRoot>();
        ASSERT_TRUE(WriteStandardOutputLogSettings("KMX"));
        ASSERT_TRUE(IsLogEnabled(LogTypeInfo, CCommunicationMessageLevel(0)));
    }

    void TearDown() override { m_root.reset(); }

private:
    std::unique_ptr<CTemporarySettingsRoot> m_root;
};

inline ::testing::Environment* const kKmxTraceLogEnvironment =
    ::testing::AddGlobalTestEnvironment(new CKmxTraceLogEnvironment);

// The lines of captured output that are "KMX" trace lines of the direction ("IN" or "OUT").
inline std::vector<std::string> KmxTraceLines(const std::string& output, const std::string& direction)
{
    std::vector<std::string> lines;
    std::istringstream stream(output);
    for (std::string line; std::getline(stream, line);)
    {
        if (line.find("|KMX|Cmd;" + direction + ";") != std::string::npos)
        {
            lines.push_back(line);
        }
    }
    return lines;
}
