// The settings store's command, tarvex-settings, run as a user runs it: keys and values written,
// listed, read and deleted (and read by the library's own store), wrong uses refused with a reason
// and their own exit status, and the log of a host program turned on and off again without the
// user computing its key.
#include "core/settings/DvxUserSettings.h"
#include "simulator/launcher/SimulatorProcess.h"
#include "support/ToolRun.h"
#include "tests/core/settings/TemporarySettingsRoot.h"

#include <gtest/gtest.h>

#include <csignal>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace
{
struct SRun
{
    int exitCode;
    std::string output;
    std::string errors;
};

std::string ReadText(const std::string& path)
{
    std::ifstream stream(path);
    std::ostringstream text;
    text << stream.rdbuf();
    return text.str();
}

// One bounded run of the program with the arguments, its output and errors kept.
SRun RunProgram(const std::string& folder, std::vector<std::string> arguments)
{
    const std::string outputPath = folder + "/run.out";
    const std::string errorPath = folder + "/run.err";
    const int exitCode = RunTool(std::move(arguments), outputPath, errorPath, std::chrono::seconds(120));
    return {exitCode, ReadText(outputPath), ReadText(errorPath)};
}

class SettingsToolTest : public ::testing::Test
{
protected:
    SRun Settings(std::vector<std::string> arguments)
    {
        arguments.insert(arguments.begin(), SETTINGS_TOOL_PATH);
        return RunProgram(m_root.GetDirectory(), std::move(arguments));
    }

    CTemporarySettingsRoot m_root;
};

size_t CountLines(const std::string& output, const std::string& part)
{
    size_t count = 0;
    std::istringstream stream(output);
    for (std::string line; std::getline(stream, line);)
    {
        count += line.find(part) != std::string::npos ? 1 : 0;
    }
    return count;
}
} // namespace

TEST_F(SettingsToolTest, WritesListsReadsAndDeletesThroughTheLibrarysStore)
{
    const std::string key = "HKCU\\Software\\Zelto\\Tool Test";
    ASSERT_EQ(Settings({"add", key + "\\Log\\Filter", "/v", "Level", "/d", "-Gateway"}).exitCode, 0);
    ASSERT_EQ(Settings({"add", key, "/v", "Count", "/t", "REG_DWORD", "/d", "0x1F"}).exitCode, 0);
    ASSERT_EQ(Settings({"add", key, "-v", "Limit", "-t", "reg_dword", "-d", "4294967295"}).exitCode, 0);
    ASSERT_EQ(Settings({"add", key, "/v", "Bytes", "/t", "REG_BINARY", "/d", "00a1FF"}).exitCode, 0);
    ASSERT_EQ(Settings({"add", key + "\\Empty"}).exitCode, 0);

    // The library reads what the command wrote, in its own forms.
    CDvxUserSettings settings("Software\\Zelto\\Tool Test", false);
    EXPECT_EQ(settings.ReadDword("count"), 0x1Fu);
    EXPECT_EQ(CDvxUserSettings("Software\\Zelto\\Tool Test\\Log\\Filter", false).ReadString("Level"), "-Gateway");
    uint32_t type = 0;
    std::string data;
    ASSERT_EQ(settings.GetKey()->ReadValue("Bytes", type, data), CSettingsKey::EReadResult::Found);
    EXPECT_EQ(type, 3u);
    EXPECT_EQ(data, std::string("\x00\xA1\xFF", 3));

    const SRun list = Settings({"query", key});
    EXPECT_EQ(list.exitCode, 0) << list.errors;
    EXPECT_EQ(list.output, "HKEY_CURRENT_USER\\Software\\Zelto\\Tool Test\n"
                           "    Count    REG_DWORD    0x0000001F\n"
                           "    Limit    REG_DWORD    0xFFFFFFFF\n"
                           "    Bytes    REG_BINARY    00A1FF\n"
                           "\n"
                           "HKEY_CURRENT_USER\\Software\\Zelto\\Tool Test\\Empty\n"
                           "HKEY_CURRENT_USER\\Software\\Zelto\\Tool Test\\Log\n");
    const SRun tree = Settings({"query", key, "/s"});
    EXPECT_NE(tree.output.find("Tool Test\\Log\\Filter\n    Level    REG_SZ    -Gateway\n"), std::string::npos)
        << tree.output;
    const SRun one = Settings({"query", key, "/v", "COUNT"});
    EXPECT_EQ(one.output, "HKEY_CURRENT_USER\\Software\\Zelto\\Tool Test\n    Count    REG_DWORD    0x0000001F\n");

    ASSERT_EQ(Settings({"delete", key, "/v", "Count"}).exitCode, 0);
    EXPECT_EQ(settings.ReadDword("Count"), 0xFFFFFFFFu);
    EXPECT_EQ(settings.ReadDword("Limit"), 0xFFFFFFFFu) << "a stored 0xFFFFFFFF reads as missing";
    ASSERT_EQ(Settings({"delete", key}).exitCode, 0);
    EXPECT_FALSE(CDvxUserSettings("Software\\Zelto\\Tool Test\\Log\\Filter", false).IsOpen());
    EXPECT_FALSE(CDvxUserSettings("Software\\Zelto\\Tool Test", false).IsOpen());
    EXPECT_TRUE(CDvxUserSettings("Software\\Zelto", false).IsOpen());
}

