// The command line of PraxSimulator: "-pn:<pipe name>" serves the named pipe (a Unix socket) as the
// library starts it, "--pty" serves a pseudo-terminal and prints its path, "--usb:<socket path>"
// serves the hosts of a stand-in USB bridge device in turn on a Unix socket at that path and
// prints it once it listens; "--hid:<socket path>" and "--spi-bridge:<socket path>" play a
// stand-in HID device or USB-to-SPI bridge on a SOCK_SEQPACKET socket there; "-cf:<file>" names the
// configuration file in both cases; "--register-port" lists the pseudo-terminal as a serial port
// of the settings store; "--byte-delay:<ms>" and "--latency:<ms>" pace the answers as a slow line
// and a slow device would; "--ethercat-udp:<address>" answers EtherCAT frames over UDP on that
// address (with a configuration file as an EtherCAT slave with that object dictionary, without
// one by counting the datagrams), "--pcap:<file>" keeps what it received. A value
// may stand in one pair of double quotes. "--wire:<name>" chooses the serial wire of a family
// that speaks more than one (Kora2: ZeltoSerialV2, its own, or ZeltoSerialV1).
// "--can-node:<node id>,<file>[,unsized][,abort@<request>:<code>]..." (repeatable) plays CANopen nodes on the simulated CAN bus whose hub
// "--can-hub:<port>" names (else ZELTO_CAN_HUB, else the simulator runs one, with "--pcap:<file>").
// "--can-gateway:<port>" makes the device of a serial line a gateway to the CAN bus of that hub;
// "--can-bit-rate:<code>" gives the bus a bit rate, which the gateway's object 0x2001 must hold.
// "--state:<file>" keeps the device's saved parameters (and its program) in that file across
// restarts; "--program-time:<percent>" scales the times of its program commands (0: at once).
// "--boot-loader[:<product id>][,extended-erase][,readout-protected][,write-protected]" (with
// "--pty") starts the device's chip in its serial boot loader, which serves the line until Go
// restarts the chip into the program it was given; the device then serves the line. The device's
// control 0x5F00 sub 4 sends a chip into its boot loader later. "--boot-memory:<file>" (with
// "--pty") receives the chip's Go address, flash and RAM each time its boot loader ends.
#pragma once

#include "core/text/StdStr.h"
#include "simulator/SimCanopenSdoServer.h"
#include "simulator/SimFaultPlan.h"
#include "simulator/SimFlashProgram.h"
#include "simulator/SimSerialBootLoader.h"
#include "simulator/SimServer.h"

#include <cstdint>
#include <string>
#include <vector>

class CSimCommandLine
{
public:
    enum class EMode
    {
        Pipe,
        Pty,
        Usb,
        EtherCatUdp,
        Hid,
        SpiBridge,
        Can
    };

    // A CANopen node of the CAN transport: its node id, its model and how its SDO server answers.
    struct SCanNode
    {
        uint8_t m_nodeId = 0;
        std::string m_configFile;
        SSimSdoServerOptions m_sdoOptions;
    };

    static constexpr uint32_t kMaxListenDelayMilliseconds = 60000;
    static constexpr uint32_t kMaxResetMilliseconds = 60000;
    static constexpr uint32_t kMaxByteDelayMilliseconds = 1000;
    static constexpr uint32_t kMaxLatencyMilliseconds = 60000;
    static constexpr uint32_t kMaxReportBytes = 1024;

    // False and the reason for a command line that does not name exactly one mode and a file.
    bool Parse(int argc, const char* const* argv, CStdStr& error);

    static const char* GetUsage();

    EMode m_mode = EMode::Pty;
    std::string m_pipeName;
    std::string m_usbSocketPath;
    std::string m_configFile;
    // The address the EtherCAT transport binds, and the capture file of what it received.
    std::string m_udpAddress;
    std::string m_captureFile;
    CSimFaultPlan m_faults;
    // Milliseconds to wait before the pipe's socket is made.
    uint32_t m_listenDelay = 0;
    // Whether the pseudo-terminal is listed in the machine's serial port map.
    bool m_registerPort = false;
    // Milliseconds that the device stays silent after a reset.
    uint32_t m_resetTime = CSimServer::kDefaultResetMilliseconds;
    // How the answers are paced.
    SSimPacing m_pacing;
    // The stand-in HID device or SPI bridge: its socket path, its report lengths (no output report
    // when negative), the report log, and the bridge's forced status and the most bytes it
    // clocks in one transfer (0 for the transfer size).
    std::string m_hidSocketPath;
    int m_reportInputBytes = 63;
    int m_reportOutputBytes = 63;
    std::string m_reportLogFile;
    uint32_t m_spiStatus = 0;
    uint32_t m_spiChunk = 0;
    // The serial wire by name; empty for the family's own.
    std::string m_wire;
    // The CAN transport: its nodes, and the hub's port as given (empty: not given).
    std::vector<SCanNode> m_canNodes;
    std::string m_canHub;
    // The file in which the device keeps its saved parameters across restarts; empty: none.
    std::string m_stateFile;
    // The timing of the program commands; the faults are given to the device with it.
    SSimFlashOptions m_flash;
    // Whether the chip starts in its serial boot loader, and that chip.
    bool m_bootLoader = false;
    SSimBootChip m_bootChip;
    // Where the chip's memory goes when its boot loader ends; empty: nowhere.
    std::string m_bootMemoryFile;
    // The hub of the CAN bus behind a gateway device on a serial line; 0: no CAN side.
    uint32_t m_canGatewayPort = 0;
    // The bus's bit rate as a code of the gateway's object 0x2001; -1: any code reaches the bus.
    int m_canBitRateCode = -1;
};

// The port of a CAN hub as --can-hub: and ZELTO_CAN_HUB give it: decimal, 1 to 65535.
bool ParseSimCanHubPort(const std::string& text, uint32_t& port);
