// KMX2_GetObject on the CANopen route: the simulator's Kora4 node 5 on the simulated CAN bus
// (CanHub), read through the library on an adapter of the stand-in VCI library ("KORA4" /
// "CANopen" / "IXXAT_USB-to-CAN V2 0" / "CAN0"), against a raw hub client on the same bus that sends
// the same SDO frames to the same node and waits for its answers itself, passing over frames of
// other identifiers (the CAN filter): an expedited upload of the 4-byte object 0x1000, and a
// segmented upload of a 1000-byte domain. Each block opens its side before it is timed and closes
// it after, so that neither side's answers queue up at the other; the sides run in interleaved
// blocks and the figures are medians over the blocks. Last, the open plus close of the Kora4 on
// each vendor's stand-in (IXXAT VCI 4 and VCI 2, Vector, Kvaser, NI-XNET, NI-CAN): the median over
// --opens opens (as many as blocks without it). The run keeps the library's lock files in its own
// folder (XDG_RUNTIME_DIR).
//
//   CanOpenGetObjectBenchmark [--blocks=N] [--calls=N] [--segmented-calls=N] [--opens=N]
//                             [--raw-keeps-input] [--library-only=object|segmented|open]
//                             [--raw-only=object|segmented] [--vendor=<name of the open list>]
//
// --library-only and --raw-only run that side's loop alone for --calls calls (of KMX2_GetObject, of
// the raw exchange, or of an open plus close on the --vendor adapter, IXXAT VCI 4 without it), so
// that `strace -c -f` counts the system calls per call.
//
// The raw client drops the frames waiting in its input twice before each request frame, segments
// included, as the library's port reset before every request frame does (the adapter's reset drains
// the receive queue, and the queue clear after it drains it again), so that a frame left over from
// an earlier exchange cannot pass for the answer on either side: the ratio then shows what the
// library's own code adds beyond that. --raw-keeps-input leaves the drops out of the raw client.
//
// The stand-ins load only when they come first on the library search path: the program starts
// itself again with standins/ in front of LD_LIBRARY_PATH.
#include "api/Tarvex.h"
#include "bench/CanBenchSides.h"
#include "bench/InterleavedBlocks.h"
#include "bench/StandinsFirst.h"
#include "core/settings/SettingsKey.h"
#include "simulator/launcher/CanHubProcess.h"
#include "simulator/launcher/CanHubRawClient.h"
#include "simulator/launcher/SimulatorProcess.h"

#include <array>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

