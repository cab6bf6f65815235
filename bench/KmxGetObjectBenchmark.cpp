// Round trips of KMX2_GetObject on the simulated Kora4 over a pseudo-terminal, against a raw client
// that writes the same request frames on the same pseudo-terminal and reads the answers without the
// library: a 4-byte object, and a 1000-byte object read in segments. The two sides run in
// interleaved blocks in one run (the pseudo-terminal's own round trip varies with the machine's
// load, so a single ratio is noise); the figures are medians over the blocks. Then the resident
// memory after 100,000 calls, the time of an open plus close of the device, and the time of
// KMX2_CloseAllDevices with one and with nine handles open.
//
// The library is loaded with dlopen, so that the calls go through the exports of the shared library
// (the simulator's frame code, linked in for the raw client, carries a static copy of the library).
//
//   KmxGetObjectBenchmark [--blocks=N] [--calls=N] [--library-only=object|segmented]
//
// --library-only (or TARVEX_BENCH_LIBRARY_ONLY=object|segmented) runs the library's loop alone for
// --calls calls, so that `strace -c -f` counts the system calls per call.
#include "api/Tarvex.h"
#include "simulator/SimZeltoSerialV2Frame.h"
#include "simulator/launcher/SimulatorProcess.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include <dlfcn.h>
#include <fcntl.h>
#include <poll.h>
#include <termios.h>
#include <time.h>
#include <unistd.h>

