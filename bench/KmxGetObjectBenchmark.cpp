// Round trips of KMX2_GetObject on the simulated Kora4 over a pseudo-terminal, against a raw client
// that writes the same request frames on the same pseudo-terminal and reads the answers without the
// library: a 4-byte object, and a 1000-byte object read in segments. The two sides run in
// interleaved blocks in one run (the pseudo-terminal's own round trip varies with the machine's
// load, so a single ratio is noise); the figures are medians over the blocks. Then the resident
// memory after 200 times --calls calls, the time of an open plus close of the device, and the time
// of KMX2_CloseAllDevices with one and with nine handles open (medians of up to 10 rounds, no more
// than --blocks).
//
// The library is loaded with dlopen, so that the calls go through the exports of the shared library
// (the simulator's frame code, linked in for the raw client, carries a static copy of the library).
//
//   KmxGetObjectBenchmark [--blocks=N] [--calls=N] [--raw-keeps-input] [--library-only=object|segmented|open] [--raw-only=object|segmented]
//
// TARVEX_BENCH_LIBRARY names another build of the shared library to load (an earlier one, to
// compare before and after a change on the same machine).
//
// --library-only (or TARVEX_BENCH_LIBRARY_ONLY=object|segmented|open) runs the library's loop alone
// for --calls calls (of KMX2_GetObject, or of an open plus close of the device), and --raw-only the
// raw client's loop alone, so that `strace -c -f` counts the system calls per call.
//
// The raw client clears the pseudo-terminal's input before each request, as the library does (its
// answers carry no request id, so nothing may wait in the input when a request goes out): the
// ratio then shows what the library's own code adds beyond that system call. --raw-keeps-input
// leaves the clear out of the raw client of the comparison.
#include "api/Tarvex.h"
#include "bench/InterleavedBlocks.h"
#include "bench/Kora4BenchClients.h"
#include "bench/TarvexLibrary.h"
#include "simulator/launcher/SimulatorProcess.h"
#include "tests/support/ResidentMemory.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include <dlfcn.h>
#include <fcntl.h>
#include <poll.h>
#include <sys/resource.h>
#include <termios.h>
#include <time.h>
#include <unistd.h>

namespace
{
using namespace bench;

std::string g_port;

// The exports the benchmark calls, from the shared library.
struct SExports
{
    decltype(&KMX2_OpenDevice) openDevice = nullptr;
    decltype(&KMX2_CloseDevice) closeDevice = nullptr;
    decltype(&KMX2_CloseAllDevices) closeAllDevices = nullptr;
    decltype(&KMX2_GetObject) getObject = nullptr;
} g_library;

bool LoadLibrary()
{
    void* library = OpenTarvexLibrary();
    if (library == nullptr)
    {
        return false;
    }
    g_library.openDevice = reinterpret_cast<decltype(&KMX2_OpenDevice)>(::dlsym(library, "KMX2_OpenDevice"));
    g_library.closeDevice = reinterpret_cast<decltype(&KMX2_CloseDevice)>(::dlsym(library, "KMX2_CloseDevice"));
    g_library.closeAllDevices =
        reinterpret_cast<decltype(&KMX2_CloseAllDevices)>(::dlsym(library, "KMX2_CloseAllDevices"));
    g_library.getObject = reinterpret_cast<decltype(&KMX2_GetObject)>(::dlsym(library, "KMX2_GetObject"));
    return g_library.openDevice != nullptr && g_library.closeDevice != nullptr &&
           g_library.closeAllDevices != nullptr && g_library.getObject != nullptr;
}

HANDLE OpenDevice()
{
    DWORD errorCode = 0;
    HANDLE handle = g_library.openDevice(const_cast<char*>("KORA4"), const_cast<char*>("ZELTO SERIAL V2"),
                                         const_cast<char*>("RS232"), g_port.data(), &errorCode);
    if (handle == 0)
    {
        std::fprintf(stderr, "KMX2_OpenDevice failed: 0x%08X\n", static_cast<unsigned>(errorCode));
    }
    return handle;
}

// The raw side: the request frames written and the answers read on the pseudo-terminal directly.
class CRawClient : public bench::CKora4RawClient
{
public:
    ~CRawClient() override
    {
        if (m_descriptor >= 0)
        {
            ::close(m_descriptor);
        }
    }

    explicit CRawClient(bool clearsInput) : m_clearsInput(clearsInput) {}