namespace
{
using namespace bench;

constexpr uint8_t kNode = 5;
constexpr uint32_t kRequest = 0x600 + kNode;
constexpr uint32_t kAnswer = 0x580 + kNode;
constexpr int kAnswerTimeoutMs = 2000;
constexpr uint16_t kObjectIndex = 0x1000;
constexpr uint16_t kDomainIndex = 0x2F00;
constexpr uint32_t kDomainSize = 1000;

// One adapter of each stand-in: its line in the adapter file and the Kora4's interface and port.
struct SVendor
{
    const char* name;
    const char* adapterLine;
    const char* interfaceName;
    const char* portName;
};

constexpr SVendor kVendors[] = {
    {"IXXAT VCI 4", "vci | USB-to-CAN V2 | HW000001 | 2 | HS", "IXXAT_USB-to-CAN V2 0", "CAN0"},
    {"IXXAT VCI 2", "vci2 | USB-to-CAN compact | HW000011 | 1 | HS", "IXXAT_USB-to-CAN compact 1", "CAN0"},
    {"Vector", "vector | VN1610 | 1001 | 2 | HS", "Vector_VN1610 Channel 1", "CAN0"},
    {"Kvaser", "kvaser | Leaf Light v2 | 23456 | 1 | HS", "Kvaser_Leaf Light v2 0", "CAN0"},
    {"NI-XNET", "xnet | NI PCI-8512 | 01A2B3C4 | 2 | HS", "NI_PCI-8512 0", "CAN1"},
    {"NI-CAN", "nican | PCI-CAN | 0 | 2 | HS", "NI_PCI-CAN 1", "CAN0"},
};

HANDLE OpenKora4(const SVendor& vendor)
{
    DWORD code = 0;
    HANDLE handle = KMX2_OpenDevice(const_cast<char*>("KORA4"), const_cast<char*>("CANopen"),
                                    const_cast<char*>(vendor.interfaceName), const_cast<char*>(vendor.portName), &code);
    if (handle == nullptr || !KMX2_SetNodeId(handle, kNode, &code))
    {
        std::fprintf(stderr, "opening the Kora4 on %s failed: 0x%08X\n", vendor.name, static_cast<unsigned>(code));
        if (handle != nullptr)
        {
            KMX2_CloseDevice(handle, &code);
        }
        return nullptr;
    }
    return handle;
}

class CLibraryClient
{
public:
    CLibraryClient(uint16_t index, uint32_t size) : m_index(index), m_buffer(size) {}
    bool Open()
    {
        m_handle = OpenKora4(kVendors[0]);
        return m_handle != nullptr;
    }
    void Close()
    {
        DWORD code = 0;
        KMX2_CloseDevice(m_handle, &code);
        m_handle = nullptr;
    }
    bool Call()
    {
        DWORD read = 0;
        DWORD code = 0;
        return KMX2_GetObject(m_handle, m_index, 0, m_buffer.data(), static_cast<DWORD>(m_buffer.size()), &read,
                              &code) &&
               read == m_buffer.size();
    }

private:
    uint16_t m_index;
    std::vector<uint8_t> m_buffer;
    HANDLE m_handle = nullptr;
};

// An open plus close of the Kora4 on one vendor's adapter is one call.
class COpenClient
{
public:
    explicit COpenClient(const SVendor& vendor) : m_vendor(vendor) {}
    bool Open() { return true; }
    void Close() {}
    bool Call()
    {
        HANDLE handle = OpenKora4(m_vendor);
        DWORD code = 0;
        return handle != nullptr && KMX2_CloseDevice(handle, &code);
    }

private:
    const SVendor& m_vendor;
};

// The same SDO frames, sent and awaited by a client of the hub itself.
class CRawClient
{
public:
    CRawClient(uint16_t port, uint16_t index, uint32_t size, bool clearsInput)
        : m_port(port), m_index(index), m_size(size), m_clearsInput(clearsInput)
    {
    }
    bool Open()
    {
        m_client = std::make_unique<CCanHubRawClient>();
        if (!m_client->Connect(m_port))
        {
            return false;
        }
        // The hub serves a new client from its next round on; one answered request shows it does.
        for (int attempt = 0; attempt < 50; ++attempt)
        {
            if (Call())
            {
                return true;
            }
        }
        return false;
    }
    void Close() { m_client.reset(); }
    bool Call()
    {
        CCanHubRawClient::SFrame answer;
        if (!Exchange({0x40, static_cast<uint8_t>(m_index), static_cast<uint8_t>(m_index >> 8), 0, 0, 0, 0, 0},
                      answer))
        {
            return false;
        }
        if ((answer.data[0] & 0xE0) != 0x40)
        {
            return false;
        }
        if ((answer.data[0] & 0x02) != 0)
        {
            return m_size <= 4;
        }
        uint32_t received = 0;
        uint8_t toggle = 0;
        for (;;)
        {
            if (!Exchange({static_cast<uint8_t>(0x60 | toggle), 0, 0, 0, 0, 0, 0, 0}, answer) ||
                (answer.data[0] & 0xE0) != 0x00)
            {
                return false;
            }
            received += 7 - ((answer.data[0] >> 1) & 0x07);
            toggle ^= 0x10;
            if ((answer.data[0] & 0x01) != 0)
            {
                return received == m_size;
            }
        }
    }

private:
    bool Exchange(const std::array<uint8_t, 8>& data, CCanHubRawClient::SFrame& answer)
    {
        if (m_clearsInput)
        {
            // As the port reset and the queue clear that follows it each drop what waits.
            m_client->DropWaiting();
            m_client->DropWaiting();
        }
        CCanHubRawClient::SFrame request;
        request.identifier = kRequest;
        request.dlc = 8;
        request.data = data;
        return ExchangeOnHub(*m_client, request, kAnswer, kAnswerTimeoutMs, answer);
    }

