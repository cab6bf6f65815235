// PraxSimulator: plays one device over a pseudo-terminal, over the named pipe (a Unix socket) of
// the library's IPC interface or, for the stand-in USB bridge library, over a Unix socket that
// serves its hosts in turn, until it is stopped by SIGTERM, SIGINT or SIGHUP or the line ends.

#include "core/platform/DvxClock.h"
#include "simulator/PipeSocketPath.h"
#include "simulator/SimParentDeath.h"
#include "simulator/SimCommandLine.h"
#include "simulator/SimCanHub.h"
#include "simulator/SimCanSdoClient.h"
#include "simulator/SimCanTransport.h"
#include "simulator/SimConfigFile.h"
#include "simulator/SimDeviceFactory.h"
#include "simulator/SimEtherCatUdpResponder.h"
#include "simulator/SimHidSocket.h"
#include "simulator/SimHidTransport.h"
#include "simulator/SimInfoteamSerialServer.h"
#include "simulator/SimKoraCommandServer.h"
#include "simulator/SimPortRegistration.h"
#include "simulator/SimSerialBootLoader.h"
#include "simulator/SimServer.h"
#include "simulator/SimSpiBridge.h"
#include "simulator/SimText.h"
#include "simulator/SimTransport.h"
#include "simulator/SimZeltoSerialV1Server.h"

#include <atomic>
#include <csignal>
#include <cstdlib>
#include <cstdio>
#include <iterator>
#include <memory>
#include <optional>
#include <poll.h>
#include <sys/signalfd.h>
#include <thread>
#include <unistd.h>

