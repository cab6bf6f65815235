// Starting and stopping PraxSimulator: its start-up time, SIGTERM, the socket file of the pipe
// route, the mapping from pipe names to socket files, and the refusals of bad command lines.
#include "core/settings/SettingsKey.h"
#include "simulator/PipeSocketPath.h"
#include "tests/core/settings/TemporarySettingsRoot.h"
#include "simulator/launcher/CanHubProcess.h"
#include "simulator/launcher/SimulatorProcess.h"
#include "tests/simulator/TestSerialV2Line.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

namespace
{
// Most tests here write a model file, start the real simulator with it and judge it from outside:
// by the line it prints, the sockets in its folder, an exchange over the line, its exit code and
// its error output. A socket or printed line is awaited before a test relies on the simulator
// being up, and the exit code is read only after Stop or WaitForExit. The codes differ by cause: 0
// after SIGTERM or a hang-up, 1 when another simulator holds the pipe, 2 for a refused command
// line. The name mapping is also called directly in the test process, and the last test forks a
// starter in order to kill it.
int64_t NowMilliseconds()
{
    // steady_clock never runs backwards, so setting the system time during a test cannot upset a
    // measured span. The value is no date: only differences between two calls mean anything.
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

// Waits until the socket folder holds that socket and its lock file, and nothing else.
bool WaitForSocketFile(const CSimulatorProcess& process, const std::string& name, int timeoutMilliseconds)
{
    const int64_t deadline = NowMilliseconds() + timeoutMilliseconds;
    // The whole list is compared, order included, so the socket has to come before its lock file
    // and one extra entry keeps the wait going. The folder is read before the clock, so even a
    // timeout of 0 gets one look.
    while (process.ListSocketFolder() != std::vector<std::string>{name, name + ".lock"})
    {
        if (NowMilliseconds() >= deadline)
        {
            return false;
        }
        // With no descriptors to watch, poll is simply a sleep of 5 ms.
        poll(nullptr, 0, 5);
    }
    return true;
}

// Whether the process has ended: gone, or a zombie that its new parent has not reaped yet.
bool HasEnded(pid_t pid)
{
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string text;
    std::getline(stat, text);
    // The stat line reads "pid (name) state ...", and the name may itself hold blanks and
    // parentheses. Searching from the end finds the bracket that closes it: in "12 (a) b) Z 1" the
    // match is the second ")", and the three characters from there are ") Z".
    const size_t nameEnd = text.rfind(')');
    // An empty text means that the stat file could not be read, which counts as gone. Any state
    // other than Z counts as still running.
    return text.empty() || (nameEnd != std::string::npos && text.compare(nameEnd, 3, ") Z") == 0);
}

// Sets an environment variable for one scope.
class CScopedEnvironment
{
public:
    // Only the pointer to the name is kept, so the name has to outlive this object; the callers
    // pass string literals. The environment belongs to the whole process, so two objects for the
    // same variable must end in the reverse order of their creation.
    CScopedEnvironment(const char* name, const std::string& value) : m_name(name)
    {
        const char* old = std::getenv(name);
        // A variable that was unset and one that was set to an empty text both leave m_oldValue
        // empty; this flag tells the destructor which of the two to bring back.
        m_hadValue = old != nullptr;
        // The old value is copied before setenv runs, because setenv may invalidate the text that
        // getenv returned.
        m_oldValue = old != nullptr ? old : "";
        setenv(name, value.c_str(), 1);
    }
    ~CScopedEnvironment()
    {
        if (m_hadValue)
        {
            setenv(m_name, m_oldValue.c_str(), 1);
        }
        else
        {
            unsetenv(m_name);
        }
    }

private:
    const char* m_name;
    bool m_hadValue;
    std::string m_oldValue;
};
} // namespace

TEST(PraxSimulatorLifecycle, StartsWellUnderASecondAndStopsOnSigterm)
{
    CSimulatorProcess process;
    const std::string file = process.WriteFile("kora4.sim", GetKora4ModelText());
    // The clock starts after the model file is written, so the second allowed below covers the
    // launch and the simulator's own start-up up to its first printed line.
    const int64_t start = NowMilliseconds();
    ASSERT_TRUE(process.Start({"--pty", "-cf:" + file}));
    std::string path;
    ASSERT_TRUE(process.ReadLine(path, 5000)) << process.GetErrorOutput();
    // ReadLine may wait 5 s although the limit is 1 s: a slow start is then reported as too slow,
    // and the rest of the test still runs.
    EXPECT_LT(NowMilliseconds() - start, 1000);
    EXPECT_EQ(path.compare(0, 9, "/dev/pts/"), 0) << path;
    CTestSerialV2Line line;
    ASSERT_TRUE(line.OpenPty(path));
    std::vector<uint8_t> answer;
    // The request holds node 1, index 0x1000 with its low byte first, and sub-index 0. Any
    // complete answer will do, since this only shows that the device serves the line.
    EXPECT_TRUE(line.Exchange(0x60, Hex("01 00 10 00"), answer));
    // The host may close the port and open it again.
    line.Close();
    ASSERT_TRUE(line.OpenPty(path));
    EXPECT_TRUE(line.Exchange(0x60, Hex("01 00 10 00"), answer));
    // Starting from -1 makes sure that the 0 expected below was really delivered by Stop. It also
    // shows that the simulator ended by itself on SIGTERM and was not simply killed by it.
    int exitCode = -1;
    ASSERT_TRUE(process.Stop(SIGTERM, 2000, exitCode));
    EXPECT_EQ(exitCode, 0) << process.GetErrorOutput();
}

TEST(PraxSimulatorLifecycle, PipeRouteRemovesItsSocketFile)
{
    // The two rounds reach the clean-up by different ways. With a host connected the files are
    // gone before SIGTERM; without one they still exist when the signal comes, and the ending
    // simulator has to remove them.
    for (const bool connectFirst : {true, false})
    {
        CSimulatorProcess process;
        const std::string file = process.WriteFile("kora4.sim", GetKora4ModelText());
        const int64_t start = NowMilliseconds();
        ASSERT_TRUE(process.Start({"-pn:\\\\.\\pipe\\IPC0", "-cf:\"" + file + "\""}));
        // Waiting here also keeps the second round meaningful: without it SIGTERM could arrive
        // before there is any socket to remove.
        ASSERT_TRUE(WaitForSocketFile(process, "IPC0.sock", 5000)) << process.GetErrorOutput();
        CTestSerialV2Line line;
        if (connectFirst)
        {
            ASSERT_TRUE(line.ConnectSocket(process.GetSocketFolder() + "/IPC0.sock", 5000));
            EXPECT_LT(NowMilliseconds() - start, 1000);
            std::vector<uint8_t> answer;
            ASSERT_TRUE(line.Exchange(0x60, Hex("01 00 10 00"), answer));
            // Once connected, nobody else can connect: the file is gone.
            EXPECT_TRUE(process.ListSocketFolder().empty());
        }
        int exitCode = -1;
        ASSERT_TRUE(process.Stop(SIGTERM, 2000, exitCode));
        EXPECT_EQ(exitCode, 0) << process.GetErrorOutput();
        EXPECT_TRUE(process.ListSocketFolder().empty()) << "connected first: " << connectFirst;
    }
}

TEST(PraxSimulatorLifecycle, EndsWhenTheHostHangsUp)
{
    CSimulatorProcess process;
    const std::string file = process.WriteFile("kora4.sim", GetKora4ModelText());
    ASSERT_TRUE(process.Start({"-pn:IPC1", "-cf:" + file}));
    CTestSerialV2Line line;
    // Nothing waits for the socket beforehand, so the 5 s given here have to cover the simulator's
    // start as well.
    ASSERT_TRUE(line.ConnectSocket(process.GetSocketFolder() + "/IPC1.sock", 5000)) << process.GetErrorOutput();
    line.Close();
    int exitCode = -1;
    // No signal is sent, so the closed connection is the only thing the test does that can make
    // the simulator end. On the USB route a hang-up must not have this effect.
    ASSERT_TRUE(process.WaitForExit(3000, exitCode));
    EXPECT_EQ(exitCode, 0) << process.GetErrorOutput();
    EXPECT_TRUE(process.ListSocketFolder().empty());
}

// Behind the stand-in USB bridge the device stays while hosts come and go: the second host finds
// what the first wrote, and the socket goes only when the simulator stops.
TEST(PraxSimulatorLifecycle, UsbRouteServesItsHostsInTurn)
{
    CSimulatorProcess process;
    const std::string file = process.WriteFile("kora4.sim", GetKora4ModelText());
    // This socket lies directly under the path given on the command line, not under a name derived
    // from a pipe, so the test checks it with lstat instead of listing the socket folder.
    const std::string socketPath = process.GetRuntimeFolder() + "/kora4-usb.sock";
    ASSERT_TRUE(process.Start({"--usb:" + socketPath, "-cf:" + file}));
    std::string printed;
    ASSERT_TRUE(process.ReadLine(printed, 5000)) << process.GetErrorOutput();
    EXPECT_EQ(printed, socketPath);
    constexpr uint16_t kTargetPosition = 0x607A;
    // The first round finds 0 and writes 1234; the second finds 1234 and writes 5678. A device
    // that was built anew for each host would show 0 again in the second round.
    for (const uint32_t value : {1234u, 5678u})
    {
        CTestSerialV2Line line;
        ASSERT_TRUE(line.ConnectSocket(socketPath, 5000));
        uint32_t found = 0;
        ASSERT_EQ(line.ReadUInt(kTargetPosition, 0, found), 0u);
        // The first host finds the model's value, the second what the first wrote.
        EXPECT_EQ(found, value == 1234u ? 0u : 1234u);
        ASSERT_EQ(line.WriteObject(kTargetPosition, 0, value), 0u);
        line.Close();
        struct stat status = {};
        // The line is already closed here, so this shows that neither the connection nor its end
        // removed the socket. lstat looks at the entry itself and does not follow a link.
        EXPECT_EQ(lstat(socketPath.c_str(), &status), 0) << "after the host with " << value;
    }
    int exitCode = -1;
    ASSERT_TRUE(process.Stop(SIGTERM, 2000, exitCode));
    EXPECT_EQ(exitCode, 0) << process.GetErrorOutput();
    struct stat status = {};
    EXPECT_NE(lstat(socketPath.c_str(), &status), 0);
}

TEST(PraxSimulatorLifecycle, ReplacesAStaleSocketButNotALiveOne)
{
    CSimulatorProcess first;
    const std::string file = first.WriteFile("kora4.sim", GetKora4ModelText());
    // A socket file whose simulator is gone.
    const std::string folder = first.GetSocketFolder();
    // The folder has to be created by hand because the socket file must be there before the
    // simulator starts. The mkdir must succeed, so nothing may have created the folder earlier.
    ASSERT_EQ(mkdir(folder.c_str(), 0700), 0);
    const std::string path = folder + "/Stale.sock";
    sockaddr_un address = {};
    address.sun_family = AF_UNIX;
    // Only the characters are copied; the zeroed structure supplies the terminator, so the path
    // has to be shorter than sun_path.
    std::memcpy(address.sun_path, path.c_str(), path.size());
    const int stale = socket(AF_UNIX, SOCK_STREAM, 0);
    ASSERT_EQ(bind(stale, reinterpret_cast<const sockaddr*>(&address), sizeof(address)), 0);
    // Closing a bound socket does not delete its file. What stays behind is a name on which nobody
    // listens, just as after a simulator that was killed.
    close(stale);
    ASSERT_TRUE(first.Start({"-pn:Stale", "-cf:" + file}));
    CTestSerialV2Line line;
    ASSERT_TRUE(line.ConnectSocket(path, 5000)) << first.GetErrorOutput();
    std::vector<uint8_t> answer;
    EXPECT_TRUE(line.Exchange(0x60, Hex("01 00 10 00"), answer));

    // A second simulator for a pipe that a live one still offers gives up and leaves it alone.
    CSimulatorProcess live;
    ASSERT_TRUE(live.Start({"-pn:Live", "-cf:" + file}));
    // The live simulator must hold the pipe before the second one starts, otherwise it would be
    // open which of the two gives up.
    ASSERT_TRUE(WaitForSocketFile(live, "Live.sock", 5000)) << live.GetErrorOutput();
    // The second simulator gets the runtime folder of the first, so that the same pipe name leads
    // both to the same socket path. With a folder of its own there would be no clash.
    CSimulatorProcess clash(live.GetRuntimeFolder());
    ASSERT_TRUE(clash.Start({"-pn:Live", "-cf:" + file}));
    // The start value is 0 here because 1 is expected: a code that was never filled in cannot pass
    // for the refusal.
    int exitCode = 0;
    ASSERT_TRUE(clash.WaitForExit(3000, exitCode));
    EXPECT_EQ(exitCode, 1);
    EXPECT_NE(clash.GetErrorOutput().find("another simulator serves this pipe"), std::string::npos)
        << clash.GetErrorOutput();
    EXPECT_EQ(live.ListSocketFolder(), (std::vector<std::string>{"Live.sock", "Live.sock.lock"}));
    // The file names alone do not prove that the first simulator still serves them, so a host
    // connects and gets an answer after the clash.
    ASSERT_TRUE(line.ConnectSocket(live.GetSocketFolder() + "/Live.sock", 5000));
    EXPECT_TRUE(line.Exchange(0x60, Hex("01 00 10 00"), answer));
}

TEST(PraxSimulatorLifecycle, ListenDelayPostponesTheSocket)
{
    CSimulatorProcess process;
    const std::string file = process.WriteFile("kora4.sim", GetKora4ModelText());
    const int64_t start = NowMilliseconds();
    ASSERT_TRUE(process.Start({"-pn:Late", "-cf:" + file, "--listen-delay:400"}));
    // After 200 ms, half of the delay, there must be no socket yet. This wait runs out in the good
    // case, so it always costs its full time.
    EXPECT_FALSE(WaitForSocketFile(process, "Late.sock", 200));
    CTestSerialV2Line line;
    ASSERT_TRUE(line.ConnectSocket(process.GetSocketFolder() + "/Late.sock", 5000)) << process.GetErrorOutput();
    // The bound allows 10 ms less than the delay of 400. The start was taken before the launch, so
    // the time needed for launching can only lengthen the measured span.
    EXPECT_GE(NowMilliseconds() - start, 390);
    std::vector<uint8_t> answer;
    EXPECT_TRUE(line.Exchange(0x60, Hex("01 00 10 00"), answer));
}

TEST(PraxSimulatorLifecycle, PipeNamesBecomeSafeSocketFileNames)
{
    struct CCase
    {
        std::string pipeName;
        std::string fileName;
    };
    // Only what follows the pipe prefix is mapped, and the prefix matches in either case. A slash,
    // a backslash, a blank and bytes outside ASCII become % and two hex digits each, so "/" gives
    // %2F and no name can lead out of the folder. Dots stay, because the ending turns even ".."
    // into an ordinary file name.
    const CCase cases[] =
    {
        {"\\\\.\\pipe\\IPC0", "IPC0.sock"},
        {"\\\\.\\PIPE\\IPC0", "IPC0.sock"},
        {"IPC0", "IPC0.sock"},
        {"\\\\.\\pipe\\Sim 1/x", "Sim%201%2Fx.sock"},
        {"..", "...sock"},
        {"../../etc/passwd", "..%2F..%2Fetc%2Fpasswd.sock"},
        {"a\\b\xC3\xA9", "a%5Cb%C3%A9.sock"},
        {std::string(43, 'a') + "/x" + std::string(30, 'b'), std::string(43, 'a') + "~"},
    };
    for (const CCase& testCase : cases)
    {
        const CStdStr fileName = GetPipeSocketFileName(testCase.pipeName);
        // An expected name ending in '~' gives only the beginning of the result, as the hash after
        // it is not spelled out here.
        if (testCase.fileName.back() == '~')
        {
            // Cut before the escape that does not fit, then the hash of the whole name.
            EXPECT_EQ(fileName.substr(0, testCase.fileName.size()), testCase.fileName);
            // The expected beginning has 43 + 1 = 44 characters, then come 16 of the hash and 5 of
            // ".sock", 65 in all. The next piece would have been the three characters %2F, and
            // none of them may be left over.
            EXPECT_EQ(fileName.size(), testCase.fileName.size() + 16 + 5) << fileName;
            // The added "c" lies far behind the cut, so both names begin alike and only the hash
            // can keep their sockets apart.
            EXPECT_NE(fileName, GetPipeSocketFileName(testCase.pipeName + "c"));
        }
        else
        {
            EXPECT_EQ(fileName, testCase.fileName) << testCase.pipeName;
        }
    }

    CSimulatorProcess process;
    CStdStr path;
    CStdStr error;
    {
        // The mapping runs in the test process and reads this variable from its environment. The
        // process object is not started yet and only lends its folder; the old value is back
        // before the simulator starts further down.
        CScopedEnvironment runtime("XDG_RUNTIME_DIR", process.GetRuntimeFolder());
        ASSERT_TRUE(GetPipeSocketPath("\\\\.\\pipe\\IPC0", path, error)) << error;
        EXPECT_EQ(path, process.GetSocketFolder() + "/IPC0.sock");
        EXPECT_FALSE(GetPipeSocketPath("\\\\.\\pipe\\", path, error));
        EXPECT_EQ(error, "the pipe name is empty");
    }
    {
        // The folder alone has 101 characters and "/IPC0.sock" adds 10, which already exceeds the
        // 108 bytes that a socket address holds on Linux.
        CScopedEnvironment runtime("XDG_RUNTIME_DIR", "/" + std::string(100, 'r'));
        EXPECT_FALSE(GetPipeSocketPath("IPC0", path, error));
        EXPECT_NE(error.find("the pipe's socket path is too long"), std::string::npos) << error;
    }

    // The simulator listens where the mapping says, for a name given in double quotes.
    const std::string file = process.WriteFile("kora4.sim", GetKora4ModelText());
    ASSERT_TRUE(process.Start({"-pn:\"\\\\.\\pipe\\Sim 1/x\"", "-cf:" + file}));
    EXPECT_TRUE(WaitForSocketFile(process, "Sim%201%2Fx.sock", 5000)) << process.GetErrorOutput();
}

TEST(PraxSimulatorLifecycle, RegisteredPortIsListedWhileTheSimulatorRuns)
{
    // Declared before the process, the settings root is destroyed after it and so is still there
    // while the simulator is being stopped.
    CTemporarySettingsRoot root;
    CSimulatorProcess process;
    const std::string model = process.WriteFile("kora4.sim", GetKora4ModelText());
    ASSERT_TRUE(process.Start({"--pty", "--register-port", "-cf:" + model}));
    std::string port;
    ASSERT_TRUE(process.ReadLine(port, 5000)) << process.GetErrorOutput();

    // The key is opened anew at each call, so the second call sees what the simulator changed in
    // between. A key that is missing or cannot be enumerated gives an empty list, the same as a
    // key without values.
    const auto listed = [] {
        std::vector<std::string> ports;
        const auto key = CSettingsKey::Open(ESettingsHive::LocalMachine, "HARDWARE\\DEVICEMAP\\SERIALCOMM", false);
        std::vector<CStdStr> names;
        if (key != nullptr && key->EnumerateValueNames(names))
        {
            for (const CStdStr& name : names)
            {
                uint32_t type = 0;
                std::string data;
                if (key->ReadValue(name, type, data) == CSettingsKey::EReadResult::Found)
                {
                    // The stored text may carry its terminating zero, which would make it differ
                    // from the printed path. If there is none, find returns npos and the whole
                    // text is kept.
                    ports.push_back(data.substr(0, data.find('\0')));
                }
            }
        }
        return ports;
    };
    // The complete list is compared, so a second entry would fail as well as a missing one.
    EXPECT_EQ(listed(), std::vector<std::string>{port});
    int exitCode = -1;
    ASSERT_TRUE(process.Stop(SIGTERM, 5000, exitCode));
    EXPECT_EQ(exitCode, 0);
    EXPECT_TRUE(listed().empty());
}

TEST(PraxSimulatorLifecycle, BadCommandLinesEndWithAMessage)
{
    CSimulatorProcess files;
    const std::string good = files.WriteFile("kora4.sim", GetKora4ModelText());
    // 300 does not fit UInt8, which ends at 255, and it stands on the second line; the expected
    // message therefore names bad.sim:2.
    const std::string bad = files.WriteFile("bad.sim", "Family Kora4\nObject 0x1000 0 UInt8 rw 300\n");
    const std::string incomplete = files.WriteFile("incomplete.sim", "Family Kora4\n");
    // This model is the good one plus a Node line, so the Node line is the only reason left to
    // refuse it.
    const std::string nodes = files.WriteFile("nodes.sim", GetKora4ModelText("Node 2 5\n"));
    // Seven cases below share this text. They show that requests count from 1 (abort@0), that an
    // abort needs a code of at most 32 bits, that a drop takes no code and that a period cannot be
    // 0.
    const char* const kCanNodeOptions =
        "--can-node: options are unsized, abort@<request>[/<period>]:<code> and drop@<request>[/<period>]";
    struct CCase
    {
        std::vector<std::string> arguments;
        const char* message;
    };
    // Each numeric limit is tried just outside its range: 60001 ms, node ids 0 and 128, ports 0
    // and 65536. In the --bad case the argument holds the single byte 0x01, while the message must
    // show it as the four characters \x01.
    const CCase cases[] =
    {
        {{}, "give one of -pn:<pipe name>, --pty, --usb:<socket path>, --hid:<socket path>, --spi-bridge:<socket path> or --ethercat-udp:<address>"},
        {{"--pty", "-pn:IPC0", "-cf:" + good}, "give one of -pn:<pipe name>, --pty, --usb:<socket path>, --hid:<socket path>, --spi-bridge:<socket path> or --ethercat-udp:<address>"},
        {{"--pty", "--usb:/tmp/a.sock", "-cf:" + good}, "give one of -pn:<pipe name>, --pty, --usb:<socket path>, --hid:<socket path>, --spi-bridge:<socket path> or --ethercat-udp:<address>"},
        {{"--hid:/tmp/a.sock", "--spi-bridge:/tmp/b.sock", "-cf:" + good}, "give one of -pn:<pipe name>, --pty, --usb:<socket path>, --hid:<socket path>, --spi-bridge:<socket path> or --ethercat-udp:<address>"},
        {{"--hid:", "-cf:" + good}, "the HID socket path is empty"},
        {{"--hid:/tmp/a.sock", "--report-bytes:63", "-cf:" + good}, "--report-bytes: needs <input>,<output> bytes"},
        {{"--usb:", "-cf:" + good}, "the USB socket path is empty"},
        {{"--ethercat-udp:127.255.255.255", "--pty"}, "give one of -pn:<pipe name>, --pty, --usb:<socket path>, --hid:<socket path>, --spi-bridge:<socket path> or --ethercat-udp:<address>"},
        {{"--ethercat-udp:127.255.255.255", "-cf:"}, "give the configuration file with -cf:<file>"},
        {{"--ethercat-udp:localhost"}, "--ethercat-udp: needs an IPv4 address"},
        {{"--pty", "-cf:" + good, "--pcap:a.pcap"}, "--pcap: needs a file and --ethercat-udp:"},
        {{"--ethercat-udp:127.255.255.255", "--pcap:"}, "--pcap: needs a file and --ethercat-udp:"},
        {{"--pty"}, "give the configuration file with -cf:<file>"},
        {{"--pty", "-cf:"}, "give the configuration file with -cf:<file>"},
        {{"--pty", "-cf:" + good, "-cf:" + good}, "unknown or repeated argument: -cf:"},
        {{"--pty", "-cf:" + good, "--colour"}, "unknown or repeated argument: --colour"},
        {{"--pty", "-cf:" + good, "--fault:drop"}, "a fault reads"},
        {{"--pty", "-cf:" + good, "--fault:late@1:60001"}, "a late answer comes at most 60000 ms late"},
        {{"--pty", "-cf:" + good, "--listen-delay:x"}, "--listen-delay: needs milliseconds"},
        {{"--pty", "-cf:" + good, "--reset-time:60001"}, "--reset-time: needs milliseconds up to 60000"},
        {{"--pty", "-cf:" + good, "--reset-time:-1"}, "--reset-time: needs milliseconds"},
        {{"-pn:IPC0", "-cf:" + good, "--register-port"}, "--register-port needs --pty"},
        {{"-pn:", "-cf:" + good}, "the pipe name is empty"},
        {{"-pn:\\\\.\\pipe\\", "-cf:" + good}, "the pipe name is empty"},
        {{"--pty", "-cf:" + files.GetRuntimeFolder() + "/none.sim"}, "none.sim: cannot open"},
        {{"--pty", "-cf:" + files.GetRuntimeFolder()}, "not a regular file"},
        {{"--pty", "-cf:" + bad}, "bad.sim:2: number out of the type's range: 300"},
        {{"--pty", "-cf:" + incomplete}, "incomplete.sim: the device needs object 0x6040 sub 0"},
        {{"--pty", "-cf:" + good, "--bad\x01"}, "unknown or repeated argument: --bad\\x01"},
        {{"--can-node:0," + good}, "--can-node: needs <node id 1 to 127>,<configuration file>"},
        {{"--can-node:128," + good}, "--can-node: needs <node id 1 to 127>,<configuration file>"},
        {{"--can-node:5"}, "--can-node: needs <node id 1 to 127>,<configuration file>"},
        {{"--can-node:5,"}, "--can-node: needs <node id 1 to 127>,<configuration file>"},
        {{"--can-node:5," + good, "--can-node:5," + good}, "--can-node: node id 5 is given twice"},
        {{"--can-node:5," + good, "--pty"}, "--can-node: goes with --can-hub: and --pcap: only"},
        {{"--can-node:5," + good, "-cf:" + good}, "--can-node: goes with --can-hub: and --pcap: only"},
        {{"--can-node:5," + good, "--can-hub:0"}, "--can-hub: needs the hub's port, 1 to 65535"},
        {{"--can-node:5," + good, "--can-hub:65536"}, "--can-hub: needs the hub's port, 1 to 65535"},
        {{"--can-node:5," + good, "--can-hub:1000", "--pcap:a.pcap"}, "--pcap: needs a file and the simulator's own CAN hub"},
        {{"--pty", "-cf:" + good, "--can-hub:1000"}, "--can-hub: needs --can-node:"},
        {{"--pty", "-cf:" + good, "--state:"}, "--state: needs a file"},
        {{"--can-node:5," + good, "--state:a.state"}, "--state: is for the device of -cf:<file>"},
        {{"--ethercat-udp:127.255.255.255", "--state:a.state"}, "--state: is for the device of -cf:<file>"},
        {{"--can-node:5," + files.GetRuntimeFolder() + "/none.sim"}, "none.sim: cannot open"},
        {{"--can-node:5," + nodes}, "nodes.sim: Node lines are for Lumo and Lumo2"},
        {{"--can-node:5,,unsized"}, "--can-node: needs <node id 1 to 127>,<configuration file>"},
        {{"--can-node:5," + good + ",sized"}, kCanNodeOptions},
        {{"--can-node:5," + good + ",abort@0:1"}, kCanNodeOptions},
        {{"--can-node:5," + good + ",abort@2"}, kCanNodeOptions},
        {{"--can-node:5," + good + ",abort@2:0x100000000"}, kCanNodeOptions},
        {{"--can-node:5," + good + ",drop@2:1"}, kCanNodeOptions},
        {{"--can-node:5," + good + ",drop@2/0"}, kCanNodeOptions},
        {{"--can-node:5," + good + ",crc@2"}, kCanNodeOptions},
    };
    for (const CCase& testCase : cases)
    {
        CSimulatorProcess process;
        ASSERT_TRUE(process.Start(testCase.arguments));
        // The 0 set here differs from the expected 2, so a simulator that accepts a bad line and
        // ends normally fails the case.
        int exitCode = 0;
        ASSERT_TRUE(process.WaitForExit(3000, exitCode)) << testCase.message;
        EXPECT_EQ(exitCode, 2) << testCase.message;
        // Only a part of the output has to match, because messages about files also carry the path
        // of the temporary folder.
        EXPECT_NE(process.GetErrorOutput().find(testCase.message), std::string::npos)
            << "got: " << process.GetErrorOutput() << "\nwanted: " << testCase.message;
        // A refusal has to come before anything is created, also for the cases that name a valid
        // pipe.
        EXPECT_TRUE(process.ListSocketFolder().empty()) << testCase.message;
    }
}

// A starter killed outright cannot stop its simulator and hub: they end with it all the same.
TEST(PraxSimulatorLifecycle, TheSimulatorAndTheHubEndWithTheProcessThatStartedThem)
{
    // The folder is this process's, so that it goes with the test.
    const CSimulatorProcess folderOwner;
    // The pipe brings back the two process ids, which only the forked starter knows.
    int report[2];
    ASSERT_EQ(pipe(report), 0);
    const pid_t starter = fork();
    ASSERT_GE(starter, 0);
    if (starter == 0)
    {
        close(report[0]);
        CSimulatorProcess simulator(folderOwner.GetRuntimeFolder());
        CCanHubProcess hub;
        const std::string file = simulator.WriteFile("kora4.sim", GetKora4ModelText());
        std::string line;
        if (!simulator.Start({"--pty", "-cf:" + file}) || !simulator.ReadLine(line, 10000) || !hub.Start())
        {
            // _exit skips the destructors and the rest of the test run, which must not happen a
            // second time in the forked copy.
            _exit(1);
        }
        const pid_t children[2] = {simulator.GetPid(), hub.GetPid()};
        if (write(report[1], children, sizeof(children)) != static_cast<ssize_t>(sizeof(children)))
        {
            _exit(1);
        }
        // The starter must stay alive as the parent of both processes until it is killed. If it
        // returned, its destructors would run and the test would no longer show what happens
        // without them.
        for (;;)
        {
            pause();
        }
    }
    // With its own copy of the write end closed, this process gets an end of file when the starter
    // fails early, and need not sit out the 20 s.
    close(report[1]);
    pid_t children[2] = {-1, -1};
    pollfd readable = {report[0], POLLIN, 0};
    const bool reported = poll(&readable, 1, 20000) > 0 &&
                          read(report[0], children, sizeof(children)) == static_cast<ssize_t>(sizeof(children));
    close(report[0]);
    // SIGKILL cannot be caught, so no clean-up code runs in the starter. It is sent before the
    // result is asserted, because a failed assertion leaves the test and would otherwise leave the
    // starter waiting forever.
    kill(starter, SIGKILL);
    int status = 0;
    ASSERT_EQ(waitpid(starter, &status, 0), starter);
    ASSERT_TRUE(reported);
    const int64_t deadline = NowMilliseconds() + 5000;
    // The two processes were children of the starter, so waitpid cannot be used on them here;
    // their state is polled through /proc for at most 5 s.
    while (!(HasEnded(children[0]) && HasEnded(children[1])) && NowMilliseconds() < deadline)
    {
        poll(nullptr, 0, 10);
    }
    for (const pid_t child : children)
    {
        EXPECT_TRUE(HasEnded(child)) << child;
        // A process that outlived its starter has already failed the test; it is killed so that it
        // does not keep running after it.
        if (!HasEnded(child))
        {
            kill(child, SIGKILL);
        }
    }
}
