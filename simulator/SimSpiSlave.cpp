/*
 * Turns single SPI byte exchanges into request and answer frames: Exchange feeds the receiver, and
 * a complete request queues its encoded answer for later exchanges.
 */
#include "simulator/SimSpiSlave.h"

#include "core/platform/DvxClock.h"

CSimSpiSlave::CSimSpiSlave(CSimDevice& device, CSimSerialV2Commands& commands)
    : m_device(device), m_commands(commands)
{
}

uint8_t CSimSpiSlave::Exchange(uint8_t masterByte)
{
    uint8_t slaveByte = 0;
    // Taken before the receiver sees masterByte, so a request's last byte never clocks out the
    // start of its own answer.
    if (!m_answer.empty())
    {
        slaveByte = m_answer.front();
        m_answer.pop_front();
    }
    CSimZeltoSerialV2Request request;
    if (m_receiver.PutByte(masterByte, request) == CSimZeltoSerialV2Receiver::EResult::Frame)
    {
        m_device.Advance(CDvxClock::NowMicroseconds());
        std::vector<uint8_t> frame;
        if (CSimZeltoSerialV2Frame::Encode(CSimSerialV2Commands::kAnswerOpCode,
                                           m_commands.Answer(request.m_opCode, request.m_data), 0, frame))
        {
            m_answer.insert(m_answer.end(), frame.begin(), frame.end());
        }
    }
    return slaveByte;
}
