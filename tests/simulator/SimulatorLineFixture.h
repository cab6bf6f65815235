// A test fixture for the simulator as a process with the test's own line to it (TestSerialV2Line.h):
// the simulator started with a test's arguments and the line opened on its pseudo-terminal; at the
// end the line closed and the simulator stopped, which then exits with 0.
#pragma once

#include "simulator/launcher/SimulatorProcess.h"
#include "tests/simulator/TestSerialV2Line.h"

#include <gtest/gtest.h>

#include <csignal>
#include <string>
#include <vector>

class CSimulatorLineTest : public ::testing::Test
{
protected:
    void TearDown() override
    {
        int exitCode = 0;
        m_line.Close();
        if (m_process.Stop(SIGTERM, 5000, exitCode))
        {
            EXPECT_EQ(exitCode, 0) << m_process.GetErrorOutput();
        }
    }

    // Starts the simulator with the arguments (which name "--pty") and opens the line on the
    // pseudo-terminal it prints.
    void StartOnPty(const std::vector<std::string>& arguments)
    {
        ASSERT_TRUE(m_process.Start(arguments));
        ASSERT_NO_FATAL_FAILURE(OpenLineOnPty());
    }
    // Opens the line on the pseudo-terminal that the started simulator prints.
    void OpenLineOnPty()
    {
        std::string path;
        ASSERT_TRUE(m_process.ReadLine(path, 5000)) << m_process.GetErrorOutput();
        ASSERT_TRUE(m_line.OpenPty(path)) << path;
    }

    CSimulatorProcess m_process;
    CTestSerialV2Line m_line;
};
