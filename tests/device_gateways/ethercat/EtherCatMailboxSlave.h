// The part of a scripted EtherCAT slave with a mailbox that its servers share. The write mailbox
// (SyncManager 0) takes an FPWR of all of it while empty; the read mailbox (SyncManager 1) gives an
// FPRD of all of it while full and is empty after it; SyncManager 1's status byte (0x080D) says
// whether it is full. Each answer gets the mailbox header with the next counter (1 to 7), a hook
// damages it as it enters the read mailbox, and another holds it back there.
#pragma once

#include "tests/device_gateways/ethercat/EtherCatScriptedPeer.h"

#include <algorithm>
#include <cstdint>
#include <functional>
#include <vector>

class CEtherCatMailboxSlave : public CEtherCatScriptedPeer
{
public:
    struct SMailbox
    {
        uint16_t start;
        uint16_t size;
    };

    static constexpr uint16_t kReadMailboxStatus = 0x080D;
    static constexpr uint8_t kFull = 0x08;

    CEtherCatMailboxSlave(SMailbox write, SMailbox read) : m_writeMailbox(write), m_readMailbox(read) {}

    bool IsReadMailboxFull() const { return m_readFull; }
    bool IsWriteMailboxFull() const { return m_writeFull; }

    // Changes an answer (the whole read mailbox, header first) as it enters the read mailbox;
    // its number counts the answers from 1.
    std::function<void(Bytes& mailbox, int answer)> m_damageAnswer;
    // How many reads of the full read mailbox are refused before one is served.
    int m_refusedReads = 0;
    // While it answers true, every read of the full read mailbox is refused: the slave holds its
    // answer back.
    std::function<bool()> m_holdAnswer;
    int m_answers = 0;

protected:
    // The server's turn, after each read or write of a mailbox.
    virtual void Serve() = 0;

    // Takes the request in the write mailbox (into m_write) once the read mailbox is free.
    bool TakeRequest()
    {
        if (!m_writeFull || m_readFull)
        {
            return false;
        }
        m_writeFull = false;
        return true;
    }

    // Fills the read mailbox with an answer of the given mailbox type: the header, then payload.
    void Post(uint8_t type, const Bytes& payload)
    {
        m_counter = static_cast<uint8_t>(m_counter % 7 + 1);
        m_read.assign(m_readMailbox.size, 0);
        const auto length = static_cast<uint16_t>(payload.size());
        m_read[0] = static_cast<uint8_t>(length);
        m_read[1] = static_cast<uint8_t>(length >> 8);
        m_read[5] = static_cast<uint8_t>(type | m_counter << 4);
        std::copy(payload.begin(), payload.end(), m_read.begin() + 6);
        ++m_answers;
        if (m_damageAnswer)
        {
            m_damageAnswer(m_read, m_answers);
        }
        m_readFull = true;
    }

    SMailbox m_writeMailbox;
    SMailbox m_readMailbox;
    Bytes m_write;
    bool m_readFull = false;

private:
    void Datagram(Bytes& frame, size_t position, size_t n) override
    {
        const uint8_t command = frame[position];
        const uint16_t ado = Word(frame, position + 4);
        uint8_t* data = frame.data() + position + 10;
        uint8_t& counter = frame[position + 10 + n];
        if (command == 4 && ado == kReadMailboxStatus && n == 1)
        {
            data[0] = m_readFull ? kFull : 0;
            ++counter;
        }
        else if (command == 4 && ado == m_readMailbox.start && n == m_readMailbox.size && m_readFull)
        {
            if (m_holdAnswer && m_holdAnswer())
            {
                return;
            }
            if (m_refusedReads > 0)
            {
                --m_refusedReads;
                return;
            }
            std::copy(m_read.begin(), m_read.end(), data);
            m_readFull = false;
            ++counter;
            Serve();
        }
        else if (command == 5 && ado == m_writeMailbox.start && n == m_writeMailbox.size && !m_writeFull)
        {
            m_write.assign(data, data + n);
            m_writeFull = true;
            ++counter;
            Serve();
        }
    }

    Bytes m_read;
    bool m_writeFull = false;
    uint8_t m_counter = 0;
};