TEST_F(SettingsToolTest, WrongUsesAnswerAReasonAndAnExitStatusOfTheirOwn)
{
    ASSERT_EQ(Settings({"add", "HKCU\\Software\\Here", "/v", "Name", "/d", "text"}).exitCode, 0);
    const struct
    {
        std::vector<std::string> arguments;
        int exitCode;
        const char* reason;
    } cases[] = {
        {{"add", "HKCU\\Software\\Here", "/v", "X", "/t", "REG_QWORD", "/d", "1"}, 2, "\"REG_QWORD\" is no type"},
        {{"add", "HKCU\\Software\\Here", "/v", "X", "/t", "REG_DWORD", "/d", "0x100000000"}, 2, "is no REG_DWORD"},
        {{"add", "HKCU\\Software\\Here", "/v", "X", "/t", "REG_DWORD", "/d", "12a"}, 2, "is no REG_DWORD"},
        {{"add", "HKCU\\Software\\Here", "/v", "X", "/t", "REG_DWORD"}, 2, "needs its data"},
        {{"add", "HKCU\\Software\\Here", "/v", "X", "/t", "REG_BINARY", "/d", "ABC"}, 2, "is no REG_BINARY"},
        {{"add", "HKCU\\Software\\Here", "/d", "text"}, 2, "need the value's name"},
        {{"add", "HKCU\\Software\\Here", "/v"}, 2, "/v needs a value"},
        {{"query", "HKCU\\Software\\Missing"}, 1, "the key HKEY_CURRENT_USER\\Software\\Missing does not exist"},
        {{"query", "HKCU\\Software\\Here", "/v", "Missing"}, 1, "has no value \"Missing\""},
        {{"delete", "HKCU\\Software\\Here", "/v", "Missing"}, 1, "has no value \"Missing\""},
        {{"delete", "HKCU\\Software\\Missing"}, 1, "does not exist"},
        {{"delete", "HKCU"}, 2, "a hive is not deleted"},
        {{"query", "Software\\Here"}, 2, "begins with no hive"},
        {{"query", "HKCU\\Software\\Here", "/t", "REG_SZ"}, 2, "is no option of query"},
        {{"copy", "HKCU\\Software\\Here"}, 2, "\"copy\" is no operation"},
        {{"log", "host", "maybe"}, 2, "\"maybe\" is neither on nor off"},
        {{"log", "host", "on", "/output", "File"}, 2, "\"File\" is no log output"},
        {{"log", "host", "off", "/level", "*"}, 2, "go with log PROGRAM on"},
    };
    for (const auto& row : cases)
    {
        const SRun run = Settings(row.arguments);
        SCOPED_TRACE(row.reason);
        EXPECT_EQ(run.exitCode, row.exitCode) << run.errors;
        EXPECT_NE(run.errors.find(row.reason), std::string::npos) << run.errors;
        EXPECT_EQ(run.output, "");
    }
    // Nothing of the refused writes reached the store.
    EXPECT_EQ(Settings({"query", "HKCU\\Software\\Here"}).output,
              "HKEY_CURRENT_USER\\Software\\Here\n    Name    REG_SZ    text\n\n");
    const SRun help = Settings({"--help"});
    EXPECT_EQ(help.exitCode, 0);
    EXPECT_NE(help.output.find("tarvex-settings log    PROGRAM"), std::string::npos) << help.output;
}