    uint16_t m_port;
    uint16_t m_index;
    uint32_t m_size;
    bool m_clearsInput;
    std::unique_ptr<CCanHubRawClient> m_client;
};

template <class TLibrary, class TRaw>
bool Compare(const char* title, int blocks, int calls, TLibrary& library, TRaw& raw)
{
    return CompareInBlocks(
        title, blocks, calls, [&](STimes& times) { return TimeSide(library, calls, times); },
        [&](STimes& times) { return TimeSide(raw, calls, times); });
}

// The median of the open plus close on each vendor's adapter.
bool PrintOpenTimes(int opens)
{
    std::printf("open plus close of the Kora4 over CANopen (median of %d):\n", opens);
    for (const SVendor& vendor : kVendors)
    {
        COpenClient side(vendor);
        std::vector<double> wall;
        std::vector<double> cpu;
        for (int open = 0; open < opens; ++open)
        {
            STimes times;
            if (!TimeBlock(1, [&] { return side.Call(); }, times))
            {
                return false;
            }
            wall.push_back(times.wall);
            cpu.push_back(times.cpu);
        }
        std::printf("  %-12s %.2f ms (calling thread's CPU %.2f ms)\n", vendor.name, Median(wall) / 1000,
                    Median(cpu) / 1000);
    }
    return true;
}

const SVendor* FindVendor(const char* name)
{
    for (const SVendor& vendor : kVendors)
    {
        if (name == nullptr || std::strcmp(vendor.name, name) == 0)
        {
            return &vendor;
        }
    }
    return nullptr;
}

int RunBenchmark(int argc, char** argv, uint16_t hubPort)
{
    const char* libraryOnly = OptionValue(argc, argv, "--library-only");
    const char* rawOnly = OptionValue(argc, argv, "--raw-only");
    const bool clearsInput = !HasFlag(argc, argv, "--raw-keeps-input");
    const char* alone = libraryOnly != nullptr ? libraryOnly : rawOnly;
    if (alone != nullptr)
    {
        const bool segmented = std::strcmp(alone, "segmented") == 0;
        const int calls = IntOption(argc, argv, "--calls", segmented ? 20 : 2000);
        const uint16_t index = segmented ? kDomainIndex : kObjectIndex;
        const uint32_t size = segmented ? kDomainSize : 4;
        if (rawOnly != nullptr)
        {
            CRawClient raw(hubPort, index, size, clearsInput);
            return RunSideAlone(rawOnly, raw, calls);
        }
        if (std::strcmp(libraryOnly, "open") == 0)
        {
            const SVendor* vendor = FindVendor(OptionValue(argc, argv, "--vendor"));
            if (vendor == nullptr)
            {
                std::fprintf(stderr, "no such vendor\n");
                return 1;
            }
            COpenClient open(*vendor);
            return RunSideAlone(libraryOnly, open, calls);
        }
        CLibraryClient library(index, size);
        return RunSideAlone(libraryOnly, library, calls);
    }
    std::printf("the raw client %s its input before each request frame\n", clearsInput ? "clears" : "does not clear");
    const int blocks = IntOption(argc, argv, "--blocks", 21);
    const int calls = IntOption(argc, argv, "--calls", 500);
    const int segmentedCalls = IntOption(argc, argv, "--segmented-calls", 10);
    CLibraryClient libraryExpedited(kObjectIndex, 4);
    CRawClient rawExpedited(hubPort, kObjectIndex, 4, clearsInput);
    CLibraryClient librarySegmented(kDomainIndex, kDomainSize);
    CRawClient rawSegmented(hubPort, kDomainIndex, kDomainSize, clearsInput);
    return Compare("SDO expedited upload of 4 bytes (KMX2_GetObject)", blocks, calls, libraryExpedited,
                   rawExpedited) &&
                   Compare("SDO segmented upload of 1000 bytes (KMX2_GetObject)", blocks, segmentedCalls,
                           librarySegmented, rawSegmented) &&
                   PrintOpenTimes(IntOption(argc, argv, "--opens", blocks))
               ? 0
               : 1;
}

// The VCI 2 library finds its boards in the settings store.
bool RegisterVci2Board()
{
    const auto board = CSettingsKey::Open(ESettingsHive::LocalMachine, "SOFTWARE\\IXXAT\\HW\\0", true);
    return board != nullptr &&
           board->WriteValue("", CSettingsKey::kTypeString, std::string("USB-to-CAN compact") + '\0') &&
           board->WriteValue("ENABLED", CSettingsKey::kTypeString, std::string("1") + '\0');
}

int Run(int argc, char** argv)
{
    std::string folder = (std::filesystem::temp_directory_path() / "zelto-canopen-bench-XXXXXX").string();
    if (mkdtemp(folder.data()) == nullptr)
    {
        return 1;
    }
    {
        std::ofstream adapters(folder + "/adapters.txt");
        for (const SVendor& vendor : kVendors)
        {
            adapters << vendor.adapterLine << '\n';
        }
    }
    ::setenv("ZELTO_CAN_ADAPTERS", (folder + "/adapters.txt").c_str(), 1);
    ::setenv("ZELTO_REGISTRY_ROOT", (folder + "/registry").c_str(), 1);
    std::filesystem::create_directories(folder + "/registry");
    // The library's process-wide lock files (the USB device cache that every open's model lists)
    // in the run's own folder: another program's tests on the machine do not hold them here, so the
    // open figures are the route's own.
    ::setenv("XDG_RUNTIME_DIR", folder.c_str(), 1);
    int exitCode = 1;
    CCanHubProcess hub;
    CSimulatorProcess simulator;
    std::string printed;
    if (!RegisterVci2Board() || !hub.Start())
    {
        std::fprintf(stderr, "cannot start the CAN hub\n");
    }
    else
    {
        ::setenv("ZELTO_CAN_HUB", std::to_string(hub.GetPort()).c_str(), 1);
        const std::string model = simulator.WriteFile(
            "kora4.sim", GetKora4ModelText("Object 0x2F00 0 Domain ro hex:" + std::string(2 * kDomainSize, '5') + "\n"));
        if (!simulator.Start({"--can-hub:" + std::to_string(hub.GetPort()),
                              "--can-node:" + std::to_string(kNode) + "," + model}) ||
            !simulator.ReadLine(printed, 5000))
        {
            std::fprintf(stderr, "cannot start the simulator: %s\n", simulator.GetErrorOutput().c_str());
        }
        else
        {
            exitCode = RunBenchmark(argc, argv, hub.GetPort());
            KMX2_CloseAllDevices(nullptr);
        }
        int simulatorExit = 0;
        simulator.Stop(SIGTERM, 5000, simulatorExit);
    }
    std::error_code ignored;
    std::filesystem::remove_all(folder, ignored);
    return exitCode;
}
}

int main(int argc, char** argv)
{
    return RunWithStandinsFirst(STANDINS_DIR, argc, argv, Run);
}
