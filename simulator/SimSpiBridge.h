// The stand-in USB-to-SPI bridge: on its HID socket (64-byte reports each way) it answers the
// bridge's report protocol, with an SPI slave behind it. Every answer echoes the command in
// byte 0 and carries the status in byte 1 (0 success, 0x01 an unknown command).
// - 0x41 / 0x40: read / write the 20 bytes of SPI transfer settings (payload bytes 14-15 the
//   bytes per SPI transfer, little-endian); 0x20 / 0x21, 0x31 / 0x30, 0x33 / 0x32: read / write
//   one 60-byte block each; 0x61 / 0x60: read / write one of five 60-byte blocks by sub-command
//   0x10 to 0x50 (echoed in byte 2); 0x70: takes 8 bytes; 0x11: ends the transfer under way.
// - 0x42: byte 1 is the number of bytes the host clocks in this report, bytes 4 on the bytes it
//   sends (the rest of that number are 0x00). A transfer starts with the first 0x42 after the
//   last one ended and lasts the transfer size of the settings (or --spi-chunk bytes, when that
//   is less); a report clocks at most what is left of it. The answer: byte 2 the bytes clocked
//   in, byte 3 the engine state (0x10 the transfer has ended, 0x30 it goes on, 0x20 nothing was
//   clocked), bytes 4 on the bytes the slave clocked out. With --spi-status every 0x42 is
//   answered with that status and clocks nothing.
#pragma once

#include "simulator/SimHidSocket.h"
#include "simulator/SimSpiSlave.h"

#include <array>
#include <cstdint>
#include <map>
#include <vector>

class CSimSpiBridge
{
public:
    static constexpr size_t kReportBytes = 64;

    CSimSpiBridge(CSimSpiSlave& slave, uint8_t forcedTransferStatus, uint32_t chunkLimit);

    // Serves until the stop descriptor is readable; false when waiting failed.
    bool Run(CSimHidSocket& socket, int stopFd);
    // The answer to one request report (without its report id byte).
    std::vector<uint8_t> Answer(const std::vector<uint8_t>& request);

private:
    void Transfer(const std::vector<uint8_t>& request, std::vector<uint8_t>& answer);

    CSimSpiSlave& m_slave;
    uint8_t m_forcedStatus;
    uint32_t m_chunkLimit;
    std::array<uint8_t, 20> m_settings{};
    // The configuration blocks by command and sub-command of their write.
    std::map<uint16_t, std::array<uint8_t, 60>> m_blocks;
    bool m_transferring = false;
    uint32_t m_transferEnd = 0;
    uint32_t m_clocked = 0;
};
