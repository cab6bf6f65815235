// Round trips of CAN frames on the simulated CAN bus (CanHub) against an echo client on the hub
// that answers every request 0x600 + n with 0x580 + n and the same data: through the interface
// manager on an adapter of the stand-in VCI library ("Transmit CAN-Frame", then the filtered
// "Receive CAN-Frame" of the answer), and by a raw hub client that sends the same frames and waits
// for the same answers itself. Each block opens its side before it is timed and closes it after, so
// that one side's frames do not queue up at the other; the two sides run in interleaved blocks and
// the figures are medians over the blocks.
//
//   CanFrameBenchmark [--blocks=N] [--calls=N] [--library-only=frame] [--raw-only=frame]
//
// --library-only and --raw-only run that side's loop alone for --calls round trips, so that
// `strace -c -f` counts the system calls per call.
//
// The stand-ins load only when they come first on the library search path: the program starts
// itself again with standins/ in front of LD_LIBRARY_PATH.
#include "bench/CanBenchSides.h"
#include "bench/InterleavedBlocks.h"
#include "bench/StandinsFirst.h"
#include "core/command/Command_I_CAN.h"
#include "interface/InterfaceManager.h"
#include "simulator/launcher/CanHubProcess.h"
#include "simulator/launcher/CanHubRawClient.h"

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <unistd.h>

namespace
{
using namespace bench;

constexpr uint32_t kRequest = 0x601;
constexpr uint32_t kAnswer = 0x581;
constexpr uint32_t kAnswerOffset = 0x80;
constexpr int kAnswerTimeoutMs = 2000;
constexpr const char* kAdapter = "IXXAT_USB-to-CAN V2 0";

// Answers every frame 0x600 + n with 0x580 + n until it is stopped.
class CEchoClient
{
public:
    bool Start(uint16_t port)
    {
        if (!m_client.Connect(port))
        {
            return false;
        }
        m_thread = std::thread([this] {
            CCanHubRawClient::SFrame frame;
            while (!m_stop.load())
            {
                if (m_client.Receive(50, frame) && (frame.identifier & 0x780) == 0x600)
                {
                    frame.identifier -= kAnswerOffset;
                    m_client.Send(frame);
                }
            }
        });
        return true;
    }
    ~CEchoClient()
    {
        m_stop.store(true);
        if (m_thread.joinable())
        {
            m_thread.join();
        }
    }

private:
    CCanHubRawClient m_client;
    std::atomic<bool> m_stop{false};
    std::thread m_thread;
};

class CLibraryClient
{
public:
    explicit CLibraryClient(CInterfaceManager& manager) : m_manager(manager)
    {
        const uint8_t dlc = 8;
        const uint8_t remote = 0;
        const uint8_t data[8] = {0x40, 0x00, 0x10, 0x00, 0, 0, 0, 0};
        m_transmit.SetParameterData(0, &kRequest, sizeof(kRequest));
        m_transmit.SetParameterData(1, &remote, sizeof(remote));
        m_transmit.SetParameterData(2, &dlc, sizeof(dlc));
        m_transmit.SetParameterData(3, data, sizeof(data));
        m_receive.SetParameterData(0, &kAnswer, sizeof(kAnswer));
        m_receive.SetParameterData(1, &remote, sizeof(remote));
        m_receive.SetTimeout(kAnswerTimeoutMs);
    }
    bool Open()
    {
        m_handle = m_manager.OpenInterfacePort(kAdapter, "CAN0", nullptr);
        return m_handle != 0;
    }
    void Close()
    {
        m_manager.ClosePort(m_handle, nullptr);
        m_handle = 0;
    }
    bool Call()
    {
        m_transmit.ResetStatus();
        m_receive.ResetStatus();
        return m_manager.ExecuteCommand(&m_transmit, m_handle, 0) && m_manager.ExecuteCommand(&m_receive, m_handle, 0) &&
               m_receive.GetReturnParameterLength(3) == 8;
    }

private:
    CInterfaceManager& m_manager;
    uint32_t m_handle = 0;
    CCommand_I_CAN m_transmit{0x10001};
    CCommand_I_CAN m_receive{0x10003};
};

class CRawClient
{
public:
    explicit CRawClient(uint16_t port) : m_port(port)
    {
        m_request.identifier = kRequest;
        m_request.dlc = 8;
        m_request.data = {0x40, 0x00, 0x10, 0x00, 0, 0, 0, 0};
    }
    bool Open()
    {
        m_client = std::make_unique<CCanHubRawClient>();
        // The hub serves a new client from its next round on; one request answered shows it does.
        return m_client->Connect(m_port) && WaitForServed();
    }
    void Close() { m_client.reset(); }
    bool Call()
    {
        CCanHubRawClient::SFrame answer;
        return ExchangeOnHub(*m_client, m_request, kAnswer, kAnswerTimeoutMs, answer);
    }

private:
    bool WaitForServed()
    {
        for (int attempt = 0; attempt < 50; ++attempt)
        {
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
            CCanHubRawClient::SFrame answer;
            if (m_client->Send(m_request) && m_client->Receive(100, answer))
            {
                return true;
            }
        }
        return false;
    }

    uint16_t m_port;
    std::unique_ptr<CCanHubRawClient> m_client;
    CCanHubRawClient::SFrame m_request;
};

int Run(int argc, char** argv)
{
    std::string folder = (std::filesystem::temp_directory_path() / "zelto-can-bench-XXXXXX").string();
    if (mkdtemp(folder.data()) == nullptr)
    {
        return 1;
    }
    std::ofstream(folder + "/adapters.txt") << "vci | USB-to-CAN V2 | HW000001 | 2 | HS\n";
    setenv("ZELTO_CAN_ADAPTERS", (folder + "/adapters.txt").c_str(), 1);
    int exitCode = 1;
    CCanHubProcess hub;
    CEchoClient echo;
    if (!hub.Start() || !echo.Start(hub.GetPort()))
    {
        std::fprintf(stderr, "cannot start the CAN hub and its echo client\n");
    }
    else
    {
        setenv("ZELTO_CAN_HUB", std::to_string(hub.GetPort()).c_str(), 1);
        CInterfaceManager manager(0x4E71);
        if (!manager.AddInterface("IXXAT", nullptr))
        {
            std::fprintf(stderr, "the IXXAT interface lists no adapter\n");
        }
        else
        {
            CLibraryClient library(manager);
            CRawClient raw(hub.GetPort());
            const int blocks = IntOption(argc, argv, "--blocks", 21);
            const int calls = IntOption(argc, argv, "--calls", 1000);
            const char* libraryOnly = OptionValue(argc, argv, "--library-only");
            const char* rawOnly = OptionValue(argc, argv, "--raw-only");
            if (libraryOnly != nullptr)
            {
                exitCode = RunSideAlone(libraryOnly, library, calls);
            }
            else if (rawOnly != nullptr)
            {
                exitCode = RunSideAlone(rawOnly, raw, calls);
            }
            else
            {
                exitCode = CompareInBlocks(
                               "CAN frame round trips of 8 data bytes", blocks, calls,
                               [&](STimes& times) { return TimeSide(library, calls, times); },
                               [&](STimes& times) { return TimeSide(raw, calls, times); })
                               ? 0
                               : 1;
            }
        }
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
