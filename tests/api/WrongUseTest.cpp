// The wrong uses a host makes, through the exports and the open-device dialog on the scripted host,
// each by a C host of its own against the simulated Brel: the code the caller gets and the Error
// line of the log that says why. None of them answers success, and none answers with a code
// that names the wrong cause.
#include "core/error/ErrorCodes.h"
#include "core/platform/ModuleVersion.h"
#include "tests/api/SimulatedBrel.h"
#include "tests/core/settings/TemporarySettingsRoot.h"
#include "tests/support/PackageFixture.h"
#include "tests/support/ScopedEnvironmentVariable.h"
#include "tests/support/StandardOutputLogSettings.h"
#include "tests/support/ToolRun.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <functional>
#include <optional>
#include <sstream>
#include <string>
#include <sys/file.h>
#include <unistd.h>
#include <vector>

namespace
{
// The application key of a C host, under which its log reads its settings.
CStdStr HostKey(const char* hostPath, const char* hostName)
{
    // The key is the fixed prefix followed by the host name, a space and the file version of the
    // host's own binary. It is worked out from the binary at run time, so a new version of a host
    // needs no change here.
    CStdStr name = CStdStr(hostName) + " " + GetModuleFileVersion(hostPath);
    // If the version comes back empty, the name would end in a space and the key would no longer
    // be the plain host name.
    name.Trim();
    return CStdStr("Software\\Zelto\\") + name;
}

// A pseudo-terminal of the test's own, which no port map lists, while the object lives.
class CUnlistedTerminal
{
public:
    // O_NOCTTY keeps the new terminal from becoming the controlling terminal of the test process.
    CUnlistedTerminal() : m_master(::posix_openpt(O_RDWR | O_NOCTTY))
    {
        // The slave side can be opened by another process after both grantpt and unlockpt succeed.
        // If a step fails, the path stays empty, which the test asserts against before it uses the
        // path.
        if (m_master >= 0 && ::grantpt(m_master) == 0 && ::unlockpt(m_master) == 0)
        {
            // ptsname answers with a pointer to static storage that a later call may overwrite, so
            // the name is copied into the string at once.
            m_path = ::ptsname(m_master);
        }
    }
    // Closing the master ends the pseudo-terminal, so the object has to outlive the host run that
    // is given its path.
    ~CUnlistedTerminal()
    {
        if (m_master >= 0)
        {
            ::close(m_master);
        }
    }
    // A copy would close the same descriptor a second time.
    CUnlistedTerminal(const CUnlistedTerminal&) = delete;
    CUnlistedTerminal& operator=(const CUnlistedTerminal&) = delete;

    const std::string& Path() const { return m_path; }

private:
    int m_master;
    std::string m_path;
};

// The port held by this process (its lock, as another program's serial handle takes it) while
// the object lives.
class CHeldPort
{
public:
    // O_NONBLOCK keeps the open from waiting for a carrier signal on the line.
    explicit CHeldPort(const std::string& path) : m_device(::open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK))
    {
        // LOCK_NB makes flock fail at once instead of waiting when the lock is already taken. A
        // failed open also leaves m_held false, so IsHeld covers both failures.
        m_held = m_device >= 0 && ::flock(m_device, LOCK_EX | LOCK_NB) == 0;
    }
    // The lock belongs to the open file description, so closing its one descriptor releases the
    // port for the next run.
    ~CHeldPort()
    {
        if (m_device >= 0)
        {
            ::close(m_device);
        }
    }
    CHeldPort(const CHeldPort&) = delete;
    CHeldPort& operator=(const CHeldPort&) = delete;

    bool IsHeld() const { return m_held; }

private:
    int m_device;
    bool m_held = false;
};

// What one host run leaves behind. The exit code starts at -1, which differs from the 1 that the
// cases expect.
struct SRun
{
    int exitCode = -1;
    std::string output;
};

class WrongUseTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Each host program reads its log settings under its own key, so both keys are written,
        // and before a host is started. Without the "+Error" entry the reasons the test looks for
        // would not be in the captured output.
        for (const auto& [path, name] : {std::pair{WRONG_USE_HOST, "WrongUseHost"},
                                         std::pair{PARAMETER_EXPORTS_HOST, "ParameterExportsHost"}})
        {
            ASSERT_TRUE(WriteStandardOutputLogSettings("*", "+Error", HostKey(path, name)));
        }
        m_package = m_packages.Build("brel");
        ASSERT_TRUE(m_brel.Start("\\Device\\BrelSimulator")) << m_brel.Process().GetErrorOutput();
    }

    // Runs the command to its end, for at most 120 seconds. The two streams go to separate files
    // and are joined with standard output first, so the text does not show how their lines were
    // interleaved in time.
    SRun Run(const std::vector<std::string>& command)
    {
        SRun run;
        run.exitCode = RunTool(command, m_packages.PathOf("host.out"), m_packages.PathOf("host.err"),
                               std::chrono::seconds(120));
        run.output = m_packages.ReadFile("host.out") + m_packages.ReadFile("host.err");
        return run;
    }

    // Members are destroyed in reverse order: the simulated Brel goes first, then the package
    // folder and last the settings root.
    CTemporarySettingsRoot m_root;
    PackageFixture::CPackageFolder m_packages;
    std::string m_package;
    CSimulatedBrel m_brel;
};

// The line of the output that is an Error line holding the text; empty when there is none.
std::string ErrorLineWith(const std::string& output, const std::string& text)
{
    std::istringstream stream(output);
    for (std::string line; std::getline(stream, line);)
    {
        // Both texts must stand on the same line, so a reason logged at another level does not
        // count. The first such line is the answer.
        if (line.find("|Error|") != std::string::npos && line.find(text) != std::string::npos)
        {
            return line;
        }
    }
    return std::string();
}

