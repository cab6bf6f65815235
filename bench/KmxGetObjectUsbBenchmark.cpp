// Round trips of KMX2_GetObject over USB: the simulated Kora4 behind a device of the stand-in
// bridge library (the simulator's USB socket), against a raw client that calls the same stand-in's
// FT_Write and FT_Read with the same request frames on the same device. The raw client takes the
// bridge handle that the library holds open (FT_GetDeviceInfoDetail reports it), so both sides
// use one line; they run in interleaved blocks in one run and the figures are medians over the
// blocks: a 4-byte object, and a 1000-byte object read in segments. Like the library, which resets
// the port before each request (its answers carry no request id), every raw client drops the
// input waiting before it writes a request: the bridge's queue read out, the HID input reports
// received until none waits, the CDC line's input flushed.
//
// The same comparison over the HID route (the simulator's stand-in HID device, its socket at the
// fixture tree's hidraw node) and the CDC route (the simulator's pseudo-terminal, which the tree's
// tty node links to): the raw client there writes the same request frames, as 64-byte output
// reports or as plain bytes, to a second simulator of the same stand-in device, as the library
// holds the first one open.
//
// Each raw client moves the bytes as the library's transport must, with no call more or less:
// over the bridge it writes and reads in pieces of at most 62 bytes, each read asking for the
// bytes that complete the current part of the answer frame (its head, then its data and CRC), as
// the bridge's read waits for its count and the queue is not asked; over HID each report read
// starts at once and waits only when no report was there (the overlapped read); over CDC a read
// takes what the line has, the first one after a request waiting first.
//
// The library is loaded with dlopen, so that the calls go through the exports of the shared
// library (TARVEX_BENCH_LIBRARY names another build of it, to compare before and after a change).
// The benchmark writes its own fixture USB tree, device list and settings store, and starts itself
// again with the stand-ins first on LD_LIBRARY_PATH when they are not; each route runs in a process
// of its own, so that its device is the only one and the cache names it USB0.
//
//   KmxGetObjectUsbBenchmark [--blocks=N] [--calls=N] [--route=ftdi|hid|cdc]
//                            [--library-only=object|segmented|open] [--raw-only=object|segmented]
//
// Each route ends with the time of an open plus close of its device. --library-only and
// --raw-only run one side's loop alone for --calls calls (of KMX2_GetObject or the raw client's
// requests, or of an open plus close of the device), so that `strace -c -f` counts the system
// calls per call; without --route they run on every route in turn.
#include "api/Tarvex.h"
#include "bench/InterleavedBlocks.h"
#include "bench/Kora4BenchClients.h"
#include "bench/TarvexLibrary.h"
#include "bench/UsbBenchTree.h"
#include "drivers/handles/Ftd2xxApi.h"
#include "simulator/launcher/SimulatorProcess.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include <dlfcn.h>
#include <fcntl.h>
#include <poll.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <termios.h>
#include <time.h>
#include <unistd.h>

