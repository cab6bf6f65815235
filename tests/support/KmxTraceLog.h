// For tests that look at the "KMX" trace lines of the process log: a test environment that, before
// the first test of the program, points the settings store at a temporary folder whose log
// configuration sends Info lines of the level "KMX" to standard output, and sets the process log
// up from it. Include this header in one test file of a program; capture standard output around
// the command and count its lines with KmxTraceLines.
#pragma once

#include "support/StandardOutputLogSettings.h"

#include <gtest/gtest.h>

#include <initializer_list>
#include <sstream>
#include <string>
#include <vector>

inline ::testing::Environment* const kKmxTraceLogEnvironment =
    ::testing::AddGlobalTestEnvironment(new CStandardOutputLogEnvironment("KMX"));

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

// Expects the captured output to hold one "IN" and one "OUT" trace line, holding inText and outText,
// and none of the absent names anywhere.
inline void ExpectOneTracePair(const std::string& output, const std::string& inText, const std::string& outText,
                               std::initializer_list<const char*> absent = {})
{
    const std::vector<std::string> in = KmxTraceLines(output, "IN");
    const std::vector<std::string> out = KmxTraceLines(output, "OUT");
    ASSERT_EQ(in.size(), 1u) << output;
    ASSERT_EQ(out.size(), 1u) << output;
    EXPECT_NE(in[0].find(inText), std::string::npos) << in[0];
    EXPECT_NE(out[0].find(outText), std::string::npos) << out[0];
    for (const char* name : absent)
    {
        EXPECT_EQ(output.find(name), std::string::npos) << name << " in " << output;
    }
}
