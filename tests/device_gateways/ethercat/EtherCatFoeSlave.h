// An honest EtherCAT slave with an FoE server, for the tests of the file transfers' answers: it
// plays its part of every frame that the scripted socket carries, with the mailboxes of
// CEtherCatMailboxSlave. The FoE server answers a read request of a file it holds with DATA 1 and
// each ACK of a full packet with the next one (a full packet fills the read mailbox), a write
// request with ACK 0 and DATA n with ACK n (the last packet again with its ACK only, any other
// number with ERROR 0x8005), keeping the file at its first short packet; an unknown file is ERROR
// 0x8001. While it is busy it answers BUSY in place of DATA or of an ACK, and the master must send
// its request again (the read request or the ACK before, the DATA packet). Hooks damage what it
// sends: each answer as it enters the read mailbox, and each frame as it goes back.
#pragma once

#include "tests/device_gateways/ethercat/EtherCatMailboxSlave.h"

#include <algorithm>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

class CEtherCatFoeSlave : public CEtherCatMailboxSlave
{
public:
    static constexpr uint8_t kData = 3;
    static constexpr uint8_t kAck = 4;
    static constexpr uint8_t kError = 5;
    static constexpr uint8_t kBusy = 6;
    // Done 5 of Entire 10.
    static constexpr uint32_t kBusyProgress = 0x000A0005;

    CEtherCatFoeSlave(uint16_t writeStart, uint16_t writeSize, uint16_t readStart, uint16_t readSize)
        : CEtherCatMailboxSlave({writeStart, writeSize}, {readStart, readSize})
    {
    }

    // Puts an FoE packet into the read mailbox, as if an earlier transfer had left it.
    void LeavePacket(uint8_t opcode, uint32_t field, const Bytes& bytes) { Answer(opcode, field, bytes); }

    std::map<std::string, Bytes> m_files;
    // How many BUSY packets come in place of a DATA packet the slave sends (from that packet
    // number on), or of the ACK of a DATA packet it does not take.
    int m_busyAnswers = 0;
    uint32_t m_busyFromPacket = 1;

private:
    // The answer to the request in the write mailbox, once the read mailbox is free.
    void Serve() override
    {
        if (!TakeRequest())
        {
            return;
        }
        const uint16_t length = Word(m_write, 0);
        if ((m_write[5] & 0x0F) != 4 || length < 6 || length + 6u > m_write.size())
        {
            return;
        }
        const uint8_t opcode = m_write[6];
        const uint32_t field = Long(m_write, 8);
        const Bytes bytes(m_write.begin() + 12, m_write.begin() + 6 + length);
        switch (opcode)
        {
        case 1:
        {
            const auto found = m_files.find(std::string(bytes.begin(), bytes.end()));
            if (found == m_files.end())
            {
                return Answer(kError, 0x8001, {'N', 'o', 't', ' ', 'f', 'o', 'u', 'n', 'd'});
            }
            m_reading = found->second;
            m_sentNumber = 1;
            return Reply(kData, 1, Packet(1));
        }
        case 4:
            if (m_reading && field == m_sentNumber && !m_readingDone && !m_sentBusy)
            {
                ++m_sentNumber;
                return Reply(kData, m_sentNumber, Packet(m_sentNumber));
            }
            if (m_reading && field + 1 == m_sentNumber && m_sentBusy)
            {
                // The ACK again after a BUSY: the packet it asks for, if the slave is done.
                return Reply(kData, m_sentNumber, Packet(m_sentNumber));
            }
            return;
        case 2:
            m_writing = std::string(bytes.begin(), bytes.end());
            m_written.clear();
            m_takenNumber = 0;
            return Answer(kAck, 0, {});
        case 3:
            if (m_writing.empty() || (field != m_takenNumber && field != m_takenNumber + 1))
            {
                return Answer(kError, 0x8005, {});
            }
            if (field == m_takenNumber)
            {
                // The last packet again: it was taken already.
                return Answer(kAck, field, {});
            }
            if (m_busyAnswers > 0)
            {
                // The packet is not taken: it must come again.
                --m_busyAnswers;
                return Answer(kBusy, kBusyProgress, {});
            }
            m_written.insert(m_written.end(), bytes.begin(), bytes.end());
            m_takenNumber = field;
            if (bytes.size() < static_cast<size_t>(m_writeMailbox.size - 12))
            {
                m_files[m_writing] = m_written;
                m_writing.clear();
            }
            return Answer(kAck, field, {});
        default:
            return;
        }
    }

    size_t PacketSize() const { return m_readMailbox.size - 12u; }

    // DATA n of the file read; a short one is the file's last.
    Bytes Packet(uint32_t number)
    {
        const size_t offset = std::min(m_reading->size(), (number - 1) * PacketSize());
        const size_t count = std::min(PacketSize(), m_reading->size() - offset);
        m_readingDone = count < PacketSize();
        return Bytes(m_reading->begin() + static_cast<std::ptrdiff_t>(offset),
                     m_reading->begin() + static_cast<std::ptrdiff_t>(offset + count));
    }

    // A DATA packet, or BUSY in its place while BUSY packets are due.
    void Reply(uint8_t opcode, uint32_t field, const Bytes& bytes)
    {
        m_sentBusy = m_busyAnswers > 0 && field >= m_busyFromPacket;
        if (m_sentBusy)
        {
            --m_busyAnswers;
            return Answer(kBusy, kBusyProgress, {});
        }
        Answer(opcode, field, bytes);
    }

    void Answer(uint8_t opcode, uint32_t field, const Bytes& bytes)
    {
        Bytes payload = {opcode, 0};
        for (int i = 0; i < 4; ++i)
        {
            payload.push_back(static_cast<uint8_t>(field >> (8 * i)));
        }
        payload.insert(payload.end(), bytes.begin(), bytes.end());
        Post(4, payload);
    }

    std::optional<Bytes> m_reading;
    bool m_readingDone = false;
    uint32_t m_sentNumber = 0;
    std::string m_writing;
    uint32_t m_takenNumber = 0;
    Bytes m_written;
    // Whether the last DATA packet due went as BUSY.
    bool m_sentBusy = false;
};
