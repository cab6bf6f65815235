// The SPI slave behind the stand-in USB-to-SPI bridge: the device's ZeltoSerialV2 server clocked
// one byte at a time. Every byte the master clocks out goes to the frame receiver; the byte it
// clocks in at the same time is the next byte of the answers waiting, or 0x00 while there is
// none. An answer is ready from the byte after its request's last one.
#pragma once

#include "simulator/SimDevice.h"
#include "simulator/SimSerialV2Commands.h"
#include "simulator/SimZeltoSerialV2Frame.h"

#include <cstdint>
#include <deque>

class CSimSpiSlave
{
public:
    CSimSpiSlave(CSimDevice& device, CSimSerialV2Commands& commands);

    uint8_t Exchange(uint8_t masterByte);

private:
    CSimDevice& m_device;
    CSimSerialV2Commands& m_commands;
    CSimZeltoSerialV2Receiver m_receiver;
    std::deque<uint8_t> m_answer;
};