TEST_F(WrongUseTest, EachWrongUseAnswersItsCauseAndLogsTheReason)
{
    const std::string port = m_brel.Port();
    // This file is the target of the upload row, which expects the export to keep it and refuse.
    const std::string existing = m_packages.WriteFile("existing.dcf", "[FileInfo]\r\nDescription=Kept\r\n");
    // The script picks the device, stack, interface and port, types 0 as the time-out and presses
    // button 1. The port is put in here because its path is known once the simulated Brel runs.
    const std::string dialogScript = m_packages.WriteFile("timeout0.script", "dialog 7686\n"
                                                                             "select 7681 \"BREL\"\n"
                                                                             "select 7682 \"ZELTO SERIAL V2\"\n"
                                                                             "select 7683 \"RS232\"\n"
                                                                             "select 7685 \"" + port + "\"\n"
                                                                             "type 7702 \"0\"\n"
                                                                             "press 1\n");
    // It is declared outside the loop so that the terminal still exists when its row runs.
    CUnlistedTerminal unlisted;
    ASSERT_FALSE(unlisted.Path().empty());
    // The one adapter listed is a USB-to-CAN V2. The last row asks for a "compact" one, which is
    // therefore missing from the list.
    const std::string adapters = m_packages.WriteFile("adapters", "vci | USB-to-CAN V2 | HW000001 | 2 | HS\n");
    CScopedEnvironmentVariable adaptersVariable("ZELTO_CAN_ADAPTERS", adapters);
    CScopedEnvironmentVariable libraryPath("LD_LIBRARY_PATH");
    CScopedEnvironmentVariable ui("TARVEX_UI", "headless");
    CScopedEnvironmentVariable script("TARVEX_UI_SCRIPT");

    struct SCase
    {
        const char* name;
        std::vector<std::string> command;
        uint32_t code;
        std::string logText;
        // What the row changes for its run.
        std::function<void()> prepare = [] {};
    };
    // Builds the host's arguments in the order call, device, stack, interface, port, with "BREL"
    // as the device.
    const auto on = [&](const char* call, const char* stack, const char* interfaceName, const std::string& portName) {
        return std::vector<std::string>{WRONG_USE_HOST, call, "BREL", stack, interfaceName, portName};
    };
    // The rows run in this order. Expected texts that contain a path are built from this run's
    // port and file names.
    const SCase cases[] = {
        {"a read without a buffer", on("get-null", "ZELTO SERIAL V2", "RS232", port), ErrorCode::kNullPointer,
         "KMX2_GetObject: no data buffer for the 4 bytes to read"},
        {"a write without data", on("set-null", "ZELTO SERIAL V2", "RS232", port), ErrorCode::kNullPointer,
         "KMX2_SetObject: no data for the 4 bytes to write"},
        {"a dialog whose time-out is 0",
         {WRONG_USE_HOST, "dialog"},
         ErrorCode::kBadParameter,
         "A time-out of 0 ms is refused",
         [&] {
             setenv("TARVEX_UI", "scripted", 1);
             setenv("TARVEX_UI_SCRIPT", dialogScript.c_str(), 1);
         }},
        {"an upload onto an existing file, asked headless",
         {PARAMETER_EXPORTS_HOST, "BREL", port, "upload", m_package, existing, "a", "d", "0", "1"},
         ErrorCode::kUnknownParameterExportImportFailure,
         "The existing parameter file \"" + existing + "\" is kept"},
        {"a pseudo-terminal that the port map does not list", on("open", "ZELTO SERIAL V2", "RS232", unlisted.Path()),
         ErrorCode::kBadPortName, "a pseudo-terminal is offered only when the serial port map"},
        {"a port that another process holds", on("open", "ZELTO SERIAL V2", "RS232", port), ErrorCode::kAccessDenied,
         "RS232 port \"" + port + "\" cannot be opened: another process holds it"},
        {"a CAN adapter whose library is not found", on("open", "CANopen", "IXXAT_USB-to-CAN V2 0", "CAN0"),
         ErrorCode::kLibraryNotLoaded, "no IXXAT library loads (libvcinpl.so: ",
         [] { setenv("LD_LIBRARY_PATH", "", 1); }},
        {"a CAN adapter that is not connected", on("open", "CANopen", "IXXAT_USB-to-CAN compact 0", "CAN0"),
         ErrorCode::kBadInterfaceName,
         "\"IXXAT_USB-to-CAN compact 0\" is not among the adapters that the IXXAT library lists (\"IXXAT_USB-to-CAN V2"},
    };
    for (const SCase& c : cases)
    {
        SCOPED_TRACE(c.name);
        // Each row starts from the same environment: the library path that an earlier row may have
        // emptied is put back, and the dialog script is removed. The row's own prepare comes after
        // this, or its changes would be lost.
        libraryPath.Restore();
        setenv("TARVEX_UI", "headless", 1);
        unsetenv("TARVEX_UI_SCRIPT");
        c.prepare();
        // The lock is taken for the access-denied row alone, recognised by its expected code, and
        // released at the end of that pass. Held for longer, it would make other rows on this port
        // fail for the wrong cause.
        std::optional<CHeldPort> held;
        if (c.code == ErrorCode::kAccessDenied)
        {
            held.emplace(port);
            ASSERT_TRUE(held->IsHeld());
        }
        const SRun run = Run(c.command);
        char expected[32];
        // The code is printed as upper-case hexadecimal without leading zeros, so 0x1A gives
        // "result 0 0x1A". The line break at the end keeps a code from matching the start of a
        // longer one. With eight digits the text takes 21 bytes with its terminator, so it fits.
        std::snprintf(expected, sizeof(expected), "result 0 0x%X\n", c.code);
        EXPECT_EQ(run.exitCode, 1) << run.output;
        EXPECT_NE(run.output.find(expected), std::string::npos) << run.output;
        EXPECT_NE(ErrorLineWith(run.output, c.logText), "") << run.output;
    }
}
}
