// Round trips of KMX2_GetObject over USB: the simulated Kora4 behind a device of the stand-in
// bridge library (the simulator's USB socket), against a raw client that calls the same stand-in's
// FT_Write and FT_Read with the same request frames on the same device. The raw client takes the
// bridge handle that the library holds open (FT_GetDeviceInfoDetail reports it), so both sides
// use one line; they run in interleaved blocks in one run and the figures are medians over the
// blocks: a 4-byte object, and a 1000-byte object read in segments.
//
// The library is loaded with dlopen, so that the calls go through the exports of the shared
// library. The benchmark writes its own fixture USB tree, device list and settings store, and
// starts itself again with the stand-ins first on LD_LIBRARY_PATH when they are not.
//
//   KmxGetObjectUsbBenchmark [--blocks=N] [--calls=N]
#include "api/Tarvex.h"
#include "drivers/handles/Ftd2xxApi.h"
#include "simulator/SimZeltoSerialV2Frame.h"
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
#include <string>
#include <vector>

#include <dlfcn.h>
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
    void* library = ::dlopen(TARVEX_LIBRARY_PATH, RTLD_NOW | RTLD_LOCAL);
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

// The raw side: the request frames written and the answers read through the bridge library
// directly, on the handle the library holds.
class CRawClient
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

    bool Transfer(uint8_t opCode, std::vector<uint8_t> data, CSimZeltoSerialV2Request& answer)
    {
        CSimZeltoSerialV2Frame::Encode(opCode, std::move(data), 0, m_request);
        uint32_t written = 0;
        if (g_bridge.write(m_handle, m_request.data(), static_cast<uint32_t>(m_request.size()), &written) !=
                Ftd2xx::kOk ||
            written != m_request.size() || !ReadAnswer(answer) || answer.m_data.size() < 4)
        {
            return false;
        }
        return answer.m_data[0] == 0 && answer.m_data[1] == 0 && answer.m_data[2] == 0 && answer.m_data[3] == 0;
    }

    bool ReadObject()
    {
        CSimZeltoSerialV2Request answer;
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
    // What is there, or one byte within the read time-out the library set on the handle.
    bool ReadAnswer(CSimZeltoSerialV2Request& answer)
    {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(kAnswerTimeoutMs);
        uint8_t buffer[512];
        while (std::chrono::steady_clock::now() < deadline)
        {
            uint32_t waiting = 0;
            g_bridge.getQueueStatus(m_handle, &waiting);
            uint32_t count = 0;
            if (g_bridge.read(m_handle, buffer, std::clamp<uint32_t>(waiting, 1, sizeof(buffer)), &count) !=
                Ftd2xx::kOk)
            {
                return false;
            }
            for (uint32_t i = 0; i < count; ++i)
            {
                if (m_receiver.PutByte(buffer[i], answer) == CSimZeltoSerialV2Receiver::EResult::Frame)
                {
                    return true;
                }
            }
        }
        return false;
    }

    Ftd2xx::Handle m_handle = nullptr;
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

int IntOption(int argc, char** argv, const char* name, int fallback)
{
    const size_t length = std::strlen(name);
    for (int i = 1; i < argc; ++i)
    {
        if (std::strncmp(argv[i], name, length) == 0 && argv[i][length] == '=')
        {
            return std::max(1, std::atoi(argv[i] + length + 1));
        }
    }
    return fallback;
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

// The device in a fixture USB tree and in the stand-in's list, on the simulator's socket.
void WriteFixtures(const std::string& folder, const std::string& socketPath)
{
    const std::string tree = folder + "/sysfs";
    const auto attribute = [&](const std::string& node, const char* name, const char* value) {
        std::filesystem::create_directories(tree + "/" + node);
        std::ofstream(tree + "/" + node + "/" + name) << value << "\n";
    };
    attribute("usb1", "busnum", "1");
    attribute("usb1", "devnum", "1");
    attribute("usb1", "maxchild", "4");
    attribute("usb1", "bDeviceClass", "09");
    attribute("1-3", "busnum", "1");
    attribute("1-3", "devnum", "2");
    attribute("1-3", "idVendor", "0403");
    attribute("1-3", "idProduct", "6001");
    attribute("1-3", "bDeviceClass", "00");
    attribute("1-3", "serial", kSerialNumber);
    std::ofstream(folder + "/devices.txt") << kSerialNumber << " 0x21 0403:6001 socket:" << socketPath << "\n";
    ::setenv("ZELTO_USB_SYSFS_ROOT", tree.c_str(), 1);
    ::setenv("ZELTO_FTD2XX_DEVICES", (folder + "/devices.txt").c_str(), 1);
    ::setenv("ZELTO_REGISTRY_ROOT", (folder + "/registry").c_str(), 1);
}

int Run(int argc, char** argv)
{
    const int blocks = IntOption(argc, argv, "--blocks", 21);
    const int calls = IntOption(argc, argv, "--calls", 500);
    SLibraryClient library;
    library.handle = OpenDevice();
    CRawClient raw;
    if (library.handle == 0 || !raw.Attach())
    {
        std::fprintf(stderr, "the device did not open, or its bridge handle is not listed\n");
        return 1;
    }
    const bool objectOk =
        CompareInBlocks("KMX2_GetObject of 4 bytes over USB", blocks, calls, library, &CRawClient::ReadObject, raw);
    library.index = kDomainIndex;
    library.size = kDomainSize;
    const bool segmentedOk = CompareInBlocks("KMX2_GetObject of 1000 bytes over USB, segmented", blocks,
                                             std::max(1, calls / 10), library, &CRawClient::ReadSegmented, raw);
    DWORD errorCode = 0;
    g_library.closeDevice(library.handle, &errorCode);
    return objectOk && segmentedOk ? 0 : 1;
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
    if (!LoadLibraries())
    {
        return 1;
    }
    CSimulatorProcess simulator;
    const std::string socketPath = simulator.GetRuntimeFolder() + "/kora4-usb.sock";
    WriteFixtures(simulator.GetRuntimeFolder(), socketPath);
    const std::string model = simulator.WriteFile("kora4.sim", GetKora4ModelText(DomainObjectLine()));
    std::string printed;
    if (!simulator.Start({"--usb:" + socketPath, "-cf:" + model}) || !simulator.ReadLine(printed, 5000))
    {
        std::fprintf(stderr, "the simulator did not start: %s\n", simulator.GetErrorOutput().c_str());
        return 1;
    }
    const int exitCode = Run(argc, argv);
    int simulatorExit = 0;
    simulator.Stop(SIGTERM, 5000, simulatorExit);
    return exitCode;
}