namespace
{
constexpr int kExitFailure = 1;
constexpr int kExitUsage = 2;

int Fail(const CStdStr& message, int exitCode)
{
    std::fprintf(stderr, "PraxSimulator: %s\n", message.c_str());
    return exitCode;
}

// A descriptor that becomes readable when a stop signal arrives; the signals are blocked first,
// so that none of them ends the process before the socket file is removed.
int CreateStopDescriptor()
{
    sigset_t signals;
    sigemptyset(&signals);
    sigaddset(&signals, SIGTERM);
    sigaddset(&signals, SIGINT);
    sigaddset(&signals, SIGHUP);
    if (sigprocmask(SIG_BLOCK, &signals, nullptr) != 0)
    {
        return -1;
    }
    std::signal(SIGPIPE, SIG_IGN);
    return signalfd(-1, &signals, SFD_CLOEXEC | SFD_NONBLOCK);
}

// The faults of the command line, and the timing of the program commands with the faults that
// concern program download segments, for a device of -cf:<file> or of a CAN node alike.
void GiveFaultsAndProgramTiming(CSimDevice& device, const CSimCommandLine& commandLine)
{
    device.SetFaultPlan(&commandLine.m_faults);
    SSimFlashOptions flash = commandLine.m_flash;
    flash.m_faults = &commandLine.m_faults;
    device.SetFlashOptions(flash);
}

// The device and the nodes of its networks, and the wire it speaks.
struct SServed
{
    CSimDevice& device;
    const CSimNetworkNodes& nodes;
    const CStdStr& family;
    ESimWire wire;
    // The CAN side of a gateway device, or null.
    CSimCanSdoClient* canSide;
};

// bootLoaderBehind: the line is a pseudo-terminal, where the device's request for its boot loader
// ends the serving.
int Serve(const SServed& served, const CSimCommandLine& commandLine, CSimTransport& transport, int stopFd,
          bool bootLoaderBehind = false)
{
    if (served.wire == ESimWire::InfoteamSerial)
    {
        CSimLumoCommandServer commands(served.nodes, served.canSide);
        CSimInfoteamSerialServer server(commands);
        return server.Run(transport, stopFd) == CSimInfoteamSerialServer::EEnd::Failed ? kExitFailure : 0;
    }
    const std::unique_ptr<CSimSerialV2Commands> commands =
        CreateSimSerialCommands(served.family, served.device, served.nodes, served.canSide);
    if (served.wire == ESimWire::ZeltoSerialV1)
    {
        CSimZeltoSerialV1Server server(*commands,
                                       std::vector<uint8_t>(std::begin(CSimKoraCommandServer::kSendOnlyOpCodes),
                                                            std::end(CSimKoraCommandServer::kSendOnlyOpCodes)),
                                       &served.device, commandLine.m_resetTime);
        return server.Run(transport, stopFd) == CSimZeltoSerialV1Server::EEnd::Failed ? kExitFailure : 0;
    }
    CSimServer server(served.device, *commands, commandLine.m_faults, commandLine.m_resetTime, commandLine.m_pacing);
    if (bootLoaderBehind)
    {
        server.SetBootLoaderBehind();
    }
    return server.Run(transport, stopFd) == CSimServer::EEnd::Failed ? kExitFailure : 0;
}
// The device on its pseudo-terminal, and the chip's boot loader whenever it has the line: at the
// start when the command line says so, and after each request of the device's control. The boot
// loader keeps the line until Go starts the program it was given.
int ServePty(const SServed& served, const CSimCommandLine& commandLine, CSimPtyTransport& pty, int stopFd)
{
    std::optional<SSimBootChip> chip;
    if (commandLine.m_bootLoader)
    {
        chip = commandLine.m_bootChip;
    }
    for (;;)
    {
        if (chip.has_value())
        {
            CSimSerialBootLoader bootLoader(*chip);
            bootLoader.SetFaultPlan(commandLine.m_faults);
            const CSimSerialBootLoader::EEnd end = bootLoader.Serve(pty, stopFd);
            if (!commandLine.m_bootMemoryFile.empty() && !bootLoader.WriteMemoryFile(commandLine.m_bootMemoryFile))
            {
                return Fail(CStdStr(MakeSimPrintable(commandLine.m_bootMemoryFile) + ": cannot be written"),
                            kExitFailure);
            }
            if (end != CSimSerialBootLoader::EEnd::ProgramStarted)
            {
                return end == CSimSerialBootLoader::EEnd::Failed ? kExitFailure : 0;
            }
        }
        const int exitCode = Serve(served, commandLine, pty, stopFd, true);
        const std::optional<uint32_t> request = served.device.TakeBootLoaderRequest();
        if (!request.has_value())
        {
            return exitCode;
        }
        chip = SSimBootChip::FromControlValue(*request);
    }
}

// Answers EtherCAT frames over UDP, as a slave with the configured device's object dictionary when
// a configuration file is given; prints the bound address and port (one line, flushed) once the
// socket is bound.
int ServeEtherCatUdp(const CSimCommandLine& commandLine, int stopFd)
{
    CSimEtherCatUdpResponder responder;
    CStdStr error;
    std::unique_ptr<CSimDevice> device;
    std::unique_ptr<CSimEtherCatSlave> slave;
    if (!commandLine.m_configFile.empty())
    {
        CSimDeviceConfig config;
        if (!CSimConfigFile::Load(commandLine.m_configFile, config, error))
        {
            return Fail(error, kExitUsage);
        }
        device = CreateSimDevice(config.m_family, std::move(config.m_dictionary), error);
        if (!device)
        {
            return Fail(CStdStr(MakeSimPrintable(commandLine.m_configFile) + ": " + error), kExitUsage);
        }
        device->Advance(CDvxClock::NowMicroseconds());
        device->SetFaultPlan(&commandLine.m_faults);
        if (!commandLine.m_stateFile.empty() && !device->UseStateFile(commandLine.m_stateFile, error))
        {
            return Fail(error, kExitUsage);
        }
        slave = std::make_unique<CSimEtherCatSlave>(*device, commandLine.m_faults, config.m_family);
        for (CSimFileConfig& file : config.m_files)
        {
            slave->GetFileServer().SetFile(file.m_name, std::move(file.m_content));
        }
        responder.SetSlave(slave.get(), &commandLine.m_faults);
    }
    if (!responder.Open(commandLine.m_udpAddress, commandLine.m_captureFile, error))
    {
        return Fail(error, kExitFailure);
    }
    std::printf("%s:%u\n", commandLine.m_udpAddress.c_str(), CSimEtherCatUdpResponder::kPort);
    std::fflush(stdout);
    return responder.Run(stopFd) ? 0 : kExitFailure;
}

// The stand-in HID device or SPI bridge on its socket; prints the socket path (one line, flushed)
// once it listens.
int ServeHidSocket(const SServed& served, const CSimCommandLine& commandLine, int stopFd)
{
    const bool bridge = commandLine.m_mode == CSimCommandLine::EMode::SpiBridge;
    const int inputBytes = bridge ? static_cast<int>(CSimSpiBridge::kReportBytes) : commandLine.m_reportInputBytes;
    const int outputBytes = bridge ? static_cast<int>(CSimSpiBridge::kReportBytes) : commandLine.m_reportOutputBytes;
    CSimHidSocket socket;
    CStdStr error;
    if (!socket.Listen(CStdStr(commandLine.m_hidSocketPath), MakeSimHidReportDescriptor(inputBytes, outputBytes),
                       error) ||
        (!commandLine.m_reportLogFile.empty() && !socket.OpenLog(CStdStr(commandLine.m_reportLogFile), error)))
    {
        return Fail(error, kExitFailure);
    }
    std::printf("%s\n", commandLine.m_hidSocketPath.c_str());
    std::fflush(stdout);
    if (!bridge)
    {
        CSimHidTransport transport(socket, inputBytes);
        return Serve(served, commandLine, transport, stopFd);
    }
    const std::unique_ptr<CSimSerialV2Commands> commands =
        CreateSimSerialCommands(served.family, served.device, served.nodes, served.canSide);
    CSimSpiSlave slave(served.device, *commands);
    CSimSpiBridge spiBridge(slave, static_cast<uint8_t>(commandLine.m_spiStatus), commandLine.m_spiChunk);
    return spiBridge.Run(socket, stopFd) ? 0 : kExitFailure;
}

// The CANopen nodes of the command line on the simulated CAN bus: the hub of --can-hub:, else of
// ZELTO_CAN_HUB, else one the simulator runs itself. Prints the hub's address (one line, flushed)
// once the nodes are connected.
int ServeCan(const CSimCommandLine& commandLine, int stopFd)
{
    CSimCanTransport transport;
    CStdStr error;
    for (const CSimCommandLine::SCanNode& node : commandLine.m_canNodes)
    {
        CSimDeviceConfig config;
        error.clear();
        if (!CSimConfigFile::Load(node.m_configFile, config, error))
        {
            return Fail(error, kExitUsage);
        }
        if (!config.m_nodes.empty() && !HasSimNetworkNodes(config.m_family))
        {
            error = "Node lines are for Lumo and Lumo2";
        }
        auto networks = std::make_unique<CSimNetworkNodes>();
        std::unique_ptr<CSimDevice> device;
        if (error.empty())
        {
            device = CreateSimDevice(config.m_family, std::move(config.m_dictionary), error);
        }
        if (!device || !networks->Create(std::move(config.m_nodes), config.m_family, error))
        {
            return Fail(CStdStr(MakeSimPrintable(node.m_configFile) + ": " + error), kExitUsage);
        }
        device->Advance(CDvxClock::NowMicroseconds());
        GiveFaultsAndProgramTiming(*device, commandLine);
        // A Lumo2 routes SDO transfers into the networks of its Node lines.
        const bool routes = config.m_family.CompareNoCase("Lumo2") == 0;
        transport.AddNode(std::make_unique<CSimCanopenNode>(node.m_nodeId, std::move(device),
                                                            routes ? std::move(networks) : nullptr,
                                                            commandLine.m_resetTime, node.m_sdoOptions));
    }
    std::string hubText = commandLine.m_canHub;
    const char* variable = std::getenv("ZELTO_CAN_HUB");
    if (hubText.empty() && variable != nullptr)
    {
        hubText = variable;
    }
    uint32_t port = 0;
    if (!hubText.empty() && !ParseSimCanHubPort(hubText, port))
    {
        return Fail(CStdStr("ZELTO_CAN_HUB is not a port: " + MakeSimPrintable(hubText)), kExitUsage);
    }
    if (port != 0 && !commandLine.m_captureFile.empty())
    {
        return Fail("--pcap: needs the simulator's own CAN hub, but ZELTO_CAN_HUB names one", kExitUsage);
    }
    CSimCanHub hub;
    std::atomic<bool> stopHub{false};
    std::thread hubThread;
    if (port == 0)
    {
        std::string hubError;
        if (!hub.Start(0, commandLine.m_captureFile, hubError))
        {
            return Fail(CStdStr(hubError), kExitFailure);
        }
        port = hub.GetPort();
        hubThread = std::thread([&hub, &stopHub] { hub.Run(stopHub); });
    }
    bool served = transport.Connect(static_cast<uint16_t>(port), error);
    if (served)
    {
        std::printf("127.0.0.1:%u\n", port);
        std::fflush(stdout);
        served = transport.Run(stopFd);
    }
    if (hubThread.joinable())
    {
        stopHub.store(true);
        hubThread.join();
    }
    return served ? 0 : Fail(error.empty() ? CStdStr("the CAN hub has hung up") : error, kExitFailure);
}
} // namespace