namespace
{
using namespace bench;

constexpr const char* kSerialNumber = "FT12AB34";

struct SExports
{
    decltype(&KMX2_OpenDevice) openDevice = nullptr;
    decltype(&KMX2_CloseDevice) closeDevice = nullptr;
    decltype(&KMX2_GetObject) getObject = nullptr;
} g_library;

// The stand-in's entry points the raw client calls.
struct SBridge
{
    Ftd2xx::CreateDeviceInfoListFn createDeviceInfoList = nullptr;
    Ftd2xx::GetDeviceInfoDetailFn getDeviceInfoDetail = nullptr;
    Ftd2xx::WriteFn write = nullptr;
    Ftd2xx::ReadFn read = nullptr;
    Ftd2xx::GetQueueStatusFn getQueueStatus = nullptr;
} g_bridge;

template <class TFunction>
bool Resolve(void* library, const char* name, TFunction& function)
{
    function = reinterpret_cast<TFunction>(::dlsym(library, name));
    return function != nullptr;
}

bool LoadLibraries()
{
    void* library = OpenTarvexLibrary();
    // The same library the driver handle loads: one instance, one set of open devices.
    void* bridge = ::dlopen("libftd2xx.so", RTLD_NOW | RTLD_LOCAL);
    if (library == nullptr || bridge == nullptr)
    {
        std::fprintf(stderr, "%s\n", ::dlerror());
        return false;
    }
    return Resolve(library, "KMX2_OpenDevice", g_library.openDevice) &&
           Resolve(library, "KMX2_CloseDevice", g_library.closeDevice) &&
           Resolve(library, "KMX2_GetObject", g_library.getObject) &&
           Resolve(bridge, "FT_CreateDeviceInfoList", g_bridge.createDeviceInfoList) &&
           Resolve(bridge, "FT_GetDeviceInfoDetail", g_bridge.getDeviceInfoDetail) &&
           Resolve(bridge, "FT_Write", g_bridge.write) && Resolve(bridge, "FT_Read", g_bridge.read) &&
           Resolve(bridge, "FT_GetQueueStatus", g_bridge.getQueueStatus);
}

HANDLE OpenDevice()
{
    DWORD errorCode = 0;
    HANDLE handle = g_library.openDevice(const_cast<char*>("KORA4"), const_cast<char*>("ZELTO SERIAL V2"),
                                         const_cast<char*>("USB"), const_cast<char*>("USB0"), &errorCode);
    if (handle == 0)
    {
        std::fprintf(stderr, "KMX2_OpenDevice failed: 0x%08X\n", static_cast<unsigned>(errorCode));
    }
    return handle;
}

// The raw side: the request frames written and the answers read through the bridge library
// directly, on the handle the library holds.
class CRawClient : public bench::CKora4RawClient
{
public:
    bool Attach()
    {
        uint32_t count = 0;
        if (g_bridge.createDeviceInfoList(&count) != Ftd2xx::kOk)
        {
            return false;
        }
        for (uint32_t index = 0; index < count; ++index)
        {
            uint32_t flags = 0;
            uint32_t type = 0;
            uint32_t id = 0;
            uint32_t locationId = 0;
            char serialNumber[Ftd2xx::kSerialNumberBufferSize] = {};
            char description[Ftd2xx::kDescriptionBufferSize] = {};
            Ftd2xx::Handle handle = nullptr;
            if (g_bridge.getDeviceInfoDetail(index, &flags, &type, &id, &locationId, serialNumber, description,
                                             &handle) == Ftd2xx::kOk &&
                std::strcmp(serialNumber, kSerialNumber) == 0 && handle != nullptr)
            {
                m_handle = handle;
                return true;
            }
        }
        return false;
    }

protected:
    bool Write(const std::vector<uint8_t>& request) override
    {
        uint32_t waiting = 0;
        uint8_t dropped[512];
        while (g_bridge.getQueueStatus(m_handle, &waiting) == Ftd2xx::kOk && waiting > 0)
        {
            uint32_t count = 0;
            if (g_bridge.read(m_handle, dropped, std::min<uint32_t>(waiting, sizeof(dropped)), &count) != Ftd2xx::kOk)
            {
                return false;
            }
        }
        // The bridge's write takes a pointer to mutable bytes but does not change them.
        for (size_t sent = 0; sent < request.size();)
        {
            const auto piece = static_cast<uint32_t>(std::min(kPiece, request.size() - sent));
            uint32_t written = 0;
            if (g_bridge.write(m_handle, const_cast<uint8_t*>(request.data() + sent), piece, &written) !=
                    Ftd2xx::kOk ||
                written == 0)
            {
                return false;
            }
            sent += written;
        }
        return true;
    }