    bool Open()
    {
        m_descriptor = ::open(g_port.c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC);
        if (m_descriptor < 0)
        {
            return false;
        }
        termios settings{};
        ::tcgetattr(m_descriptor, &settings);
        ::cfmakeraw(&settings);
        ::cfsetspeed(&settings, B115200);
        ::tcsetattr(m_descriptor, TCSANOW, &settings);
        ::tcflush(m_descriptor, TCIOFLUSH);
        return true;
    }

protected:
    bool Write(const std::vector<uint8_t>& request) override
    {
        if (m_clearsInput && ::tcflush(m_descriptor, TCIFLUSH) != 0)
        {
            return false;
        }
        return ::write(m_descriptor, request.data(), request.size()) == static_cast<ssize_t>(request.size());
    }

    int ReadSome(uint8_t* buffer, uint32_t capacity) override
    {
        pollfd poller{m_descriptor, POLLIN, 0};
        if (::poll(&poller, 1, 100) <= 0)
        {
            return 0;
        }
        const ssize_t count = ::read(m_descriptor, buffer, capacity);
        return count >= 0 ? static_cast<int>(count) : (errno == EINTR || errno == EAGAIN ? 0 : -1);
    }

private:
    bool m_clearsInput;
    int m_descriptor = -1;
};

// The given number of calls on one handle, then the resident memory of the process.
void ReportMemoryAfterCalls(SLibraryClient library, int calls)
{
    library.index = kObjectIndex;
    library.size = 4;
    const long before = ResidentKilobytes();
    int failures = 0;
    for (int call = 0; call < calls; ++call)
    {
        failures += library.Call() ? 0 : 1;
    }
    std::printf("resident memory: %ld kB before, %ld kB after %d calls (%d failed)\n", before, ResidentKilobytes(),
                calls, failures);
}

// The CPU time of the whole process (every thread, user and system) in milliseconds: an open
// starts and a close stops the workers of every protocol stack, whose wake-ups wait for a
// processor on a loaded machine, so the CPU time is the steadier figure.
double ProcessCpuMilliseconds()
{
    rusage usage{};
    ::getrusage(RUSAGE_SELF, &usage);
    return (usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) * 1e3 +
           (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e3;
}

void ReportOpenAndClose(int rounds)
{
    std::vector<double> times;
    std::vector<double> openTimes;
    std::vector<double> cpuTimes;
    for (int round = 0; round < rounds; ++round)
    {
        const double cpuStart = ProcessCpuMilliseconds();
        const auto start = std::chrono::steady_clock::now();
        HANDLE handle = OpenDevice();
        if (handle == 0)
        {
            return;
        }
        const auto opened = std::chrono::steady_clock::now();
        DWORD errorCode = 0;
        g_library.closeDevice(handle, &errorCode);
        const auto closed = std::chrono::steady_clock::now();
        cpuTimes.push_back(ProcessCpuMilliseconds() - cpuStart);
        times.push_back(std::chrono::duration<double, std::milli>(closed - start).count());
        openTimes.push_back(std::chrono::duration<double, std::milli>(opened - start).count());
    }
    std::printf("open plus close of the device: %.1f ms (median of %d; the open alone %.1f ms; CPU of the process "
                "%.1f ms)\n",
                Median(times), rounds, Median(openTimes), Median(cpuTimes));
}

// KMX2_CloseAllDevices after the device was opened the given number of times (each open its own
// handle on the same port, with the port-update workers of its protocol stacks).
void ReportCloseAll(int opens, int rounds)
{
    std::vector<double> times;
    int opened = 0;
    for (int round = 0; round < rounds; ++round)
    {
        opened = 0;
        while (opened < opens && OpenDevice() != 0)
        {
            ++opened;
        }
        const auto start = std::chrono::steady_clock::now();
        DWORD errorCode = 0;
        g_library.closeAllDevices(&errorCode);
        times.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
    }
    std::printf("KMX2_CloseAllDevices with %d open handle(s): %.2f ms (median of %d)\n", opened, Median(times),
                rounds);
}

// One side's loop alone for --calls calls of the named case: the library's (object, segmented or
// open) or the raw client's (object or segmented).
int RunOneSide(int argc, char** argv, SLibraryClient& library, const char* libraryCase, const char* rawCase)
{
    const char* name = libraryCase != nullptr ? libraryCase : rawCase;
    const bool segmented = std::strcmp(name, "segmented") == 0;
    const bool openAndClose = libraryCase != nullptr && std::strcmp(name, "open") == 0;
    if (!segmented && !openAndClose && std::strcmp(name, "object") != 0)
    {
        std::fprintf(stderr, "unknown case %s\n", name);
        return 1;
    }
    library.index = segmented ? kDomainIndex : kObjectIndex;
    library.size = segmented ? kDomainSize : 4;
    const int calls = IntOption(argc, argv, "--calls", openAndClose ? 20 : 10000);
    if (openAndClose || rawCase != nullptr)
    {
        // Each open is a first open of the port only while no other handle holds it; and the raw
        // client's system calls are counted without the library's handle on the port.
        DWORD errorCode = 0;
        g_library.closeDevice(library.handle, &errorCode);
        library.handle = 0;
    }
    CRawClient raw(true);
    if (rawCase != nullptr && !raw.Open())
    {
        std::fprintf(stderr, "cannot open the pseudo-terminal\n");
        return 1;
    }
    int failures = 0;
    for (int call = 0; call < calls; ++call)
    {
        if (rawCase != nullptr)
        {
            failures += (segmented ? raw.ReadSegmented() : raw.ReadObject()) ? 0 : 1;
        }
        else if (openAndClose)
        {
            const HANDLE handle = OpenDevice();
            DWORD errorCode = 0;
            failures += handle != 0 && g_library.closeDevice(handle, &errorCode) ? 0 : 1;
        }
        else
        {
            failures += library.Call() ? 0 : 1;
        }
    }
    std::printf("%s only: %d calls of %s (%d failed)\n", rawCase != nullptr ? "raw client" : "library", calls,
                openAndClose ? "open plus close" : (segmented ? "the 1000-byte object" : "4 bytes"), failures);
    return failures == 0 ? 0 : 1;
}

int CompareSides(int argc, char** argv, SLibraryClient& library)
{
    const bool clearsInput = !HasFlag(argc, argv, "--raw-keeps-input");
    std::printf("the raw client %s the input before each request\n", clearsInput ? "clears" : "does not clear");
    CRawClient raw(clearsInput);
    if (!raw.Open())
    {
        std::fprintf(stderr, "cannot open the pseudo-terminal\n");
        return 1;
    }
    const int blocks = IntOption(argc, argv, "--blocks", 21);
    const int calls = IntOption(argc, argv, "--calls", 500);
    library.index = kObjectIndex;
    library.size = 4;
    const bool objectOk =
        CompareReads("KMX2_GetObject of 4 bytes", blocks, calls, library, raw, &CKora4RawClient::ReadObject);
    library.index = kDomainIndex;
    library.size = kDomainSize;
    const bool segmentedOk = CompareReads("KMX2_GetObject of 1000 bytes, segmented", blocks, std::max(1, calls / 10),
                                          library, raw, &CKora4RawClient::ReadSegmented);
    ReportMemoryAfterCalls(library, 200 * calls);
    return objectOk && segmentedOk ? 0 : 1;
}

int Run(int argc, char** argv)
{
    const char* libraryOnly = OptionValue(argc, argv, "--library-only");
    if (libraryOnly == nullptr)
    {
        libraryOnly = std::getenv("TARVEX_BENCH_LIBRARY_ONLY");
    }
    if (libraryOnly != nullptr && *libraryOnly == '\0')
    {
        libraryOnly = nullptr;
    }
    const char* rawOnly = libraryOnly == nullptr ? OptionValue(argc, argv, "--raw-only") : nullptr;
    SLibraryClient library;
    library.getObject = g_library.getObject;
    library.handle = OpenDevice();
    if (library.handle == 0)
    {
        return 1;
    }
    const bool oneSide = libraryOnly != nullptr || rawOnly != nullptr;
    const int exitCode =
        oneSide ? RunOneSide(argc, argv, library, libraryOnly, rawOnly) : CompareSides(argc, argv, library);
    DWORD errorCode = 0;
    if (library.handle != 0)
    {
        g_library.closeDevice(library.handle, &errorCode);
    }
    if (!oneSide)
    {
        const int rounds = std::min(10, IntOption(argc, argv, "--blocks", 21));
        ReportOpenAndClose(rounds);
        ReportCloseAll(1, rounds);
        ReportCloseAll(9, rounds);
    }
    return exitCode;
}
}

int main(int argc, char** argv)
{
    if (!LoadLibrary())
    {
        return 1;
    }
    // A private settings store, in which the simulator lists its pseudo-terminal as a serial port.
    CSimulatorProcess simulator;
    const std::string registry = simulator.GetRuntimeFolder() + "/registry";
    ::setenv("ZELTO_REGISTRY_ROOT", registry.c_str(), 1);
    const std::string model = simulator.WriteFile("kora4.sim", GetKora4ModelText(DomainObjectLine()));
    if (!simulator.Start({"--pty", "--register-port", "-cf:" + model}) || !simulator.ReadLine(g_port, 5000))
    {
        std::fprintf(stderr, "the simulator did not start: %s\n", simulator.GetErrorOutput().c_str());
        return 1;
    }
    const int exitCode = Run(argc, argv);
    int simulatorExit = 0;
    simulator.Stop(SIGTERM, 5000, simulatorExit);
    return exitCode;
}