namespace
{
constexpr uint16_t kObjectIndex = 0x1000;
constexpr uint16_t kDomainIndex = 0x2F00;
constexpr uint32_t kDomainSize = 1000;
constexpr uint8_t kReadObjectOpCode = 0x60;
constexpr uint8_t kInitiateSegmentedReadOpCode = 0x81;
constexpr uint8_t kSegmentedReadOpCode = 0x62;
constexpr uint8_t kToggleBit = 0x01;
constexpr uint8_t kLastSegmentBit = 0x02;
constexpr int kAnswerTimeoutMs = 2000;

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
    void* library = ::dlopen(TARVEX_LIBRARY_PATH, RTLD_NOW | RTLD_LOCAL);
    if (library == nullptr)
    {
        std::fprintf(stderr, "%s\n", ::dlerror());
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

// Microseconds of wall time and of the calling thread's CPU time.
struct STimes
{
    double wall = 0;
    double cpu = 0;
};

STimes Now()
{
    timespec cpu{};
    ::clock_gettime(CLOCK_THREAD_CPUTIME_ID, &cpu);
    const auto wall = std::chrono::steady_clock::now().time_since_epoch();
    return {std::chrono::duration<double, std::micro>(wall).count(), cpu.tv_sec * 1e6 + cpu.tv_nsec / 1e3};
}

// The library's side: one call reads the whole object.
struct SLibraryClient
{
    HANDLE handle = 0;
    uint16_t index = kObjectIndex;
    uint32_t size = 4;
    std::vector<uint8_t> buffer = std::vector<uint8_t>(kDomainSize);

    bool Call()
    {
        DWORD read = 0;
        DWORD errorCode = 0;
        const BOOL ok = g_library.getObject(handle, index, 0, buffer.data(), size, &read, &errorCode);
        benchmark::DoNotOptimize(buffer.data());
        return ok && read == size;
    }
};

// The raw side: the request frames written and the answers read on the pseudo-terminal directly.
class CRawClient
{
public:
    ~CRawClient()
    {
        if (m_descriptor >= 0)
        {
            ::close(m_descriptor);
        }
    }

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

    // One request and its answer; false on a time-out, a bad frame or an error code.
    bool Transfer(uint8_t opCode, std::vector<uint8_t> data, CSimZeltoSerialV2Request& answer)
    {
        CSimZeltoSerialV2Frame::Encode(opCode, std::move(data), 0, m_request);
        if (::write(m_descriptor, m_request.data(), m_request.size()) != static_cast<ssize_t>(m_request.size()) ||
            !ReadAnswer(answer) || answer.m_data.size() < 4)
        {
            return false;
        }
        return answer.m_data[0] == 0 && answer.m_data[1] == 0 && answer.m_data[2] == 0 && answer.m_data[3] == 0;
    }

    bool ReadObject()
    {
        CSimZeltoSerialV2Request answer;
        // Node 0 (the device itself), index low byte first, subindex.
        return Transfer(kReadObjectOpCode, {0, kObjectIndex & 0xFF, kObjectIndex >> 8, 0}, answer) &&
               answer.m_data.size() >= 8;
    }

    bool ReadSegmented()
    {
        CSimZeltoSerialV2Request answer;
        if (!Transfer(kInitiateSegmentedReadOpCode, {0, kDomainIndex & 0xFF, kDomainIndex >> 8, 0}, answer) ||
            answer.m_data.size() < 9)
        {
            return false;
        }
        size_t received = answer.m_data[8];
        uint8_t toggle = 0;
        while (received < kDomainSize)
        {
            if (!Transfer(kSegmentedReadOpCode, {toggle}, answer) || answer.m_data.size() < 6)
            {
                return false;
            }
            received += answer.m_data[4];
            toggle ^= kToggleBit;
            if ((answer.m_data[5] & kLastSegmentBit) != 0)
            {
                break;
            }
        }
        return received == kDomainSize;
    }

private:
    bool ReadAnswer(CSimZeltoSerialV2Request& answer)
    {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(kAnswerTimeoutMs);
        uint8_t buffer[512];
        while (std::chrono::steady_clock::now() < deadline)
        {
            pollfd poller{m_descriptor, POLLIN, 0};
            if (::poll(&poller, 1, 100) <= 0)
            {
                continue;
            }
            const ssize_t count = ::read(m_descriptor, buffer, sizeof(buffer));
            for (ssize_t i = 0; i < count; ++i)
            {
                if (m_receiver.PutByte(buffer[i], answer) == CSimZeltoSerialV2Receiver::EResult::Frame)
                {
                    return true;
                }
            }
        }
        return false;
    }

    int m_descriptor = -1;
    CSimZeltoSerialV2Receiver m_receiver;
    std::vector<uint8_t> m_request;
};

double Median(std::vector<double> values)
{
    if (values.empty())
    {
        return 0;
    }
    std::sort(values.begin(), values.end());
    const size_t middle = values.size() / 2;
    return values.size() % 2 != 0 ? values[middle] : (values[middle - 1] + values[middle]) / 2;
}

// Times one block of calls: microseconds of wall and CPU time per call; false when a call failed.
template <class TCall>
bool TimeBlock(int calls, TCall call, STimes& perCall)
{
    const STimes start = Now();
    for (int i = 0; i < calls; ++i)
    {
        if (!call())
        {
            return false;
        }
    }
    const STimes end = Now();
    perCall = {(end.wall - start.wall) / calls, (end.cpu - start.cpu) / calls};
    return true;
}

// The library and the raw client in alternating blocks (which one goes first alternates too).
bool CompareInBlocks(const char* title, int blocks, int calls, SLibraryClient& library, bool (CRawClient::*rawCall)(),
                     CRawClient& raw)
{
    std::vector<double> libraryWall;
    std::vector<double> rawWall;
    std::vector<double> libraryCpu;
    std::vector<double> rawCpu;
    std::vector<double> ratios;
    std::vector<double> added;
    for (int block = 0; block < blocks; ++block)
    {
        STimes libraryTimes;
        STimes rawTimes;
        const auto runLibrary = [&] { return TimeBlock(calls, [&] { return library.Call(); }, libraryTimes); };
        const auto runRaw = [&] { return TimeBlock(calls, [&] { return (raw.*rawCall)(); }, rawTimes); };
        const bool ok = block % 2 == 0 ? runLibrary() && runRaw() : runRaw() && runLibrary();
        if (!ok)
        {
            std::printf("%s: a call failed in block %d\n", title, block);
            return false;
        }
        libraryWall.push_back(libraryTimes.wall);
        rawWall.push_back(rawTimes.wall);
        libraryCpu.push_back(libraryTimes.cpu);
        rawCpu.push_back(rawTimes.cpu);
        ratios.push_back(rawTimes.wall / libraryTimes.wall);
        added.push_back(libraryTimes.wall - rawTimes.wall);
    }
    std::printf("%s (%d blocks of %d calls, medians):\n", title, blocks, calls);
    std::printf("  library %.0f calls/s, raw client %.0f calls/s, ratio library/raw %.3f (blocks %.3f .. %.3f)\n",
                1e6 / Median(libraryWall), 1e6 / Median(rawWall), Median(ratios),
                *std::min_element(ratios.begin(), ratios.end()), *std::max_element(ratios.begin(), ratios.end()));
    std::printf("  added %.1f us per call; calling thread's CPU per call: library %.1f us, raw %.1f us\n",
                Median(added), Median(libraryCpu), Median(rawCpu));
    return true;
}

long ResidentKilobytes()
{
    std::ifstream status("/proc/self/status");
    for (std::string line; std::getline(status, line);)
    {
        if (line.rfind("VmRSS:", 0) == 0)
        {
            return std::strtol(line.c_str() + 6, nullptr, 10);
        }
    }
    return -1;
}

// 100,000 calls on one handle, then the resident memory of the process.
void ReportMemoryAfterCalls(SLibraryClient library)
{
    library.index = kObjectIndex;
    library.size = 4;
    const long before = ResidentKilobytes();
    int failures = 0;
    for (int call = 0; call < 100000; ++call)
    {
        failures += library.Call() ? 0 : 1;
    }
    std::printf("resident memory: %ld kB before, %ld kB after 100000 calls (%d failed)\n", before,
                ResidentKilobytes(), failures);
}

void ReportOpenAndClose()
{
    std::vector<double> times;
    for (int round = 0; round < 10; ++round)
    {
        const auto start = std::chrono::steady_clock::now();
        HANDLE handle = OpenDevice();
        if (handle == 0)
        {
            return;
        }
        DWORD errorCode = 0;
        g_library.closeDevice(handle, &errorCode);
        times.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
    }
    std::printf("open plus close of the device: %.1f ms (median of 10)\n", Median(times));
}

// KMX2_CloseAllDevices after the device was opened the given number of times (each open its own
// handle on the same port, with the port-update workers of its protocol stacks).
void ReportCloseAll(int opens)
{
    std::vector<double> times;
    int opened = 0;
    for (int round = 0; round < 10; ++round)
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
    std::printf("KMX2_CloseAllDevices with %d open handle(s): %.2f ms (median of 10)\n", opened, Median(times));
}

const char* OptionValue(int argc, char** argv, const char* name)
{
    const size_t length = std::strlen(name);
    for (int i = 1; i < argc; ++i)
    {
        if (std::strncmp(argv[i], name, length) == 0 && argv[i][length] == '=')
        {
            return argv[i] + length + 1;
        }
    }
    return nullptr;
}

int IntOption(int argc, char** argv, const char* name, int fallback)
{
    const char* value = OptionValue(argc, argv, name);
    return value != nullptr ? std::max(1, std::atoi(value)) : fallback;
}

std::string DomainObjectLine()
{
    std::string hex;
    for (uint32_t i = 0; i < kDomainSize; ++i)
    {
        char byte[3];
        std::snprintf(byte, sizeof(byte), "%02X", i & 0xFF);
        hex += byte;
    }
    char index[8];
    std::snprintf(index, sizeof(index), "0x%04X", kDomainIndex);
    return std::string("Object ") + index + " 0 Domain ro hex:" + hex + "\n";
}

int Run(int argc, char** argv)
{
    const char* libraryOnly = OptionValue(argc, argv, "--library-only");
    if (libraryOnly == nullptr)
    {
        libraryOnly = std::getenv("TARVEX_BENCH_LIBRARY_ONLY");
    }
    const int blocks = IntOption(argc, argv, "--blocks", 21);
    SLibraryClient library;
    library.handle = OpenDevice();
    if (library.handle == 0)
    {
        return 1;
    }
    int exitCode = 0;
    if (libraryOnly != nullptr && *libraryOnly != '\0')
    {
        const bool segmented = std::strcmp(libraryOnly, "segmented") == 0;
        library.index = segmented ? kDomainIndex : kObjectIndex;
        library.size = segmented ? kDomainSize : 4;
        const int calls = IntOption(argc, argv, "--calls", 10000);
        int failures = 0;
        for (int call = 0; call < calls; ++call)
        {
            failures += library.Call() ? 0 : 1;
        }
        std::printf("library only: %d calls of %s (%d failed)\n", calls, segmented ? "the 1000-byte object" : "4 bytes",
                    failures);
    }
    else
    {
        CRawClient raw;
        if (!raw.Open())
        {
            std::fprintf(stderr, "cannot open the pseudo-terminal\n");
            exitCode = 1;
        }
        else
        {
            library.index = kObjectIndex;
            library.size = 4;
            const bool objectOk = CompareInBlocks("KMX2_GetObject of 4 bytes", blocks, IntOption(argc, argv, "--calls", 500),
                                                  library, &CRawClient::ReadObject, raw);
            library.index = kDomainIndex;
            library.size = kDomainSize;
            const bool segmentedOk = CompareInBlocks("KMX2_GetObject of 1000 bytes, segmented", blocks,
                                                     std::max(1, IntOption(argc, argv, "--calls", 500) / 10), library,
                                                     &CRawClient::ReadSegmented, raw);
            exitCode = objectOk && segmentedOk ? 0 : 1;
            ReportMemoryAfterCalls(library);
        }
    }
    DWORD errorCode = 0;
    g_library.closeDevice(library.handle, &errorCode);
    if (libraryOnly == nullptr || *libraryOnly == '\0')
    {
        ReportOpenAndClose();
        ReportCloseAll(1);
        ReportCloseAll(9);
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