    // Up to the count asked for (the rest of the frame's current part) within the read time-out
    // the library set on the handle.
    int ReadSome(uint8_t* buffer, uint32_t capacity) override
    {
        uint32_t count = 0;
        if (g_bridge.read(m_handle, buffer, std::min<uint32_t>(capacity, kPiece), &count) != Ftd2xx::kOk)
        {
            return -1;
        }
        return static_cast<int>(count);
    }

private:
    // The most bytes one bridge call moves.
    static constexpr size_t kPiece = 62;
    Ftd2xx::Handle m_handle = nullptr;
};

// The raw side on a second stand-in HID device: each request cut into output reports of 63 bytes
// after the report id 0, the answer taken from the input reports.
class CHidRawClient : public bench::CKora4RawClient
{
public:
    ~CHidRawClient() override
    {
        if (m_socket >= 0)
        {
            ::close(m_socket);
        }
    }

    bool Connect(const std::string& path)
    {
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        std::snprintf(address.sun_path, sizeof(address.sun_path), "%s", path.c_str());
        m_socket = ::socket(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0);
        uint8_t descriptor[4096];
        pollfd arrival = {m_socket, POLLIN, 0};
        return m_socket >= 0 && ::connect(m_socket, reinterpret_cast<const sockaddr*>(&address), sizeof(address)) == 0 &&
               ::poll(&arrival, 1, 1000) == 1 && ::recv(m_socket, descriptor, sizeof(descriptor), 0) > 0;
    }

protected:
    bool Write(const std::vector<uint8_t>& request) override
    {
        m_reportStart = m_reportEnd = 0;
        uint8_t dropped[kPayload];
        while (::recv(m_socket, dropped, sizeof(dropped), MSG_DONTWAIT) > 0)
        {
        }
        for (size_t sent = 0; sent < request.size(); sent += kPayload)
        {
            uint8_t report[kPayload + 1] = {};
            const size_t piece = std::min(kPayload, request.size() - sent);
            std::memcpy(report + 1, request.data() + sent, piece);
            if (::send(m_socket, report, sizeof(report), MSG_NOSIGNAL) != static_cast<ssize_t>(sizeof(report)))
            {
                return false;
            }
        }
        return true;
    }

    // The bytes of the last input report not yet taken; a new report is read at once and waited
    // for only when none was there.
    int ReadSome(uint8_t* buffer, uint32_t capacity) override
    {
        if (m_reportStart == m_reportEnd)
        {
            ssize_t received = ::recv(m_socket, m_report, sizeof(m_report), MSG_DONTWAIT);
            if (received < 0 && errno == EAGAIN)
            {
                pollfd arrival = {m_socket, POLLIN, 0};
                if (::poll(&arrival, 1, 10) != 1)
                {
                    return 0;
                }
                received = ::recv(m_socket, m_report, sizeof(m_report), MSG_DONTWAIT);
            }
            if (received <= 0)
            {
                return -1;
            }
            m_reportStart = 0;
            m_reportEnd = static_cast<size_t>(received);
        }
        const size_t count = std::min<size_t>(capacity, m_reportEnd - m_reportStart);
        std::memcpy(buffer, m_report + m_reportStart, count);
        m_reportStart += count;
        return static_cast<int>(count);
    }

private:
    static constexpr size_t kPayload = 63;
    int m_socket = -1;
    uint8_t m_report[kPayload] = {};
    size_t m_reportStart = 0;
    size_t m_reportEnd = 0;
};

// The raw side on a second pseudo-terminal of the simulator, as a CDC device carries the bytes.
class CCdcRawClient : public bench::CKora4RawClient
{
public:
    ~CCdcRawClient() override
    {
        if (m_line >= 0)
        {
            ::close(m_line);
        }
    }

