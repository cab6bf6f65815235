// Round trips of KMX2_GetObject on the simulated Kora4 over a pseudo-terminal, against a raw client
// that writes the same request frame on the same pseudo-terminal and reads the answer without the
// library. Prints both rates, their ratio, and the resident memory after 100,000 calls.
//
// The library is loaded with dlopen, so that the calls go through the exports of the shared library
// (the simulator's frame code, linked in for the raw client, carries a static copy of the library).
//
//   KmxGetObjectBenchmark [--benchmark_min_time=...]
#include "api/Tarvex.h"
#include "simulator/SimZeltoSerialV2Frame.h"
#include "simulator/launcher/SimulatorProcess.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <string>

#include <dlfcn.h>
#include <fcntl.h>
#include <poll.h>
#include <termios.h>
#include <unistd.h>

namespace
{
constexpr uint16_t kIndex = 0x1000;
constexpr uint8_t kSubIndex = 0;
constexpr uint8_t kReadObjectOpCode = 0x60;
constexpr int kAnswerTimeoutMs = 2000;

std::string g_port;

// The exports the benchmark calls, from the shared library.
struct SExports
{
    decltype(&KMX2_OpenDevice) openDevice = nullptr;
    decltype(&KMX2_CloseDevice) closeDevice = nullptr;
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
    g_library.getObject = reinterpret_cast<decltype(&KMX2_GetObject)>(::dlsym(library, "KMX2_GetObject"));
    return g_library.openDevice != nullptr && g_library.closeDevice != nullptr && g_library.getObject != nullptr;
}
// Calls per second of the last run of each benchmark.
std::map<std::string, double> g_rates;

double RatePerSecond(std::chrono::steady_clock::time_point start, benchmark::IterationCount iterations)
{
    const std::chrono::duration<double> elapsed = std::chrono::steady_clock::now() - start;
    return elapsed.count() > 0 ? static_cast<double>(iterations) / elapsed.count() : 0.0;
}

// Reads one answer frame from the line; false on a time-out or a bad frame.
bool ReadAnswer(int descriptor, CSimZeltoSerialV2Receiver& receiver, CSimZeltoSerialV2Request& answer)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(kAnswerTimeoutMs);
    uint8_t buffer[64];
    while (std::chrono::steady_clock::now() < deadline)
    {
        pollfd poller{descriptor, POLLIN, 0};
        if (::poll(&poller, 1, 100) <= 0)
        {
            continue;
        }
        const ssize_t count = ::read(descriptor, buffer, sizeof(buffer));
        for (ssize_t i = 0; i < count; ++i)
        {
            if (receiver.PutByte(buffer[i], answer) == CSimZeltoSerialV2Receiver::EResult::Frame)
            {
                return true;
            }
        }
    }
    return false;
}

void BM_Kmx2GetObject(benchmark::State& state)
{
    DWORD errorCode = 0;
    HANDLE handle = g_library.openDevice(const_cast<char*>("KORA4"), const_cast<char*>("ZELTO SERIAL V2"),
                                    const_cast<char*>("RS232"), g_port.data(), &errorCode);
    if (handle == 0)
    {
        state.SkipWithError(("KMX2_OpenDevice failed: " + std::to_string(errorCode)).c_str());
        return;
    }
    const auto start = std::chrono::steady_clock::now();
    for (auto _ : state)
    {
        uint32_t value = 0;
        DWORD read = 0;
        if (!g_library.getObject(handle, kIndex, kSubIndex, &value, sizeof(value), &read, &errorCode))
        {
            state.SkipWithError("KMX2_GetObject failed");
            break;
        }
        benchmark::DoNotOptimize(value);
    }
    g_rates["library"] = RatePerSecond(start, state.iterations());
    g_library.closeDevice(handle, &errorCode);
}

