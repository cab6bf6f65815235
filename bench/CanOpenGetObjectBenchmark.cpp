// KMX2_GetObject on the CANopen route: the simulator's Kora4 node 5 on the simulated CAN bus
// (CanHub), read through the library on an adapter of the stand-in VCI library ("KORA4" /
// "CANopen" / "IXXAT_USB-to-CAN V2 0" / "CAN0"), against a raw hub client on the same bus that sends
// the same SDO frames to the same node and waits for its answers itself: an expedited upload of the
// 4-byte object 0x1000, and a segmented upload of a 1000-byte domain. Each block opens its side
// before it is timed and closes it after, so that neither side's answers queue up at the other;
// the sides run in interleaved blocks and the figures are medians over the blocks.
//
//   CanOpenGetObjectBenchmark [--blocks=N] [--calls=N] [--segmented-calls=N]
//
// The stand-ins load only when they come first on the library search path: the program starts
// itself again with standins/ in front of LD_LIBRARY_PATH.
#include "api/Tarvex.h"
#include "bench/InterleavedBlocks.h"
#include "simulator/launcher/CanHubProcess.h"
#include "simulator/launcher/CanHubRawClient.h"
#include "simulator/launcher/SimulatorProcess.h"

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>
#include <unistd.h>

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

class CLibraryClient
{
public:
    CLibraryClient(uint16_t index, uint32_t size) : m_index(index), m_buffer(size) {}
    bool Open()
    {
        DWORD code = 0;
        m_handle = KMX2_OpenDevice(const_cast<char*>("KORA4"), const_cast<char*>("CANopen"),
                                   const_cast<char*>("IXXAT_USB-to-CAN V2 0"), const_cast<char*>("CAN0"), &code);
        if (m_handle == nullptr || !KMX2_SetNodeId(m_handle, kNode, &code))
        {
            std::fprintf(stderr, "opening the Kora4 on CANopen failed: 0x%08X\n", static_cast<unsigned>(code));
            return false;
        }
        return true;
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

// The same SDO frames, sent and awaited by a client of the hub itself.
class CRawClient
{
public:
    CRawClient(uint16_t port, uint16_t index, uint32_t size) : m_port(port), m_index(index), m_size(size) {}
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
        CCanHubRawClient::SFrame request;
        request.identifier = kRequest;
        request.dlc = 8;
        request.data = data;
        if (!m_client->Send(request))
        {
            return false;
        }
        while (m_client->Receive(kAnswerTimeoutMs, answer))
        {
            if (answer.identifier == kAnswer)
            {
                return true;
            }
        }
        return false;
    }

    uint16_t m_port;
    uint16_t m_index;
    uint32_t m_size;
    std::unique_ptr<CCanHubRawClient> m_client;
};

template <class TClient>
bool TimeSide(TClient& client, int calls, STimes& perCall)
{
    if (!client.Open())
    {
        return false;
    }
    const bool ok = TimeBlock(calls, [&] { return client.Call(); }, perCall);
    client.Close();
    return ok;
}

template <class TLibrary, class TRaw>
bool Compare(const char* title, int blocks, int calls, TLibrary& library, TRaw& raw)
{
    return CompareInBlocks(
        title, blocks, calls, [&](STimes& times) { return TimeSide(library, calls, times); },
        [&](STimes& times) { return TimeSide(raw, calls, times); });
}

int Run(int argc, char** argv)
{
    std::string folder = (std::filesystem::temp_directory_path() / "zelto-canopen-bench-XXXXXX").string();
    if (mkdtemp(folder.data()) == nullptr)
    {
        return 1;
    }
    std::ofstream(folder + "/adapters.txt") << "vci | USB-to-CAN V2 | HW000001 | 2 | HS\n";
    ::setenv("ZELTO_CAN_ADAPTERS", (folder + "/adapters.txt").c_str(), 1);
    ::setenv("ZELTO_REGISTRY_ROOT", (folder + "/registry").c_str(), 1);
    std::filesystem::create_directories(folder + "/registry");
    int exitCode = 1;
    CCanHubProcess hub;
    CSimulatorProcess simulator;
    std::string printed;
    if (!hub.Start())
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
            const int blocks = IntOption(argc, argv, "--blocks", 21);
            const int calls = IntOption(argc, argv, "--calls", 500);
            const int segmentedCalls = IntOption(argc, argv, "--segmented-calls", 10);
            CLibraryClient libraryExpedited(kObjectIndex, 4);
            CRawClient rawExpedited(hub.GetPort(), kObjectIndex, 4);
            CLibraryClient librarySegmented(kDomainIndex, kDomainSize);
            CRawClient rawSegmented(hub.GetPort(), kDomainIndex, kDomainSize);
            exitCode = Compare("SDO expedited upload of 4 bytes (KMX2_GetObject)", blocks, calls, libraryExpedited,
                               rawExpedited) &&
                               Compare("SDO segmented upload of 1000 bytes (KMX2_GetObject)", blocks, segmentedCalls,
                                       librarySegmented, rawSegmented)
                           ? 0
                           : 1;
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
    const char* searchPath = std::getenv("LD_LIBRARY_PATH");
    if (searchPath == nullptr || std::strncmp(searchPath, STANDINS_DIR, std::strlen(STANDINS_DIR)) != 0)
    {
        std::string standinsFirst = STANDINS_DIR;
        if (searchPath != nullptr && *searchPath != '\0')
        {
            standinsFirst.append(":").append(searchPath);
        }
        setenv("LD_LIBRARY_PATH", standinsFirst.c_str(), 1);
        execv("/proc/self/exe", argv);
        std::perror("execv");
        return 1;
    }
    return Run(argc, argv);
}
