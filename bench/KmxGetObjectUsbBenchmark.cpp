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
#include "bench/InterleavedBlocks.h"
#include "bench/Kora4BenchClients.h"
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
#include <string>
#include <vector>

#include <dlfcn.h>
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
        // The bridge's write takes a pointer to mutable bytes but does not change them.
        const auto size = static_cast<uint32_t>(request.size());
        uint32_t written = 0;
        return g_bridge.write(m_handle, const_cast<uint8_t*>(request.data()), size, &written) == Ftd2xx::kOk &&
               written == size;
    }

    // What is there, or one byte within the read time-out the library set on the handle.
    int ReadSome(uint8_t* buffer, uint32_t capacity) override
    {
        uint32_t waiting = 0;
        g_bridge.getQueueStatus(m_handle, &waiting);
        uint32_t count = 0;
        if (g_bridge.read(m_handle, buffer, std::clamp<uint32_t>(waiting, 1, capacity), &count) != Ftd2xx::kOk)
        {
            return -1;
        }
        return static_cast<int>(count);
    }

private:
    Ftd2xx::Handle m_handle = nullptr;
};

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
    library.getObject = g_library.getObject;
    library.handle = OpenDevice();
    CRawClient raw;
    if (library.handle == 0 || !raw.Attach())
    {
        std::fprintf(stderr, "the device did not open, or its bridge handle is not listed\n");
        return 1;
    }
    const bool objectOk =
        CompareReads("KMX2_GetObject of 4 bytes over USB", blocks, calls, library, raw, &CKora4RawClient::ReadObject);
    library.index = kDomainIndex;
    library.size = kDomainSize;
    const bool segmentedOk = CompareReads("KMX2_GetObject of 1000 bytes over USB, segmented", blocks,
                                          std::max(1, calls / 10), library, raw, &CKora4RawClient::ReadSegmented);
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