void BM_RawClient(benchmark::State& state)
{
    const int descriptor = ::open(g_port.c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (descriptor < 0)
    {
        state.SkipWithError("cannot open the pseudo-terminal");
        return;
    }
    termios settings{};
    ::tcgetattr(descriptor, &settings);
    ::cfmakeraw(&settings);
    ::cfsetspeed(&settings, B115200);
    ::tcsetattr(descriptor, TCSANOW, &settings);
    ::tcflush(descriptor, TCIOFLUSH);

    // Node 0 (the device itself), index low byte first, subindex.
    std::vector<uint8_t> request;
    CSimZeltoSerialV2Frame::Encode(kReadObjectOpCode,
                                   {0, static_cast<uint8_t>(kIndex & 0xFF), static_cast<uint8_t>(kIndex >> 8), kSubIndex},
                                   0, request);
    CSimZeltoSerialV2Receiver receiver;
    const auto start = std::chrono::steady_clock::now();
    for (auto _ : state)
    {
        CSimZeltoSerialV2Request answer;
        if (::write(descriptor, request.data(), request.size()) != static_cast<ssize_t>(request.size()) ||
            !ReadAnswer(descriptor, receiver, answer) || answer.m_data.size() < 8)
        {
            state.SkipWithError("no answer from the simulator");
            break;
        }
        benchmark::DoNotOptimize(answer.m_data.data());
    }
    g_rates["raw"] = RatePerSecond(start, state.iterations());
    ::close(descriptor);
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
void ReportMemoryAfterCalls()
{
    DWORD errorCode = 0;
    HANDLE handle = g_library.openDevice(const_cast<char*>("KORA4"), const_cast<char*>("ZELTO SERIAL V2"),
                                    const_cast<char*>("RS232"), g_port.data(), &errorCode);
    if (handle == 0)
    {
        std::printf("memory: KMX2_OpenDevice failed: 0x%08X\n", static_cast<unsigned>(errorCode));
        return;
    }
    const long before = ResidentKilobytes();
    int failures = 0;
    for (int call = 0; call < 100000; ++call)
    {
        uint32_t value = 0;
        DWORD read = 0;
        failures += g_library.getObject(handle, kIndex, kSubIndex, &value, sizeof(value), &read, &errorCode) ? 0 : 1;
    }
    g_library.closeDevice(handle, &errorCode);
    std::printf("resident memory: %ld kB before, %ld kB after 100000 calls (%d failed)\n", before,
                ResidentKilobytes(), failures);
}
}

BENCHMARK(BM_Kmx2GetObject)->Unit(benchmark::kMicrosecond)->UseRealTime();
BENCHMARK(BM_RawClient)->Unit(benchmark::kMicrosecond)->UseRealTime();

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    if (!LoadLibrary())
    {
        return 1;
    }
    // A private settings store, in which the simulator lists its pseudo-terminal as a serial port.
    CSimulatorProcess simulator;
    const std::string registry = simulator.GetRuntimeFolder() + "/registry";
    ::setenv("ZELTO_REGISTRY_ROOT", registry.c_str(), 1);
    const std::string model = simulator.WriteFile("kora4.sim", GetKora4ModelText());
    if (!simulator.Start({"--pty", "--register-port", "-cf:" + model}) || !simulator.ReadLine(g_port, 5000))
    {
        std::fprintf(stderr, "the simulator did not start: %s\n", simulator.GetErrorOutput().c_str());
        return 1;
    }

    benchmark::RunSpecifiedBenchmarks();
    const double library = g_rates["library"];
    const double raw = g_rates["raw"];
    std::printf("KMX2_GetObject: %.0f calls/s, raw client: %.0f requests/s, ratio library/raw: %.3f\n", library, raw,
                raw > 0 ? library / raw : 0.0);
    ReportMemoryAfterCalls();

    int exitCode = 0;
    simulator.Stop(SIGTERM, 5000, exitCode);
    benchmark::Shutdown();
    return 0;
}