int main(int argc, char** argv)
{
    const int stopFd = CreateStopDescriptor();
    if (stopFd < 0)
    {
        return Fail("cannot watch for stop signals", kExitFailure);
    }
    // The stop signal also comes when the starter ends, through the descriptor.
    if (!SimParentDeath::Follow(SIGTERM))
    {
        return 0;
    }
    CSimCommandLine commandLine;
    CStdStr error;
    if (!commandLine.Parse(argc, argv, error))
    {
        std::fputs(CSimCommandLine::GetUsage(), stderr);
        return Fail(error, kExitUsage);
    }
    if (commandLine.m_mode == CSimCommandLine::EMode::EtherCatUdp)
    {
        return ServeEtherCatUdp(commandLine, stopFd);
    }
    if (commandLine.m_mode == CSimCommandLine::EMode::Can)
    {
        return ServeCan(commandLine, stopFd);
    }
    CSimDeviceConfig config;
    if (!CSimConfigFile::Load(commandLine.m_configFile, config, error))
    {
        return Fail(error, kExitUsage);
    }
    std::unique_ptr<CSimDevice> device = CreateSimDevice(config.m_family, std::move(config.m_dictionary), error);
    if (!device)
    {
        return Fail(CStdStr(MakeSimPrintable(commandLine.m_configFile) + ": " + error), kExitUsage);
    }
    device->Advance(CDvxClock::NowMicroseconds());
    GiveFaultsAndProgramTiming(*device, commandLine);
    if (!commandLine.m_stateFile.empty() && !device->UseStateFile(commandLine.m_stateFile, error))
    {
        return Fail(error, kExitUsage);
    }
    CSimNetworkNodes nodes;
    ESimWire wire = ESimWire::ZeltoSerialV2;
    if (!config.m_nodes.empty() && !HasSimNetworkNodes(config.m_family))
    {
        return Fail(CStdStr(MakeSimPrintable(commandLine.m_configFile) + ": Node lines are for Lumo and Lumo2"),
                    kExitUsage);
    }
    if (!nodes.Create(std::move(config.m_nodes), config.m_family, error) ||
        !GetSimWire(config.m_family, commandLine.m_wire, wire, error))
    {
        return Fail(CStdStr(MakeSimPrintable(commandLine.m_configFile) + ": " + error), kExitUsage);
    }
    if (HasSimNetworkNodes(config.m_family))
    {
        // A controller's own objects are those of network (port) 0 under its node id.
        nodes.SetController(*device);
    }
    CSimCanSdoClient canSide;
    if (commandLine.m_canGatewayPort != 0 &&
        !canSide.Connect(static_cast<uint16_t>(commandLine.m_canGatewayPort), error))
    {
        return Fail(error, kExitFailure);
    }
    canSide.SetBusBitRateCode(commandLine.m_canBitRateCode);
    const SServed served{*device, nodes, config.m_family, wire, commandLine.m_canGatewayPort != 0 ? &canSide : nullptr};

    if (commandLine.m_mode == CSimCommandLine::EMode::Pty)
    {
        CSimPtyTransport pty;
        if (!pty.Open(error))
        {
            return Fail(error, kExitFailure);
        }
        CSimPortRegistration registration;
        if (commandLine.m_registerPort && !registration.Register(pty.GetSlavePath(), error))
        {
            return Fail(error, kExitFailure);
        }
        std::printf("%s\n", pty.GetSlavePath().c_str());
        std::fflush(stdout);
        return ServePty(served, commandLine, pty, stopFd);
    }

    if (commandLine.m_mode == CSimCommandLine::EMode::Hid || commandLine.m_mode == CSimCommandLine::EMode::SpiBridge)
    {
        return ServeHidSocket(served, commandLine, stopFd);
    }

    if (commandLine.m_mode == CSimCommandLine::EMode::Usb)
    {
        CSimSocketTransport socket;
        socket.ServeHostsInTurn();
        if (!socket.Listen(CStdStr(commandLine.m_usbSocketPath), error))
        {
            return Fail(error, kExitFailure);
        }
        std::printf("%s\n", commandLine.m_usbSocketPath.c_str());
        std::fflush(stdout);
        return Serve(served, commandLine, socket, stopFd);
    }

    CStdStr socketPath;
    if (!GetPipeSocketPath(commandLine.m_pipeName, socketPath, error))
    {
        return Fail(error, kExitUsage);
    }
    if (commandLine.m_listenDelay > 0)
    {
        pollfd waitFor = {stopFd, POLLIN, 0};
        if (poll(&waitFor, 1, static_cast<int>(commandLine.m_listenDelay)) > 0)
        {
            return 0;
        }
    }
    CSimSocketTransport socket;
    if (!PreparePipeSocketFolder(error) || !socket.Listen(socketPath, error))
    {
        return Fail(error, kExitFailure);
    }
    return Serve(served, commandLine, socket, stopFd);
}
