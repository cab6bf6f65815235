// The exports end to end on the simulated Kora4: the C hosts (linked against the shared library,
// and loading it with dlopen) run their checks on the simulator's pseudo-terminal; in-process,
// eight threads read on one and on several handles while another thread opens and closes a
// second device.
#include "api/Tarvex.h"

#include "support/ScopedEnvironmentVariable.h"
#include "support/UsbNodeStandin.h"
#include "tests/api/SimulatedKora4.h"
#include "tests/core/settings/TemporarySettingsRoot.h"

#include <gtest/gtest.h>

#include <array>
#include <atomic>
#include <fstream>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <vector>

#include <poll.h>
#include <unistd.h>

extern char** environ;

namespace
{
// Runs the program with the argument; answers its exit code (-1 when it could not run or did not
// end within the time) and its standard output.
int RunProgram(const std::string& path, const std::string& argument, std::string& output)
{
    int pipeEnds[2];
    if (::pipe(pipeEnds) != 0)
    {
        return -1;
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, pipeEnds[1], STDOUT_FILENO);
    posix_spawn_file_actions_addclose(&actions, pipeEnds[0]);
    std::vector<char*> argv = {const_cast<char*>(path.c_str()), const_cast<char*>(argument.c_str()), nullptr};
    pid_t pid = -1;
    const int spawned = posix_spawn(&pid, path.c_str(), &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    ::close(pipeEnds[1]);
    if (spawned != 0)
    {
        ::close(pipeEnds[0]);
        return -1;
    }
    char buffer[4096];
    for (int waited = 0; waited < 600; ++waited)
    {
        pollfd poller{pipeEnds[0], POLLIN, 0};
        if (::poll(&poller, 1, 100) > 0)
        {
            const ssize_t count = ::read(pipeEnds[0], buffer, sizeof(buffer));
            if (count <= 0)
            {
                break;
            }
            output.append(buffer, static_cast<size_t>(count));
        }
    }
    ::close(pipeEnds[0]);
    int status = 0;
    for (int waited = 0; waited < 100 && ::waitpid(pid, &status, WNOHANG) == 0; ++waited)
    {
        ::usleep(50000);
    }
    if (::waitpid(pid, &status, WNOHANG) == 0)
    {
        ::kill(pid, SIGKILL);
        ::waitpid(pid, &status, 0);
        return -1;
    }
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

class ExportsTest : public ::testing::Test
{
protected:
    CTemporarySettingsRoot m_root;
};
}

TEST_F(ExportsTest, CHostsLinkedAndLoadingTheLibraryPassTheirChecks)
{
    for (const char* host : {EXPORTS_HOST_LINKED, EXPORTS_HOST_DLOPEN})
    {
        CSimulatedKora4 device;
        ASSERT_TRUE(device.Start("\\Device\\Kora4Simulator"));
        std::string output;
        EXPECT_EQ(RunProgram(host, device.Port(), output), 0) << host << "\n" << output;
    }
}

// The open-device dialog of a C host, answered by the scripted UI host: the first dialog opens
// the simulated Kora4 with the chosen rate and time-out, the second, cancelled, starts at that
// time-out. A stand-in USB device gives the combination a dialog starts on (the first device's
// first port) a rate, so that the dialog shows its starting time-out.
TEST_F(ExportsTest, TheCHostsOpenDeviceDialogOpensTheScriptedChoice)
{
    CSimulatedKora4 device;
    ASSERT_TRUE(device.Start("\\Device\\Kora4Simulator"));
    CUsbNodeStandin usb;
    ASSERT_TRUE(usb.Plug(CUsbNodeStandin::EKind::Hid, "1-3", "1234", "7E01"));
    const std::string script = m_root.GetDirectory() + "/open.script";
    const std::string record = m_root.GetDirectory() + "/open.record";
    std::ofstream(script) << "dialog 7686\n"
                             "select 7681 \"KORA4\"\n"
                             "select 7682 \"ZELTO SERIAL V2\"\n"
                             "select 7683 \"RS232\"\n"
                             "select 7685 \""
                          << device.Port()
                          << "\"\n"
                             "select 7686 \"115200\"\n"
                             "type 7702 \"250\"\n"
                             "press 1\n"
                             "dialog 7686\n"
                             "press 2\n";
    CScopedEnvironmentVariable ui("TARVEX_UI", "scripted");
    CScopedEnvironmentVariable scriptVariable("TARVEX_UI_SCRIPT", script);
    CScopedEnvironmentVariable recordVariable("TARVEX_UI_RECORD", record);
    std::string output;
    EXPECT_EQ(RunProgram(OPEN_DEVICE_DLG_HOST, device.Port(), output), 0) << output;

    // Both dialogs were answered by the script, and the second started at the accepted time-out.
    std::ifstream lines(record);
    std::vector<std::string> dialogs;
    for (std::string line; std::getline(lines, line);)
    {
        EXPECT_EQ(line.find("unscripted"), std::string::npos) << line;
        if (line.rfind("{\"dialog\":", 0) == 0)
        {
            dialogs.push_back(line);
        }
        else if (dialogs.size() == 2 && line.rfind("{\"controls\":", 0) == 0)
        {
            dialogs.push_back(line);
        }
    }
    ASSERT_GE(dialogs.size(), 3u);
    EXPECT_NE(dialogs[2].find("{\"id\":7702,\"text\":\"250\""), std::string::npos) << dialogs[2];
}

TEST(ExportsConcurrency, EightReadersOnOneAndOnSeveralHandlesWhileASecondDeviceOpensAndCloses)
{
    CTemporarySettingsRoot root;
    CSimulatedKora4 first;
    CSimulatedKora4 second;
    ASSERT_TRUE(first.Start("\\Device\\Kora4Simulator0"));
    ASSERT_TRUE(second.Start("\\Device\\Kora4Simulator1"));

    DWORD code = 0;
    char device[] = "KORA4";
    char stack[] = "ZELTO SERIAL V2";
    char interfaceName[] = "RS232";
    // Handles of the first device: one shared by four threads, one of its own for each of the others.
    std::array<HANDLE, 5> handles{};
    for (HANDLE& handle : handles)
    {
        handle = KMX2_OpenDevice(device, stack, interfaceName, first.Port().data(), &code);
        ASSERT_NE(handle, nullptr) << std::hex << code;
    }

    std::atomic<int> failures{0};
    std::atomic<bool> stop{false};
    std::vector<std::thread> readers;
    for (int thread = 0; thread < 8; ++thread)
    {
        const HANDLE handle = thread < 4 ? handles[0] : handles[1 + thread - 4];
        readers.emplace_back([handle, &failures] {
            for (int call = 0; call < 40; ++call)
            {
                uint32_t value = 0;
                DWORD read = 0;
                DWORD error = 0;
                if (!KMX2_GetObject(handle, 0x1000, 0, &value, sizeof(value), &read, &error) || value != 0x00020192u)
                {
                    ++failures;
                }
            }
        });
    }
    std::thread opener([&] {
        while (!stop)
        {
            DWORD error = 0;
            HANDLE other = KMX2_OpenDevice(device, stack, interfaceName, second.Port().data(), &error);
            if (other == nullptr || !KMX2_CloseDevice(other, &error))
            {
                ++failures;
            }
        }
    });
    for (std::thread& reader : readers)
    {
        reader.join();
    }
    stop = true;
    opener.join();
    EXPECT_EQ(failures.load(), 0);
    EXPECT_TRUE(KMX2_CloseAllDevices(&code));
}