// The example host against the simulated Kora4, its log turned on by the command naming the host
// alone; the lines of the levels asked go to its standard output.
class SettingsToolLogTest : public SettingsToolTest
{
protected:
    void TurnOnTheHostsLog()
    {
        const SRun on = Settings({"log", EXAMPLE_HOST_PATH, "on", "/level", "KMX", "/output", "StandardOutput"});
        ASSERT_EQ(on.exitCode, 0) << on.errors;
        EXPECT_NE(on.output.find("HKEY_CURRENT_USER\\Software\\Zelto\\OpenAndReadDevice No data\\Log\\Filter\n"),
                  std::string::npos)
            << on.output;
        EXPECT_NE(on.output.find("    Level    REG_SZ    KMX\n"), std::string::npos) << on.output;
    }

    SRun RunHost(std::vector<std::string> arguments)
    {
        arguments.insert(arguments.begin(), EXAMPLE_HOST_PATH);
        return RunProgram(m_root.GetDirectory(), std::move(arguments));
    }

    void TearDown() override
    {
        int exitCode = 0;
        m_simulator.Stop(SIGTERM, 5000, exitCode);
    }

    CSimulatorProcess m_simulator;
};

TEST_F(SettingsToolLogTest, TurnsTheLogOfAHostOnAndOffAgain)
{
    const std::string model = m_simulator.WriteFile("kora4.sim", GetKora4ModelText());
    ASSERT_TRUE(m_simulator.Start({"--pty", "--register-port", "-cf:" + model}));
    std::string port;
    ASSERT_TRUE(m_simulator.ReadLine(port, 5000)) << m_simulator.GetErrorOutput();
    // Before: the host's defaults log nothing.
    SRun host = RunHost({port});
    ASSERT_EQ(host.exitCode, 0) << host.output << host.errors;
    EXPECT_EQ(host.output.find("Dvx|"), std::string::npos) << host.output;

    ASSERT_NO_FATAL_FAILURE(TurnOnTheHostsLog());
    host = RunHost({port});
    ASSERT_EQ(host.exitCode, 0) << host.output << host.errors;
    EXPECT_NE(host.output.find("Opened KORA4 / ZELTO SERIAL V2 / RS232 / " + port), std::string::npos);
    EXPECT_GE(CountLines(host.output, "|Info|"), 10u) << host.output;
    EXPECT_NE(host.output.find("|KMX|Cmd;OUT;OK;CGatewayDrive3ToKora4;GetObject;objectIndex;0x1000;"),
              std::string::npos)
        << host.output;

    const SRun off = Settings({"log", EXAMPLE_HOST_PATH, "off"});
    ASSERT_EQ(off.exitCode, 0) << off.errors;
    host = RunHost({port});
    ASSERT_EQ(host.exitCode, 0) << host.output << host.errors;
    EXPECT_EQ(host.output.find("Dvx|"), std::string::npos) << host.output;
}