    bool Open(const std::string& path)
    {
        m_line = ::open(path.c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC);
        termios settings{};
        if (m_line < 0 || ::tcgetattr(m_line, &settings) != 0)
        {
            return false;
        }
        ::cfmakeraw(&settings);
        settings.c_cc[VMIN] = 0;
        settings.c_cc[VTIME] = 0;
        return ::tcsetattr(m_line, TCSANOW, &settings) == 0;
    }

protected:
    bool Write(const std::vector<uint8_t>& request) override
    {
        m_wrote = true;
        return ::tcflush(m_line, TCIFLUSH) == 0 &&
               ::write(m_line, request.data(), request.size()) == static_cast<ssize_t>(request.size());
    }

    // Right after the request nothing can be there yet: the first read waits first, a later one
    // tries at once and waits when nothing was there.
    int ReadSome(uint8_t* buffer, uint32_t capacity) override
    {
        if (!m_wrote)
        {
            const ssize_t count = ::read(m_line, buffer, capacity);
            if (count != 0 && !(count < 0 && errno == EAGAIN))
            {
                return static_cast<int>(count);
            }
        }
        m_wrote = false;
        pollfd arrival = {m_line, POLLIN, 0};
        if (::poll(&arrival, 1, 10) != 1)
        {
            return 0;
        }
        return static_cast<int>(::read(m_line, buffer, capacity));
    }

private:
    int m_line = -1;
    bool m_wrote = false;
};

// A device of the maker's vendor id in the tree, whose interface names the node "node0" of a node
// folder (ZELTO_USB_DEV_ROOT).
void WriteNodeFixtures(const std::string& folder, const char* productId, const char* nodeKind)
{
    const std::string tree = WriteUsbTree(folder, "1234", productId, nullptr);
    std::filesystem::create_directories(tree + "/1-3:1.0/" + nodeKind + "/node0");
    std::filesystem::create_directories(folder + "/nodes");
    ::setenv("ZELTO_USB_DEV_ROOT", (folder + "/nodes").c_str(), 1);
}

// An open plus close of the device, ten times while no other handle holds it: the medians of the
// wall time of both, of the open alone, and of the process's CPU time (every thread).
void ReportOpenAndClose(const char* route)
{
    std::vector<double> times;
    std::vector<double> openTimes;
    std::vector<double> cpuTimes;
    for (int round = 0; round < 10; ++round)
    {
        rusage before{};
        ::getrusage(RUSAGE_SELF, &before);
        const auto start = std::chrono::steady_clock::now();
        const HANDLE handle = OpenDevice();
        if (handle == 0)
        {
            return;
        }
        const auto opened = std::chrono::steady_clock::now();
        DWORD errorCode = 0;
        g_library.closeDevice(handle, &errorCode);
        const auto closed = std::chrono::steady_clock::now();
        rusage after{};
        ::getrusage(RUSAGE_SELF, &after);
        const auto milliseconds = [](const rusage& usage) {
            return (usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) * 1e3 +
                   (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e3;
        };
        cpuTimes.push_back(milliseconds(after) - milliseconds(before));
        times.push_back(std::chrono::duration<double, std::milli>(closed - start).count());
        openTimes.push_back(std::chrono::duration<double, std::milli>(opened - start).count());
    }
    std::printf("open plus close over %s: %.1f ms (median of 10; the open alone %.1f ms; CPU of the process "
                "%.1f ms)\n",
                route, Median(times), Median(openTimes), Median(cpuTimes));
}

// One side's loop alone, --calls calls of the case (object, segmented, or open for an open plus
// close of the library's device), so that strace counts the system calls of that side only.
bool RunOneSide(bool librarySide, const char* kind, int argc, char** argv, SLibraryClient& library,
                CKora4RawClient& raw)
{
    const bool segmented = std::strcmp(kind, "segmented") == 0;
    const bool openAndClose = librarySide && std::strcmp(kind, "open") == 0;
    if (!segmented && !openAndClose && std::strcmp(kind, "object") != 0)
    {
        std::fprintf(stderr, "unknown case %s (object, segmented%s)\n", kind, librarySide ? ", open" : "");
        return false;
    }
    library.index = segmented ? kDomainIndex : kObjectIndex;
    library.size = segmented ? kDomainSize : 4;
    const int calls = IntOption(argc, argv, "--calls", openAndClose ? 20 : 10000);
    DWORD errorCode = 0;
    if (openAndClose)
    {
        // Each open is a first open of the port only while no other handle holds it.
        g_library.closeDevice(library.handle, &errorCode);
        library.handle = 0;
    }
    int failures = 0;
    for (int call = 0; call < calls; ++call)
    {
        if (openAndClose)
        {
            const HANDLE handle = OpenDevice();
            failures += handle != 0 && g_library.closeDevice(handle, &errorCode) ? 0 : 1;
        }
        else if (librarySide)
        {
            failures += library.Call() ? 0 : 1;
        }
        else
        {
            failures += (segmented ? raw.ReadSegmented() : raw.ReadObject()) ? 0 : 1;
        }
    }
    std::printf("%s only: %d calls of %s (%d failed)\n", librarySide ? "library" : "raw client", calls,
                openAndClose ? "open plus close" : (segmented ? "the 1000-byte object" : "4 bytes"), failures);
    return failures == 0;
}

// The route's comparison in interleaved blocks and its open plus close, or with --library-only or
// --raw-only one side's loop alone. The raw client attaches once the library holds the device.
bool CompareRoute(const char* route, int argc, char** argv, CKora4RawClient& raw, const std::function<bool()>& attach)
{
    SLibraryClient library;
    library.getObject = g_library.getObject;
    library.handle = OpenDevice();
    if (library.handle == 0 || !attach())
    {
        std::fprintf(stderr, "the device did not open, or the raw client found no line to it\n");
        return false;
    }
    const char* libraryOnly = OptionValue(argc, argv, "--library-only");
    const char* rawOnly = OptionValue(argc, argv, "--raw-only");
    bool result = false;
    if (libraryOnly != nullptr || rawOnly != nullptr)
    {
        result = RunOneSide(libraryOnly != nullptr, libraryOnly != nullptr ? libraryOnly : rawOnly, argc, argv,
                            library, raw);
    }
    else
    {
        const int blocks = IntOption(argc, argv, "--blocks", 21);
        const int calls = IntOption(argc, argv, "--calls", 500);
        const std::string small = std::string("KMX2_GetObject of 4 bytes over ") + route;
        const std::string large = std::string("KMX2_GetObject of 1000 bytes over ") + route + ", segmented";
        const bool objectOk =
            CompareReads(small.c_str(), blocks, calls, library, raw, &CKora4RawClient::ReadObject);
        library.index = kDomainIndex;
        library.size = kDomainSize;
        result = CompareReads(large.c_str(), blocks, std::max(1, calls / 10), library, raw,
                              &CKora4RawClient::ReadSegmented) &&
                 objectOk;
    }
    DWORD errorCode = 0;
    if (library.handle != 0)
    {
        g_library.closeDevice(library.handle, &errorCode);
    }
    if (libraryOnly == nullptr && rawOnly == nullptr)
    {
        ReportOpenAndClose(route);
    }
    return result;
}

// The HID or CDC route: the library's device and the raw client's, two simulators of one kind.
int RunNodeRoute(bool hid, int argc, char** argv)
{
    CSimulatorProcess librarySide;
    CSimulatorProcess rawSide(librarySide.GetRuntimeFolder());
    const std::string folder = librarySide.GetRuntimeFolder();
    WriteNodeFixtures(folder, hid ? "7E01" : "F001", hid ? "hidraw" : "tty");
    const std::string model = librarySide.WriteFile("kora4.sim", GetKora4ModelText(DomainObjectLine()));
    const std::string node = folder + "/nodes/node0";
    const std::string rawSocket = folder + "/raw-hid.sock";
    std::string libraryLine;
    std::string rawLine;
    if (!librarySide.Start({hid ? "--hid:" + node : std::string("--pty"), "-cf:" + model}) ||
        !librarySide.ReadLine(libraryLine, 5000) ||
        !rawSide.Start({hid ? "--hid:" + rawSocket : std::string("--pty"), "-cf:" + model}) ||
        !rawSide.ReadLine(rawLine, 5000) || (!hid && ::symlink(libraryLine.c_str(), node.c_str()) != 0))
    {
        std::fprintf(stderr, "the simulators did not start\n");
        return 1;
    }
    bool result = false;
    if (hid)
    {
        CHidRawClient raw;
        result = CompareRoute("HID", argc, argv, raw, [&] { return raw.Connect(rawSocket); });
    }
    else
    {
        CCdcRawClient raw;
        result = CompareRoute("CDC", argc, argv, raw, [&] { return raw.Open(rawLine); });
    }
    int exitCode = 0;
    librarySide.Stop(SIGTERM, 5000, exitCode);
    rawSide.Stop(SIGTERM, 5000, exitCode);
    return result ? 0 : 1;
}

// Each route in a process of its own, one after the other.
int RunRoutes(char** argv)
{
    int result = 0;
    for (const char* route : {"--route=ftdi", "--route=hid", "--route=cdc"})
    {
        std::vector<char*> arguments;
        for (char** argument = argv; *argument != nullptr; ++argument)
        {
            arguments.push_back(*argument);
        }
        arguments.push_back(const_cast<char*>(route));
        arguments.push_back(nullptr);
        const pid_t child = ::fork();
        if (child == 0)
        {
            ::execv("/proc/self/exe", arguments.data());
            ::_exit(127);
        }
        int status = 0;
        if (child < 0 || ::waitpid(child, &status, 0) != child || !WIFEXITED(status) || WEXITSTATUS(status) != 0)
        {
            result = 1;
        }
    }
    return result;
}

} // namespace

int main(int argc, char** argv)
{
    // The stand-ins load in place of the vendor's library only when the loader finds them first.
    const char* searchPath = std::getenv("LD_LIBRARY_PATH");
    if (searchPath == nullptr || std::strncmp(searchPath, STANDINS_DIR, std::strlen(STANDINS_DIR)) != 0)
    {
        std::string standinsFirst = STANDINS_DIR;
        if (searchPath != nullptr && *searchPath != '\0')
        {
            standinsFirst.append(":").append(searchPath);
        }
        ::setenv("LD_LIBRARY_PATH", standinsFirst.c_str(), 1);
        ::execv("/proc/self/exe", argv);
        std::perror("execv");
        return 1;
    }
    const char* route = OptionValue(argc, argv, "--route");
    if (route == nullptr)
    {
        return RunRoutes(argv);
    }
    if (!LoadLibraries())
    {
        return 1;
    }
    if (std::strcmp(route, "ftdi") != 0)
    {
        return RunNodeRoute(std::strcmp(route, "hid") == 0, argc, argv);
    }
    CSimulatorProcess simulator;
    const std::string socketPath = simulator.GetRuntimeFolder() + "/kora4-usb.sock";
    WriteUsbBridgeFixtures(simulator.GetRuntimeFolder(), kSerialNumber, socketPath);
    const std::string model = simulator.WriteFile("kora4.sim", GetKora4ModelText(DomainObjectLine()));
    std::string printed;
    if (!simulator.Start({"--usb:" + socketPath, "-cf:" + model}) || !simulator.ReadLine(printed, 5000))
    {
        std::fprintf(stderr, "the simulator did not start: %s\n", simulator.GetErrorOutput().c_str());
        return 1;
    }
    CRawClient raw;
    raw.ReadInFrameParts(true);
    const int exitCode = CompareRoute("USB", argc, argv, raw, [&] { return raw.Attach(); }) ? 0 : 1;
    int simulatorExit = 0;
    simulator.Stop(SIGTERM, 5000, simulatorExit);
    return exitCode;
}
